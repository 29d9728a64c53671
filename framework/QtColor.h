#pragma once
#include "platform/ColorRef.h"

#include <QColor>

// The one conversion between the system's COLORREF values (0x00BBGGRR) and Qt colours.
inline QColor ToQColor(COLORREF c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
inline COLORREF ToColorRef(const QColor& c)
{
    return MakeColorRef(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
}
