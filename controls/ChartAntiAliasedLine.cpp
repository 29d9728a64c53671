/*
 * Draws a one-pixel anti-aliased line onto a ChartPixelSurface. The endpoints are set solid, and
 * horizontal, vertical and exact diagonal lines are drawn as solid runs. Other lines step one
 * pixel along the major axis, with the minor-axis offset kept as a 16.16 fixed-point sum. The
 * integer part of that sum picks a pixel pair, and the high 8 fraction bits give the pair's blend
 * weights. StepsInside trims each loop up front to the steps that lie inside the clip, so
 * off-screen steps are never visited.
 */
#include "controls/ChartAntiAliasedLine.h"

#include <algorithm>
#include <utility>

namespace {

// Luminance scaled by 1000: 0.299 R + 0.587 G + 0.114 B.
int Luminance(COLORREF c)
{
    return 299 * RedOf(c) + 587 * GreenOf(c) + 114 * BlueOf(c);
}

uint8_t BlendChannel(int line, int back, int weight)
{
    const int low = std::min(line, back);
    const int spread = line > back ? line - back : back - line;
    return static_cast<uint8_t>(low + spread * weight / 255);
}

void BlendPixel(ChartPixelSurface& surface, int64_t x, int64_t y, COLORREF color, int lineLuminance, int weight)
{
    if (!surface.InClip(x, y)) {
        return;
    }
    const COLORREF back = surface.GetPixel(static_cast<int>(x), static_cast<int>(y));
    // BlendChannel always counts up from the lower value, so the weight is flipped (255 - weight)
    // when the line is brighter than the background. In both cases, weight 0 then gives the line
    // colour and 255 the background.
    const int t = lineLuminance < Luminance(back) ? weight : weight ^ 255;
    surface.SetPixel(x, y,
                     MakeColorRef(BlendChannel(RedOf(color), RedOf(back), t),
                                  BlendChannel(GreenOf(color), GreenOf(back), t),
                                  BlendChannel(BlueOf(color), BlueOf(back), t)));
}

// The steps k in [first, last] at which base + dir * k lies in [low, high).
std::pair<int64_t, int64_t> StepsInside(int64_t base, int64_t dir, int64_t low, int64_t high, int64_t first,
                                        int64_t last)
{
    if (dir > 0) {
        // For example, base 5, dir 1, clip [0, 10) and steps 1..20 give k in [1, 4], which are
        // pixels 6..9.
        return {std::max(first, low - base), std::min(last, high - 1 - base)};
    }
    // Moving downward, base - k must stay in [low, high), so k runs from base - high + 1 to base -
    // low.
    return {std::max(first, base - high + 1), std::min(last, base - low)};
}

// Times the accumulator has wrapped after k additions of step (every addition when step
// is 0, since the sum then never grows).
int64_t Wraps(int64_t k, int64_t step)
{
    // For example, a step of 0x8000 (slope one half) at k = 3 gives 98304 / 65536 = 1 pixel of
    // minor-axis offset.
    return step == 0 ? k : k * step / 65536;
}

}  // namespace

void DrawAntiAliasedLine(ChartPixelSurface& surface, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                         COLORREF color)
{
    // After the swap, dy is never negative, so y only ever advances by +1 and only x needs a
    // direction.
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    surface.SetPixel(x0, y0, color);
    const int64_t dx = x1 - x0;
    const int64_t xdir = dx >= 0 ? 1 : -1;
    const int64_t adx = dx >= 0 ? dx : -dx;
    const int64_t dy = y1 - y0;
    const Rect& clip = surface.Clip();

    // These three cases need no blending: the line is horizontal, vertical, or exactly 45 degrees.
    if (dy == 0 || adx == 0 || adx == dy) {
        // Solid runs: along x, along y, or diagonal.
        const int64_t steps = dy == 0 ? adx : dy;
        // A vertical run moves only in y (stepX 0), a horizontal one only in x, and a diagonal one
        // in both.
        const int64_t stepX = dy == 0 || adx == dy ? xdir : 0;
        const int64_t stepY = dy == 0 ? 0 : 1;
        // The solid run clips along whichever axis it moves on, and k starts at 1 because the
        // start pixel is already set.
        auto [first, last] = stepY == 0 ? StepsInside(x0, stepX, clip.left, clip.right, 1, steps)
                                        : StepsInside(y0, 1, clip.top, clip.bottom, 1, steps);
        for (int64_t k = first; k <= last; ++k) {
            surface.SetPixel(x0 + stepX * k, y0 + stepY * k, color);
        }
        return;
    }

    const int lineLuminance = Luminance(color);
    if (dy > adx) {
        // For example, adx 3 and dy 10 give step = 196608 / 10 = 19660, which is about 0.3 of a
        // pixel per row.
        const int64_t step = (adx << 16) / dy;
        // Only rows 1..dy-1 are blended; the end pixel is set solid after the loops.
        auto [first, last] = StepsInside(y0, 1, clip.top, clip.bottom, 1, dy - 1);
        for (int64_t k = first; k <= last; ++k) {
            const int64_t x = x0 + xdir * Wraps(k, step);
            // With step 19660 at k = 1, the weight is 19660 >> 8 = 76. The nearer pixel gets 76
            // (mostly line colour), and its neighbour gets 255 - 76 = 179.
            const int weight = static_cast<int>(((k * step) & 0xFFFF) >> 8);
            BlendPixel(surface, x, y0 + k, color, lineLuminance, weight);
            BlendPixel(surface, x + xdir, y0 + k, color, lineLuminance, weight ^ 255);
        }
    } else {
        const int64_t step = (dy << 16) / adx;
        // Only x is clipped here; a y outside the clip is caught by BlendPixel's InClip check.
        auto [first, last] = StepsInside(x0, xdir, clip.left, clip.right, 1, adx - 1);
        for (int64_t k = first; k <= last; ++k) {
            const int64_t y = y0 + Wraps(k, step);
            const int weight = static_cast<int>(((k * step) & 0xFFFF) >> 8);
            BlendPixel(surface, x0 + xdir * k, y, color, lineLuminance, weight);
            BlendPixel(surface, x0 + xdir * k, y + 1, color, lineLuminance, weight ^ 255);
        }
    }
    surface.SetPixel(x1, y1, color);
}
