#pragma once
#include "controls/ChartXYPoint.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a curve stops joining its points: a gap in the logging, judged against the spacing of
// the points around it. The spacing before a point is a gap when it is at least kMinGapDays and
// more than kGapSpacings times the smaller spacing next to it (just before or just after),
// unless a period is in force next to it that it fits: two neighbouring spacings on one side
// within kGapSpacings of each other, the larger of them at least 1/kGapSpacings of the spacing.
// So a record period that changes (1 s, then 60 s) draws the 60 s part as one line, and a
// single point between two gaps stands alone. X is an OLE date (days).
constexpr double kMinGapDays = 5.0 / 86400;
constexpr double kGapSpacings = 5;

// Ascending indexes of the points, other than the first, that begin a new line.
std::vector<uint32_t> FindLineStarts(const SChartXYPoint* points, size_t count);

// Whether the point at `index` (> 0) of the first `count` points begins a new line, judged as
// FindLineStarts judges it, from the points there are.
bool BeginsLine(const SChartXYPoint* points, size_t count, size_t index);
