#pragma once
#include "platform/Rect.h"

#include <optional>

// What a finished left-button drag does: a drag that went left or up undoes every zoom
// and pan, a click or a flat drag does nothing, any other drag zooms to its rectangle.
enum class ZoomDragAction { UndoPanZoom, Nothing, Zoom };
ZoomDragAction ClassifyZoomDrag(const Rect& dragged);

struct ChartRange {
    double min = 0.0;
    double max = 0.0;
    bool operator==(const ChartRange&) const = default;
};

// The range a zoom or pan leaves on an axis showing `current`: nothing when the axis keeps
// its range (an empty current range, or a request that is not finite); otherwise `wanted`,
// widened upwards to at least `zoomLimit`.
std::optional<ChartRange> ZoomedRange(ChartRange current, ChartRange wanted, double zoomLimit);
