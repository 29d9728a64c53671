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

void CChartLineSerie::DrawAll(QImage& surface)
{
    const uint32_t count = m_points.Count();
    if (!IsVisible() || count == 0 || !m_horizontalAxis || !m_verticalAxis) {
        return;
    }
    ResetUpperVectorState();
    ChartPixelSurface pixelSurface(reinterpret_cast<uint32_t*>(surface.bits()), surface.width(), surface.height(),
                                   static_cast<int>(surface.bytesPerLine() / 4), m_clipRect);
    // One polyline for every stretch of points between two line starts.
    uint32_t from = 0;
    std::vector<uint32_t> ends = m_points.LineStarts();
    ends.push_back(count);
    for (uint32_t to : ends) {
        std::vector<ChartPixel> pixels =
            MapToPixels(m_points.Data() + from, to - from, m_horizontalAxis->Scale(), m_verticalAxis->Scale());
        ReduceToColumnEnvelope(pixels);
        DrawAntiAliasedPolyline(pixelSurface, pixels, m_color);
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
        if (m_points.BeginsLine(m_lastDrawn + 1)) {
            continue;
        }
        const SChartXYPoint& from = m_points.At(m_lastDrawn);
        const SChartXYPoint& to = m_points.At(m_lastDrawn + 1);
        painter.drawLine(m_horizontalAxis->ValueToScreen(from.X), m_verticalAxis->ValueToScreen(from.Y),
                         m_horizontalAxis->ValueToScreen(to.X), m_verticalAxis->ValueToScreen(to.Y));
    }
}
