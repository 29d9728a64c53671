/*
 * Text and line helpers that keep the chart's layout conventions when drawing with a QPainter.
 */
#include "controls/ChartPainting.h"

#include <QFontMetrics>

ChartTextSize MeasureChartText(const QFont& font, const std::string& text)
{
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

void DrawChartText(QPainter& painter, int x, int y, const std::string& text)
{
    // drawText takes the baseline, so adding the ascent puts the top of the text at y.
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), QString::fromStdString(text));
}

void DrawChartLine(QPainter& painter, int x0, int y0, int x1, int y1)
{
    if (x0 == x1 && y0 == y1) {
        return;
    }
    // Each end is pulled one pixel back toward the start, so (x1, y1) stays unpainted: 0 to 10
    // paints 0 .. 9.
    const int endX = x1 == x0 ? x1 : (x1 > x0 ? x1 - 1 : x1 + 1);
    const int endY = y1 == y0 ? y1 : (y1 > y0 ? y1 - 1 : y1 + 1);
    painter.drawLine(x0, y0, endX, endY);
}

QRect ToQRect(const Rect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}
