#pragma once
#include "platform/Rect.h"

#include <QFont>
#include <QPainter>

#include <string>

// Drawing helpers with the conventions the chart's layout counts on.

struct ChartTextSize {
    int width = 0;
    int height = 0;
};
ChartTextSize MeasureChartText(const QFont& font, const std::string& text);

// Text whose cell's top-left corner is (x, y).
void DrawChartText(QPainter& painter, int x, int y, const std::string& text);

// A horizontal or vertical one-pixel line from (x0, y0) up to, not including, (x1, y1).
void DrawChartLine(QPainter& painter, int x0, int y0, int x1, int y1);

QRect ToQRect(const Rect& r);
