/*
 * Turns a row of glyphs into client-pixel rectangles, maps segment points into them and derives
 * the soft outline colour; PaintDigiChars uses all three on each paint.
 */
#include "controls/DigiLayout.h"

#include "controls/DigiStyle.h"
#include "controls/DigiText.h"

#include <algorithm>

std::vector<DigiCell> LayoutDigiCells(const std::vector<CDigiChar>& chars, int clientWidth, int clientHeight,
                                      uint32_t style)
{
    const int totalWidth = TotalGlyphWidth(chars);
    if (totalWidth <= 0)
        return {};
    double sx = static_cast<double>(clientWidth) / totalWidth;
    double sy = static_cast<double>(clientHeight) / DIGI_CELL_HEIGHT;
    double x = 0;
    double y = 0;
    if (style & DIGI_KEEP_ASPECT) {
        sx = sy = std::min(sx, sy);
        // Example: glyph widths 49, 18 and 49 (116 units) in a 232 by 83 client give sx 2 and sy
        // 1, so both become 1, x starts at 116 and the text sits against the right edge.
        x = clientWidth - sx * totalWidth;
        y = (clientHeight - DIGI_CELL_HEIGHT * sy) / 2;
    }
    std::vector<DigiCell> cells;
    cells.reserve(chars.size());
    for (const CDigiChar& c : chars) {
        cells.push_back({x, y, sx * c.Width(), sy * DIGI_CELL_HEIGHT});
        x += sx * c.Width();
    }
    return cells;
}

std::vector<DigiPoint> MapSegmentToCell(const CDSegment& segment, const DigiCell& cell, int glyphWidth)
{
    std::vector<DigiPoint> points;
    points.reserve(segment.Points().size());
    for (const DigiPoint& p : segment.Points()) {
        // Adding 0.5 before the cast rounds half up for non-negative values.
        points.push_back({static_cast<int>(p.x * cell.width / glyphWidth + cell.left + 0.5),
                          static_cast<int>(p.y * cell.height / DIGI_CELL_HEIGHT + cell.top + 0.5)});
    }
    return points;
}

COLORREF SoftOutlineColor(COLORREF segment, COLORREF background)
{
    // Example: a segment channel of 255 over a background channel of 0 gives 191.
    const auto blend = [](uint8_t s, uint8_t b) { return static_cast<uint8_t>(0.75 * s + 0.25 * b); };
    return MakeColorRef(blend(RedOf(segment), RedOf(background)), blend(GreenOf(segment), GreenOf(background)),
                        blend(BlueOf(segment), BlueOf(background)));
}
