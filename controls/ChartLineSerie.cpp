/*
 * Draws a line series in two ways. TakePicture hands a full redraw the shared points, the line
 * starts and both axis scales. DrawLastPoints joins points added later straight onto a surface,
 * resuming after m_lastDrawn. DrawPointsAfter sets where that resumes.
 */
#include "controls/ChartLineSerie.h"

#include "controls/ChartAxis.h"
#include "controls/ChartCtrl.h"
#include "controls/ChartPainting.h"
#include "framework/QtColor.h"

#include <QImage>
#include <QPainter>

void CChartLineSerie::SetWidth(int width)
{
    m_lineWidth = width;
    m_chart->Refresh();
}

std::optional<ChartSeriesPicture> CChartLineSerie::TakePicture()
{
    const uint32_t count = m_points.Count();
    if (!IsVisible() || count == 0 || !m_horizontalAxis || !m_verticalAxis) {
        return std::nullopt;
    }
    // The picture covers every point, so drawing after an append starts from the last point it
    // holds.
    m_lastDrawn = count - 1;
    return ChartSeriesPicture{GetId(), m_color, m_points.Share(), m_lineStarts, m_horizontalAxis->Scale(),
                              m_verticalAxis->Scale()};
}

void CChartLineSerie::DrawPointsAfter(uint32_t drawn, QImage& surface, const Rect& plot)
{
    // Resuming one point before `drawn` draws the segment from the last drawn point to the first
    // new one; 0 starts from the first point.
    m_lastDrawn = drawn > 0 ? drawn - 1 : 0;
    DrawLastPoints(surface, plot);
}

void CChartLineSerie::DrawLastPoints(QImage& surface, const Rect& plot)
{
    // Returns when there is no point after m_lastDrawn left to join.
    if (!IsVisible() || !m_horizontalAxis || !m_verticalAxis || m_lastDrawn + 1 >= m_points.Count()) {
        return;
    }
    QPainter painter(&surface);
    painter.setClipRect(ToQRect(plot));
    painter.setPen(QPen(ToQColor(m_color), m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // m_lastDrawn advances past each segment, skipped ones included, so the next call picks up
    // where this one stopped.
    for (; m_lastDrawn + 1 < m_points.Count(); ++m_lastDrawn) {
        // A point that begins a line is not joined to the point before it.
        if (BeginsLine(m_lastDrawn + 1)) {
            continue;
        }
        const SChartXYPoint& from = m_points.At(m_lastDrawn);
        const SChartXYPoint& to = m_points.At(m_lastDrawn + 1);
        painter.drawLine(m_horizontalAxis->ValueToScreen(from.X), m_verticalAxis->ValueToScreen(from.Y),
                         m_horizontalAxis->ValueToScreen(to.X), m_verticalAxis->ValueToScreen(to.Y));
    }
}
