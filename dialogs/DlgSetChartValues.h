#pragma once
#include "model/ChartSettings.h"

#include <string>

// The time styles of the curve page as shown; style i stands for g_TimeLabelFormats[i].
extern const char* const g_TimeStyleTexts[kTimeLabelFormatCount];

// The style of a time-label format (exact text), -1 when it is none of them.
int TimeStyleOfFormat(const std::string& format);

// Limits the page checks on 确定.
constexpr int kMinSpanMinutes = 1;
// The longest span the settings file keeps; a longer one would ask for sample windows of
// millions of points per channel.
constexpr int kMaxSpanMinutes = 1440;
constexpr unsigned kMinCaptureWidth = 800;
constexpr unsigned kMaxCaptureWidth = 9600;
constexpr unsigned kMinCaptureHeight = 500;
constexpr unsigned kMaxCaptureHeight = 5400;
// The logging periods, in seconds: from one a second to one a day.
constexpr int kMinRecordPeriod = 1;
constexpr int kMaxRecordPeriod = 86400;

// The texts of the page's edits and the chosen time style (-1 for none).
struct ChartPageEntries {
    std::string span;
    int timeStyle = -1;
    std::string captureWidth;
    std::string captureHeight;
    std::string historyPeriod;
    std::string alarmPeriod;
};

// The entry a check refused, None when all were taken.
enum class ChartPageField {
    None,
    SpanTooShort,
    SpanTooLong,
    TimeStyle,
    CaptureWidth,
    CaptureHeight,
    HistoryPeriod,
    AlarmPeriod,
};

// Checks the entries in page order (span, time style, capture size, the history period, the
// alarm period) and returns the first refused one, taking nothing; else takes them all into
// g_ChartSettings (a new span gives every channel of the project an empty sample window of the
// new size) and returns None. A field must hold one decimal whole number and nothing else.
ChartPageField ApplyChartPageEntries(const ChartPageEntries& entries);
