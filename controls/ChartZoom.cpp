/*
 * Decides what a finished zoom drag does from its rectangle, and widens a requested axis range to
 * a minimum width.
 */
#include "controls/ChartZoom.h"

#include <cmath>

ZoomDragAction ClassifyZoomDrag(const Rect& dragged)
{
    if (dragged.left > dragged.right || dragged.top > dragged.bottom) {
        return ZoomDragAction::UndoPanZoom;
    }
    if (dragged.left == dragged.right || dragged.top == dragged.bottom) {
        return ZoomDragAction::Nothing;
    }
    return ZoomDragAction::Zoom;
}

std::optional<ChartRange> ZoomedRange(ChartRange current, ChartRange wanted, double zoomLimit)
{
    if (current.min == current.max || !std::isfinite(wanted.min) || !std::isfinite(wanted.max)) {
        return std::nullopt;
    }
    // Example: a wanted range of 10..10.5 with zoomLimit 2 becomes 10..12; the minimum stays where
    // it is.
    if (wanted.max - wanted.min < zoomLimit) {
        wanted.max = wanted.min + zoomLimit;
    }
    return wanted;
}
