#pragma once
#include "controls/DigiChar.h"
#include "platform/ColorRef.h"

#include <cstdint>
#include <vector>

class QPainter;
class QSize;

struct DigiColors {
    COLORREF off = 0;
    COLORREF on = 0;
    COLORREF background = 0;
};

// Paints a whole client area: the background, then every segment of every character, lit ones in
// the on colour and unlit ones in the off colour (or not at all for characters that hide them).
void PaintDigiChars(QPainter& painter, const QSize& client, const std::vector<CDigiChar>& chars,
                    const DigiColors& colors, uint32_t style);
