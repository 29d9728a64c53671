#pragma once
#include "platform/ColorRef.h"
#include "platform/Rect.h"

#include <vector>

class QPainter;

// The dashed grid lines of one axis, one at every tick the axis drew last.
class CChartGrid {
public:
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    void ClearTicks() { m_tickPositions.clear(); }
    void AddTick(int position) { m_tickPositions.push_back(position); }
    const std::vector<int>& TickPositions() const { return m_tickPositions; }

    // Dashes of 3 pixels every 6 across the plotting rectangle, clipped to it: vertical
    // lines for a horizontal axis, horizontal lines for a vertical one.
    void Draw(QPainter& painter, const Rect& plot) const;

private:
    COLORREF m_color = 0x808080;
    bool m_horizontal = true;
    std::vector<int> m_tickPositions;
};
