#pragma once
#include "controls/ChartPixelSurface.h"

#include <cstdint>

// A one-pixel anti-aliased line from (x0, y0) to (x1, y1) in `color`: horizontal,
// vertical and 45-degree lines are set solid; other lines blend pixel pairs across the
// ideal line with a 16-bit error accumulator, weighting by luminance so the pixel nearer
// the line carries more of its colour. Only pixels inside the surface's clip are visited.
void DrawAntiAliasedLine(ChartPixelSurface& surface, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                         COLORREF color);
