#include "controls/ChartLineSerie.h"

#include "controls/ChartAxis.h"
#include "controls/ChartCtrl.h"
#include "controls/ChartPainting.h"
#include "controls/ChartPolyline.h"
#include "controls/ChartVectorState.h"
#include "framework/QtColor.h"

#include <QImage>
#include <QPainter>

void CChartLineSerie::SetWidth(int width)
{
    m_lineWidth = width;
    m_chart->Refresh();
}

void CChartLineSerie::DrawAll(ChartPlotCanvas& canvas)
{
    const uint32_t count = m_points.Count();
    if (!IsVisible() || count == 0 || !m_horizontalAxis || !m_verticalAxis) {
        return;
    }
    ResetUpperVectorState();
    // One polyline for every line of points.
    uint32_t from = 0;
    for (size_t line = 0; line <= m_lineStarts.size(); ++line) {
        const uint32_t to = line < m_lineStarts.size() ? m_lineStarts[line] : count;
        const std::vector<ChartPixel> pixels = MapToColumnEnvelope(m_points.Data() + from, to - from,
                                                                   m_horizontalAxis->Scale(), m_verticalAxis->Scale());
        TracePolyline(canvas, pixels);
        from = to;
    }
    m_lastDrawn = count - 1;
}

void CChartLineSerie::DrawLastPoints(QImage& surface, const Rect& plot)
{
    if (!IsVisible() || !m_horizontalAxis || !m_verticalAxis || m_lastDrawn + 1 >= m_points.Count()) {
        return;
    }
    QPainter painter(&surface);
    painter.setClipRect(ToQRect(plot));
    painter.setPen(QPen(ToQColor(m_color), m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (; m_lastDrawn + 1 < m_points.Count(); ++m_lastDrawn) {
        if (BeginsLine(m_lastDrawn + 1)) {
            continue;
        }
        const SChartXYPoint& from = m_points.At(m_lastDrawn);
        const SChartXYPoint& to = m_points.At(m_lastDrawn + 1);
        painter.drawLine(m_horizontalAxis->ValueToScreen(from.X), m_verticalAxis->ValueToScreen(from.Y),
                         m_horizontalAxis->ValueToScreen(to.X), m_verticalAxis->ValueToScreen(to.Y));
    }
}
