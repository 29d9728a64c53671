#include "controls/ChartPointStore.h"

#include <algorithm>

ChartPointStore::ChartPointStore() : m_points(std::make_shared<std::vector<SChartXYPoint>>())
{
    Reserve(kGrowBlock);
}

void ChartPointStore::Reserve(uint32_t capacity)
{
    Own().reserve(capacity);
    m_capacity = capacity;
}

std::vector<SChartXYPoint>& ChartPointStore::Own()
{
    // Only the owner's thread copies the pointer, and a drawing hands its copy back to that
    // thread, so a count of one means no one else reads the points.
    if (m_points.use_count() > 1) {
        auto copy = std::make_shared<std::vector<SChartXYPoint>>();
        copy->reserve(m_capacity);
        copy->assign(m_points->begin(), m_points->end());
        m_points = std::move(copy);
    }
    return *m_points;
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
    Widen(m_extremes, point, m_points->empty());
    Own().push_back(point);
}

void ChartPointStore::AppendBatch(const double* x, const double* y, uint32_t count)
{
    if (static_cast<uint64_t>(Count()) + count > m_capacity) {
        Reserve(Count() + count);
    }
    std::vector<SChartXYPoint>& points = Own();
    for (uint32_t i = 0; i < count; ++i) {
        const SChartXYPoint point{x[i], y[i]};
        Widen(m_extremes, point, points.empty());
        points.push_back(point);
    }
}

uint32_t ChartPointStore::RemoveFirst(uint32_t count)
{
    const uint32_t removed = std::min(count, Count());
    std::vector<SChartXYPoint>& points = Own();
    points.erase(points.begin(), points.begin() + removed);
    m_extremes = {};
    for (size_t i = 0; i < points.size(); ++i) {
        Widen(m_extremes, points[i], i == 0);
    }
    return removed;
}
