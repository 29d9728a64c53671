#pragma once
#include <QFont>

#include <string>

// A chart font from its face and its size in tenths of a point. The size becomes a pixel
// size at 96 dpi (8 pt = 11 px, 10 pt = 13 px), so the screen and saved pictures lay out
// alike; Chinese text falls back to a face that has it.
QFont ChartFont(const std::string& face, int tenthsOfPoint);
