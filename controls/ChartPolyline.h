#pragma once
#include "controls/ChartAxisScale.h"
#include "controls/ChartPlotCanvas.h"
#include "controls/ChartXYPoint.h"

#include <cstddef>
#include <vector>

struct ChartPixel {
    int x = 0;
    int y = 0;
    bool operator==(const ChartPixel&) const = default;
};

// The pixels of points mapped by two axes; a point on the same pixel as the one kept
// before it is dropped.
std::vector<ChartPixel> MapToPixels(const SChartXYPoint* points, size_t count, const ChartAxisScale& xAxis,
                                    const ChartAxisScale& yAxis);

// Replaces every run of pixels in one column by its first, lowest, highest and last pixel
// in their original order. The joined line covers exactly the same pixels, so a curve with
// far more points than columns draws the same picture from a few points per column.
void ReduceToColumnEnvelope(std::vector<ChartPixel>& pixels);

// MapToPixels then ReduceToColumnEnvelope in one pass over the points.
std::vector<ChartPixel> MapToColumnEnvelope(const SChartXYPoint* points, size_t count, const ChartAxisScale& xAxis,
                                            const ChartAxisScale& yAxis);

// Puts one line through the pixels on the canvas: a segment steeper than 45 degrees as a solid
// span in each column it crosses, a level or 45-degree one as a pixel per column, any other
// as an anti-aliased line. A line that spans no more than kLoneMarkColumns columns is a solid
// mark a pixel beyond its pixels on every side and at least kLoneMarkRows tall, however many
// readings it holds, so that lone readings show where they lie.
constexpr int kLoneMarkRows = 5;
constexpr int kLoneMarkColumns = 3;
void TracePolyline(ChartPlotCanvas& canvas, const std::vector<ChartPixel>& pixels);
