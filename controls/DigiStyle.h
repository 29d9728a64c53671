#pragma once
#include "platform/ColorRef.h"

#include <cstdint>

// Display flags of a segment-digit display.
constexpr uint32_t DIGI_KEEP_ASPECT = 0x04;  // one scale for x and y; text right-aligned, centred vertically
constexpr uint32_t DIGI_HIDE_UNLIT = 0x08;   // unlit segments are not drawn
constexpr uint32_t DIGI_SOFT_OUTLINE = 0x10; // outlines blend a quarter of the background into the segment colour
constexpr uint32_t DIGI_DEFAULT_STYLE = DIGI_KEEP_ASPECT | DIGI_SOFT_OUTLINE;

constexpr COLORREF DIGI_DEFAULT_OFF_COLOR = 0x003400; // dark green
constexpr COLORREF DIGI_DEFAULT_ON_COLOR = 0x00FF00;  // green
constexpr COLORREF DIGI_BACKGROUND_COLOR = 0x000000;  // black

// Every glyph cell is this many glyph units high.
constexpr int DIGI_CELL_HEIGHT = 83;
