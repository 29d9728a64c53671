#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// One curve to query and its result. The caller sets the selectors; the query fills the points.
struct HistorySeries {
    uint32_t station = 1;
    uint32_t deviceId = 0;   // 0 = any device
    uint32_t channelId = 0;  // 0 = any channel; used only with a device
    std::vector<double> times;   // OLE dates in local time
    std::vector<double> values;
    double minValue = 0;  // extremes start from these values
    double maxValue = 0;
    double minTime = 0;   // 0 = unset
    double maxTime = 0;
    uint64_t rows = 0;    // the logged rows the points stand for
    std::vector<uint32_t> lineStarts;  // ascending points, other than the first, that begin a new line

    size_t Count() const { return times.size(); }
};

using HistorySeriesList = std::vector<std::unique_ptr<HistorySeries>>;

// Replaces the points with `count` zero points on one line; false (no points) when they cannot be allocated.
bool ResizeSeries(HistorySeries& series, size_t count);
// Stores a point at `index` (ignored beyond the count) and widens the extremes.
void AddSeriesPoint(HistorySeries& series, size_t index, double time, double value);
void ClearSeriesList(HistorySeriesList& list);
