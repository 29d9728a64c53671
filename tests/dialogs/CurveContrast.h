#pragma once
#include "platform/ColorRef.h"

class CChartCtrl;

// Draws one line of `color`, 2 pixels wide as the curves draw it, across the chart's plot, and
// returns the contrast of its painted pixels against the painted background beside it. The
// chart's series are removed first; the chart keeps the line.
double PaintedLineContrast(CChartCtrl& chart, COLORREF color);
