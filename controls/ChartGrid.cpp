/*
 * Draws one axis's grid as dashes at each stored tick, collecting every dash first and drawing
 * them in a single batch, clipped to the plot.
 */
#include "controls/ChartGrid.h"

#include "controls/ChartPainting.h"
#include "framework/QtColor.h"

#include <QLine>
#include <QPainter>
#include <QVector>

void CChartGrid::Draw(QPainter& painter, const Rect& plot) const
{
    QVector<QLine> dashes;
    for (int tick : m_tickPositions) {
        if (m_horizontal) {
            // Steps up from the bottom edge in sixes, and each dash spans y to y - 2, so 3 pixels
            // drawn and 3 left empty.
            for (int y = plot.bottom; y > plot.top; y -= 6) {
                dashes.append(QLine(tick, y, tick, y - 2));
            }
        } else {
            for (int x = plot.left; x < plot.right; x += 6) {
                dashes.append(QLine(x, tick, x + 2, tick));
            }
        }
    }
    // Saving and restoring keeps this clip and pen from reaching the caller's later drawing.
    painter.save();
    painter.setClipRect(ToQRect(plot));
    // Width 0 is Qt's cosmetic pen, one pixel wide.
    painter.setPen(QPen(ToQColor(m_color), 0));
    painter.drawLines(dashes);
    painter.restore();
}
