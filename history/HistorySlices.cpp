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

namespace {

// The typical time between two logged rows: the median of the spacings between neighbouring
// slices and of the mean spacing inside every slice of several rows, which stands for as many
// spacings as the slice has rows after its first.
double MedianSpacing(const std::vector<const HistorySlice*>& filled)
{
    struct Spacing {
        double seconds;
        int64_t weight;
    };
    std::vector<Spacing> spacings;
    spacings.reserve(2 * filled.size());
    int64_t total = 0;
    for (size_t i = 0; i < filled.size(); ++i) {
        const HistorySlice& slice = *filled[i];
        if (slice.count > 1) {
            spacings.push_back({static_cast<double>(slice.lastTime - slice.firstTime) /
                                    static_cast<double>(slice.count - 1),
                                slice.count - 1});
        }
        if (i > 0) {
            spacings.push_back({static_cast<double>(slice.firstTime - filled[i - 1]->lastTime), 1});
        }
        total += slice.count - (i == 0 ? 1 : 0);
    }
    std::sort(spacings.begin(), spacings.end(),
              [](const Spacing& a, const Spacing& b) { return a.seconds < b.seconds; });
    int64_t passed = 0;
    for (const Spacing& spacing : spacings) {
        passed += spacing.weight;
        if (passed > total / 2) {
            return spacing.seconds;
        }
    }
    return 0;
}

}  // namespace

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
    series.breaks.clear();
    const double gap = kGapSpacings * MedianSpacing(filled);
    size_t k = 0;
    for (size_t i = 0; i < filled.size(); ++i) {
        const HistorySlice& slice = *filled[i];
        if (i > 0) {
            const int64_t spacing = slice.firstTime - filled[i - 1]->lastTime;
            if (spacing >= kMinGapSeconds && static_cast<double>(spacing) > gap) {
                series.breaks.push_back(static_cast<uint32_t>(k));
            }
        }
        AddSeriesPoint(series, k++, OleDateFromUnixTime(slice.firstTime), slice.minValue);
        if (slice.count > 1) {
            AddSeriesPoint(series, k++, OleDateFromUnixTime(slice.lastTime), slice.maxValue);
        }
    }
    return true;
}
