#include "controls/ChartPointStore.h"

#include <algorithm>

ChartPointStore::ChartPointStore()
{
    Reserve(kGrowBlock);
}

void ChartPointStore::Reserve(uint32_t capacity)
{
    m_points.reserve(capacity);
    m_capacity = capacity;
}

namespace {

// The first point sets the extremes, later ones widen them.
void Widen(ChartExtremes& extremes, const SChartXYPoint& point, bool first)
{
    if (first) {
        extremes = {point.X, point.X, point.Y, point.Y};
        return;
    }
    extremes.xMin = std::min(extremes.xMin, point.X);
    extremes.xMax = std::max(extremes.xMax, point.X);
    extremes.yMin = std::min(extremes.yMin, point.Y);
    extremes.yMax = std::max(extremes.yMax, point.Y);
}

}  // namespace

void ChartPointStore::Append(const SChartXYPoint& point)
{
    if (Count() == m_capacity) {
        Reserve(m_capacity + kGrowBlock);
    }
    Widen(m_extremes, point, m_points.empty());
    m_points.push_back(point);
}

void ChartPointStore::AppendBatch(const double* x, const double* y, uint32_t count)
{
    if (static_cast<uint64_t>(Count()) + count > m_capacity) {
        Reserve(Count() + count);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const SChartXYPoint point{x[i], y[i]};
        Widen(m_extremes, point, m_points.empty());
        m_points.push_back(point);
    }
}

uint32_t ChartPointStore::RemoveFirst(uint32_t count)
{
    const uint32_t removed = std::min(count, Count());
    m_points.erase(m_points.begin(), m_points.begin() + removed);
    m_extremes = {};
    for (size_t i = 0; i < m_points.size(); ++i) {
        Widen(m_extremes, m_points[i], i == 0);
    }
    return removed;
}
