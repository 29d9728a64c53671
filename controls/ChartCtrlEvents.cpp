// Window events of the chart: painting the off-screen picture, resizing, and the mouse
// zoom, undo and pan.
#include "controls/ChartCtrl.h"

#include "controls/ChartZoom.h"
#include "framework/QtColor.h"

#include <QMouseEvent>
#include <QPainter>

void CChartCtrl::paintEvent(QPaintEvent*)
{
    // The first paint lays the chart out and asks for its first picture; later paints only copy
    // the last finished one.
    if (!m_painted) {
        Refresh();
        m_painted = true;
    }
    QPainter painter(this);
    // While a new picture is drawn, the last one stays at its size.
    painter.drawImage(0, 0, m_surface);
    // When the window grew, the strip the old picture does not cover is filled with the background
    // colour until the new picture arrives.
    const QRegion uncovered = QRegion(rect()) - QRegion(m_surface.rect());
    for (const QRect& r : uncovered) {
        painter.fillRect(r, ToQColor(m_backColor));
    }
    // The zoom rectangle is drawn over the copied picture with a cosmetic pen (width 0), so it
    // never enters the off-screen picture.
    if (m_zoomEnabled && m_zooming) {
        const Rect& r = m_zoomRect;
        const QPoint outline[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom},
                                   {r.left, r.top}};
        painter.setPen(QPen(ToQColor(m_zoomRectColor), 0));
        painter.drawPolyline(outline, 5);
    }
}

void CChartCtrl::hideEvent(QHideEvent*)
{
    // A chart off screen keeps no drawing thread and waits for none.
    m_worker.Abandon();
}

void CChartCtrl::showEvent(QShowEvent*)
{
    // This redraws a picture that was abandoned while the chart was hidden.
    if (m_redrawWhenShown) {
        m_redrawWhenShown = false;
        Refresh();
    }
}

void CChartCtrl::EndDrawing()
{
    m_worker.End();
}

void CChartCtrl::resizeEvent(QResizeEvent*)
{
    Refresh();
}

void CChartCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_zoomEnabled) {
        // The rectangle starts as a point, and moves stretch only its right and bottom corner, so
        // it can end flipped. ClassifyZoomDrag then chooses between zoom, undo and nothing.
        m_zooming = true;
        m_zoomRect = {p.x(), p.y(), p.x(), p.y()};
        update();
    } else if (event->button() == Qt::RightButton) {
        m_panning = true;
        if (m_panEnabled) {
            m_panLastPoint = p;
        }
    }
}

void CChartCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // An unmoved pointer makes no refresh and no ViewChanged.
    if (m_panning && m_panEnabled && p != m_panLastPoint) {
        PanTo(p);
    }
    if (m_zooming && m_zoomEnabled) {
        m_zoomRect.right = p.x();
        m_zoomRect.bottom = p.y();
        update();
    }
}

void CChartCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Release always leaves zoom mode and repaints, which erases the rectangle even when zoom
        // was switched off during the drag.
        m_zooming = false;
        if (m_zoomEnabled) {
            ZoomTo(m_zoomRect);
        }
        update();
    } else if (event->button() == Qt::RightButton) {
        m_panning = false;
    }
}

void CChartCtrl::PanTo(const QPoint& point)
{
    // Both axes move with refresh held back, so the final release makes one picture for the pair.
    // repaint shows the current picture at once, and the last point is updated afterwards so the
    // next move pans by its own delta.
    EnableRefresh(false);
    if (CChartAxis* axis = GetLeftAxis()) {
        axis->PanAxis(m_panLastPoint.y(), point.y());
    }
    if (CChartAxis* axis = GetBottomAxis()) {
        axis->PanAxis(m_panLastPoint.x(), point.x());
    }
    Refresh();
    EnableRefresh(true);
    repaint();
    m_panLastPoint = point;
    emit ViewChanged();
}

void CChartCtrl::ZoomTo(const Rect& dragged)
{
    switch (ClassifyZoomDrag(dragged)) {
    case ZoomDragAction::UndoPanZoom:
        UndoPanZoom();
        emit ViewChanged();
        break;
    case ZoomDragAction::Nothing:
        break;
    case ZoomDragAction::Zoom:
        if (CChartAxis* axis = GetBottomAxis()) {
            // The left and right pixels become the bottom axis's range. The left axis takes the
            // bottom edge first and the top edge second.
            axis->SetZoomMinMax(axis->ScreenToValue(dragged.left), axis->ScreenToValue(dragged.right));
        }
        if (CChartAxis* axis = GetLeftAxis()) {
            axis->SetZoomMinMax(axis->ScreenToValue(dragged.bottom), axis->ScreenToValue(dragged.top));
        }
        Refresh();
        emit ViewChanged();
        break;
    }
}
