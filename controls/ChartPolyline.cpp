#include "controls/ChartPolyline.h"

#include "controls/ChartAntiAliasedLine.h"

#include <algorithm>
#include <array>

std::vector<ChartPixel> MapToPixels(const SChartXYPoint* points, size_t count, const ChartAxisScale& xAxis,
                                    const ChartAxisScale& yAxis)
{
    // Local copies: the compiler need not reload them after every store of a pixel.
    const ChartAxisScale xScale = xAxis;
    const ChartAxisScale yScale = yAxis;
    std::vector<ChartPixel> pixels(count);
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const ChartPixel p{ValueToPixel(xScale, points[i].X), ValueToPixel(yScale, points[i].Y)};
        if (kept == 0 || p.x != pixels[kept - 1].x || p.y != pixels[kept - 1].y) {
            pixels[kept++] = p;
        }
    }
    pixels.resize(kept);
    return pixels;
}

void ReduceToColumnEnvelope(std::vector<ChartPixel>& pixels)
{
    size_t out = 0;
    size_t runStart = 0;
    while (runStart < pixels.size()) {
        size_t runEnd = runStart + 1;
        size_t lowest = runStart;
        size_t highest = runStart;
        while (runEnd < pixels.size() && pixels[runEnd].x == pixels[runStart].x) {
            if (pixels[runEnd].y < pixels[lowest].y) {
                lowest = runEnd;
            }
            if (pixels[runEnd].y > pixels[highest].y) {
                highest = runEnd;
            }
            ++runEnd;
        }
        std::array<size_t, 4> kept{runStart, std::min(lowest, highest), std::max(lowest, highest), runEnd - 1};
        for (size_t index : kept) {
            // Reading ahead of the write position is safe: out never passes index.
            const ChartPixel p = pixels[index];
            if (out == 0 || !(pixels[out - 1] == p)) {
                pixels[out++] = p;
            }
        }
        runStart = runEnd;
    }
    pixels.resize(out);
}

void DrawAntiAliasedPolyline(ChartPixelSurface& surface, const std::vector<ChartPixel>& pixels, COLORREF color)
{
    for (size_t i = 1; i < pixels.size(); ++i) {
        DrawAntiAliasedLine(surface, pixels[i - 1].x, pixels[i - 1].y, pixels[i].x, pixels[i].y, color);
    }
}
