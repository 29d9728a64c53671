#pragma once
#include "controls/ChartAxisScale.h"
#include "controls/ChartPixelSurface.h"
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

// Joins consecutive pixels with anti-aliased lines.
void DrawAntiAliasedPolyline(ChartPixelSurface& surface, const std::vector<ChartPixel>& pixels, COLORREF color);
