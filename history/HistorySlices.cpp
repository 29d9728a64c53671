#include "history/HistorySlices.h"

#include "platform/OleDate.h"

#include <algorithm>

void HistorySlice::Add(int64_t stime, double value)
{
    if (count++ == 0) {
        minValue = maxValue = value;
        firstTime = lastTime = stime;
        return;
    }
    minValue = std::min(minValue, value);
    maxValue = std::max(maxValue, value);
    firstTime = std::min(firstTime, stime);
    lastTime = std::max(lastTime, stime);
}

HistorySliceGrid::HistorySliceGrid(int64_t first, int64_t last, unsigned columns) : first(first)
{
    const int64_t slices = std::max<int64_t>(columns, 1);
    width = std::max<int64_t>((last - first + slices) / slices, 1);
    count = static_cast<size_t>((last - first) / width + 1);
}

size_t HistorySliceGrid::Of(int64_t stime) const
{
    const int64_t i = (stime - first) / width;
    return stime >= first && i < static_cast<int64_t>(count) ? static_cast<size_t>(i) : count;
}

bool FillSeries(HistorySeries& series, const std::vector<HistorySlice>& slices)
{
    std::vector<const HistorySlice*> filled;
    uint64_t rows = 0;
    size_t points = 0;
    for (const HistorySlice& slice : slices) {
        if (slice.count > 0) {
            filled.push_back(&slice);
            rows += static_cast<uint64_t>(slice.count);
            points += slice.count == 1 ? 1 : 2;
        }
    }
    if (!ResizeSeries(series, points)) {
        return false;
    }
    series.rows = rows;
    size_t k = 0;
    for (const HistorySlice* slice : filled) {
        AddSeriesPoint(series, k++, OleDateFromUnixTime(slice->firstTime), slice->minValue);
        if (slice->count > 1) {
            AddSeriesPoint(series, k++, OleDateFromUnixTime(slice->lastTime), slice->maxValue);
        }
    }
    return true;
}
