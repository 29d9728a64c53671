#pragma once
#include "platform/ColorRef.h"

// Curve colours; a device's used channels take them in order.
constexpr int kSeriesColorCount = 12;
extern const COLORREF g_SeriesColors[kSeriesColorCount];
