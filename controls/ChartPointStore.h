#pragma once
#include "controls/ChartXYPoint.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct ChartExtremes {
    double xMin = 0.0;
    double xMax = 0.0;
    double yMin = 0.0;
    double yMax = 0.0;
};

// The points of one series in the order they were added, with their extremes. Single
// appends grow the storage in blocks of 1000 entries, a batch grows it exactly once. The points
// can be shared with a drawing on another thread: a change then goes to a copy of its own.
class ChartPointStore {
public:
    static constexpr uint32_t kGrowBlock = 1000;

    ChartPointStore();

    void Append(const SChartXYPoint& point);
    void AppendBatch(const double* x, const double* y, uint32_t count);
    // Drops the first `count` points (at most all of them) and recomputes the extremes;
    // returns how many were dropped.
    uint32_t RemoveFirst(uint32_t count);

    uint32_t Count() const { return static_cast<uint32_t>(m_points->size()); }
    uint32_t Capacity() const { return m_capacity; }
    const SChartXYPoint* Data() const { return m_points->data(); }
    const SChartXYPoint& At(uint32_t index) const { return (*m_points)[index]; }
    // The points as they are now, unchanged by later changes of the store.
    std::shared_ptr<const std::vector<SChartXYPoint>> Share() const { return m_points; }
    // Valid once a point exists; all 0 while the store is empty.
    const ChartExtremes& Extremes() const { return m_extremes; }

private:
    void Reserve(uint32_t capacity);
    // The points to change, copied first while they are shared.
    std::vector<SChartXYPoint>& Own();

    std::shared_ptr<std::vector<SChartXYPoint>> m_points;
    uint32_t m_capacity = 0;
    ChartExtremes m_extremes;
};
