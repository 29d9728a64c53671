#pragma once
#include "controls/DigiChar.h"
#include "platform/ColorRef.h"

#include <cstdint>
#include <vector>

// Where one character is drawn, in client pixels (fractional until its points are rounded).
struct DigiCell {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// The cells of the characters in a client area of the given size: stretched to fill it, or with
// DIGI_KEEP_ASPECT at one scale, right-aligned and centred vertically. No characters, no cells.
std::vector<DigiCell> LayoutDigiCells(const std::vector<CDigiChar>& chars, int clientWidth, int clientHeight,
                                      uint32_t style);

// A segment's polygon in client pixels, each point rounded half up into its cell.
std::vector<DigiPoint> MapSegmentToCell(const CDSegment& segment, const DigiCell& cell, int glyphWidth);

// The outline colour of DIGI_SOFT_OUTLINE: three quarters segment colour, one quarter background.
COLORREF SoftOutlineColor(COLORREF segment, COLORREF background);
