#pragma once
#include "controls/ChartXYPoint.h"
#include "platform/ColorRef.h"

#include <cstddef>

#include <string>
#include <utility>

// Colour a channel's live series starts with: entry ((device & 15) << 4 | (channel & 15)),
// less 252 from 252 on, of the 12 series colours.
COLORREF LiveSeriesColor(int deviceId, unsigned channelNo);

// "<name -- channel> 实时温度曲线图" (string 10112).
std::string FormatLiveCurveTitle(const std::string& showName, unsigned channelNo);
// "曲线图 n" (string 10435).
std::string FormatDefaultCurveTitle(unsigned number);

// The time axis for a sample at `time`: [time - span, time + 1 s], OLE dates.
std::pair<double, double> LiveTimeRange(double time, int spanMinutes);
// The current local time as an OLE date in whole seconds.
double OleDateNowWholeSeconds();

// Whether logging paused before sample `index` (> 0) of the `count` samples of a live series,
// judged as history is (LoggingPauses.h) from the samples around it that have come so far.
bool LivePausedBefore(const SChartXYPoint* points, size_t count, size_t index);
