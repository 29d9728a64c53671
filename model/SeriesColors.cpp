#include "model/SeriesColors.h"

// Every colour stands at least 3:1 against the pale backgrounds of the live (0xAAFFBE) and the
// history (0xBEFFFF) curve; the light ones are darkened towards black, which keeps their hue.
// None is black, the colour of the plot's frame.
const COLORREF g_SeriesColors[kSeriesColorCount] = {
    0xFF0000, 0x3C993C, 0x8000FF, 0x0000FF, 0x150088, 0x009D00,
    0x008B8B, 0xED00ED, 0x969600, 0x5858E2, 0x505050, 0xFF6464,
};
