/*
 * Builds the segment polygons of each glyph kind in glyph units, drawing a few segments by hand
 * and deriving the rest by mirroring them across the cell. Each override fills the polygon list
 * and then calls the base BuildSegments, which stores the mask and the hide-unlit flag, so a glyph
 * is complete only after both steps. A polygon's position in the list is its segment index, so bit
 * i of the mask lights the i-th polygon given to SetSegments; reordering a list changes what every
 * mask shows.
 */
#include "controls/DigiChar.h"

#include "controls/DigiStyle.h"

namespace {

// Matches the width the seven- and fourteen-segment glyphs pass to their base, so mirrored points
// stay inside their cells.
constexpr int kDigitCellWidth = 49;

CDSegment Polygon(std::initializer_list<DigiPoint> points) { return CDSegment(std::vector<DigiPoint>(points)); }

// Example: point (4, 6) mirrors to (44, 76) in a cell 49 wide and 83 high.
CDSegment MirroredXY(const CDSegment& s) { return s.MirroredX(kDigitCellWidth).MirroredY(DIGI_CELL_HEIGHT); }

} // namespace

void CDigiChar::BuildSegments(uint16_t mask, uint32_t style)
{
    m_mask = mask;
    m_hideUnlit = (style & DIGI_HIDE_UNLIT) != 0;
}

void CDigi7Segment::BuildSegments(uint16_t mask, uint32_t style)
{
    const CDSegment top = Polygon({{5, 4}, {12, 11}, {36, 11}, {43, 4}});
    const CDSegment upperLeft = Polygon({{4, 6}, {4, 40}, {11, 36}, {11, 13}});
    const CDSegment middle = Polygon({{6, 41}, {14, 45}, {34, 45}, {42, 41}, {34, 37}, {14, 37}});
    SetSegments({
        top,
        upperLeft,
        upperLeft.MirroredX(kDigitCellWidth),
        middle,
        upperLeft.MirroredY(DIGI_CELL_HEIGHT),
        MirroredXY(upperLeft),
        top.MirroredY(DIGI_CELL_HEIGHT),
    });
    CDigiChar::BuildSegments(mask, style);
}

void CDigi14Segment::BuildSegments(uint16_t mask, uint32_t style)
{
    const CDSegment upperBar = Polygon({{20, 13}, {20, 36}, {24, 40}, {28, 36}, {28, 13}});
    const CDSegment upperLeftDiagonal = Polygon({{5, 5}, {15, 35}, {20, 37}, {18, 25}});
    const CDSegment middleLeft = Polygon({{6, 41}, {14, 45}, {18, 45}, {22, 41}, {18, 37}, {14, 37}});
    const CDSegment upperLeftSide = Polygon({{4, 7}, {4, 40}, {11, 36}, {11, 26}});
    const CDSegment top = Polygon({{6, 4}, {11, 11}, {37, 11}, {42, 4}});
    SetSegments({
        upperBar,
        upperLeftDiagonal,
        upperLeftDiagonal.MirroredX(kDigitCellWidth),
        upperLeftDiagonal.MirroredY(DIGI_CELL_HEIGHT),
        MirroredXY(upperLeftDiagonal),
        upperBar.MirroredY(DIGI_CELL_HEIGHT),
        middleLeft,
        middleLeft.MirroredX(kDigitCellWidth),
        upperLeftSide,
        upperLeftSide.MirroredY(DIGI_CELL_HEIGHT),
        top.MirroredY(DIGI_CELL_HEIGHT),
        MirroredXY(upperLeftSide),
        upperLeftSide.MirroredX(kDigitCellWidth),
        top,
    });
    CDigiChar::BuildSegments(mask, style);
}

void CDigiColonDotChar::BuildSegments(uint16_t mask, uint32_t style)
{
    SetSegments({
        Polygon({{4, 23}, {4, 32}, {13, 32}, {13, 23}}),
        Polygon({{4, 50}, {4, 59}, {13, 59}, {13, 50}}),
        Polygon({{4, 68}, {4, 77}, {13, 77}, {13, 68}}),
    });
    CDigiChar::BuildSegments(mask, style);
}
