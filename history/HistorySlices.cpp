/*
 * Summarizes logged rows per time slice and draws the slices as chart points. Add folds each row,
 * in any order, into a HistorySlice. HistorySliceGrid maps a time to a slice index. FillSeries
 * keeps only the non-empty slices and asks PausesBefore where logging paused between neighbours.
 * It then emits at most four points per slice, starting a new line after each pause.
 */
#include "history/HistorySlices.h"

#include "history/LoggingPauses.h"
#include "platform/OleDate.h"

#include <algorithm>

void HistorySlice::Add(int64_t stime, double value)
{
    // The first row fills every field. Every later call then sees counts of at least one, which
    // the reads at index Count - 1 rely on.
    if (count++ == 0) {
        minTime = maxTime = stime;
        firstValue = lastValue = minValue = maxValue = value;
        earliest[0] = latest[0] = stime;
        earliestCount = latestCount = 1;
        return;
    }
    if (stime < FirstTime() || (stime == FirstTime() && value < firstValue)) {
        firstValue = value;
    }
    if (stime > LastTime() || (stime == LastTime() && value > lastValue)) {
        lastValue = value;
    }
    if (value < minValue || (value == minValue && stime < minTime)) {
        minValue = value;
        minTime = stime;
    }
    // A tie on the extreme value keeps the earlier time, just as the minimum does above.
    if (value > maxValue || (value == maxValue && stime < maxTime)) {
        maxValue = value;
        maxTime = stime;
    }
    KeepEarliest(stime);
    KeepLatest(stime);
}

void HistorySlice::KeepEarliest(int64_t stime)
{
    // A time at or past the last kept one adds nothing: it is either a duplicate or, with all
    // three slots filled, too late to count. For example, {10,20,30} ignores 40.
    if (stime >= earliest[earliestCount - 1] && (earliestCount == kEdgeTimes || stime == earliest[earliestCount - 1])) {
        return;  // rows in time order end here
    }
    int64_t* end = earliest.data() + earliestCount;
    int64_t* at = std::lower_bound(earliest.data(), end, stime);
    if (at != end && *at == stime) {
        return;
    }
    if (earliestCount < kEdgeTimes) {
        ++earliestCount;
        ++end;
    }
    // The shift drops the largest time once the array is full: {10,20,30} plus 15 gives
    // {10,15,20}.
    std::copy_backward(at, end - 1, end);
    *at = stime;
}

void HistorySlice::KeepLatest(int64_t stime)
{
    int64_t* end = latest.data() + latestCount;
    // Rows in time order take this path: {10,20,30} plus 40 becomes {20,30,40}.
    if (stime > latest[latestCount - 1]) {  // rows in time order
        if (latestCount < kEdgeTimes) {
            *end = stime;
            ++latestCount;
        } else {
            std::copy(latest.data() + 1, end, latest.data());
            latest[kEdgeTimes - 1] = stime;
        }
        return;
    }
    int64_t* at = std::lower_bound(latest.data(), end, stime);
    // The time cannot exceed the last kept one here, so at never reaches end. A full array ignores
    // a time below all three.
    if (*at == stime || (latestCount == kEdgeTimes && at == latest.data())) {
        return;
    }
    // A full array sheds its first entry: {10,20,30} plus 25 gives {20,25,30}.
    if (latestCount < kEdgeTimes) {
        std::copy_backward(at, end, end + 1);
        *at = stime;
        ++latestCount;
    } else {
        // The earliest of the three makes room below the new one.
        std::copy(latest.data() + 1, at, latest.data());
        *(at - 1) = stime;
    }
}

HistorySliceGrid::HistorySliceGrid(int64_t first, int64_t last, unsigned columns) : first(first)
{
    const int64_t slices = std::max<int64_t>(columns, 1);
    // The width is the ceiling of (last - first + 1) / slices, and zero columns count as one. For
    // first 0, last 100 and 10 columns, width is 11 and count is 10.
    width = std::max<int64_t>((last - first + slices) / slices, 1);
    count = static_cast<size_t>((last - first) / width + 1);
}

size_t HistorySliceGrid::Of(int64_t stime) const
{
    const int64_t i = (stime - first) / width;
    // The stime >= first test is needed because division truncates toward zero: first - 1 would
    // otherwise land in slice 0.
    return stime >= first && i < static_cast<int64_t>(count) ? static_cast<size_t>(i) : count;
}

namespace {

// Whether logging paused between each slice and the one before it: judged from the latest
// distinct times before the edge and the earliest after it, as far as the rule looks.
std::vector<bool> PausesBefore(const std::vector<const HistorySlice*>& filled)
{
    constexpr size_t kSide = HistorySlice::kEdgeTimes;
    std::vector<bool> paused(filled.size(), false);
    std::vector<double> times;
    std::vector<double> recent;  // the latest distinct times so far, ascending
    for (size_t j = 0; j < filled.size(); ++j) {
        if (j > 0) {
            // Up to three latest distinct times before the edge come first, then up to three
            // earliest after it, taken from later slices when the next slice has fewer.
            times.assign(recent.begin(), recent.end());
            const size_t edge = times.size();
            for (size_t k = j; k < filled.size() && times.size() < edge + kSide; ++k) {
                const HistorySlice& s = *filled[k];
                for (size_t i = 0; i < s.earliestCount && times.size() < edge + kSide; ++i) {
                    times.push_back(static_cast<double>(s.earliest[i]));
                }
            }
            paused[j] = PausedBefore(times, edge);
        }
        const HistorySlice& s = *filled[j];
        for (size_t i = 0; i < s.latestCount; ++i) {
            recent.push_back(static_cast<double>(s.latest[i]));
        }
        // Only the kSide latest times are carried on.
        if (recent.size() > kSide) {
            recent.erase(recent.begin(), recent.end() - kSide);
        }
    }
    return paused;
}

struct SlicePoint {
    int64_t time;
    double value;
    bool operator==(const SlicePoint&) const = default;
};

}  // namespace

bool FillSeries(HistorySeries& series, const std::vector<HistorySlice>& slices)
{
    std::vector<const HistorySlice*> filled;
    uint64_t rows = 0;
    for (const HistorySlice& slice : slices) {
        if (slice.count > 0) {
            filled.push_back(&slice);
            // Counts logged rows, not drawn points.
            rows += static_cast<uint64_t>(slice.count);
        }
    }
    const std::vector<bool> paused = PausesBefore(filled);
    std::vector<SlicePoint> points;
    std::vector<uint32_t> lineStarts;
    points.reserve(2 * filled.size() + 2);
    const auto put = [&points](SlicePoint p) {
        if (points.empty() || !(points.back() == p)) {
            points.push_back(p);
        }
    };
    for (size_t j = 0; j < filled.size(); ++j) {
        const HistorySlice& s = *filled[j];
        const bool begins = j == 0 || paused[j];
        const bool ends = j + 1 == filled.size() || paused[j + 1];
        if (begins && j > 0) {
            // The first line starts at point 0, so only later starts are recorded.
            lineStarts.push_back(static_cast<uint32_t>(points.size()));
        }
        if (begins) {
            put({s.FirstTime(), s.firstValue});
        }
        const SlicePoint low{s.minTime, s.minValue};
        const SlicePoint high{s.maxTime, s.maxValue};
        // Min and max are emitted in time order. Put skips a point equal to the previous one, so a
        // one-row slice yields a single point.
        put(low.time <= high.time ? low : high);
        put(low.time <= high.time ? high : low);
        if (ends) {
            put({s.LastTime(), s.lastValue});
        }
    }
    if (!ResizeSeries(series, points.size())) {
        return false;
    }
    series.rows = rows;
    series.lineStarts = std::move(lineStarts);
    for (size_t k = 0; k < points.size(); ++k) {
        // Unix seconds are converted to OLE dates.
        AddSeriesPoint(series, k, OleDateFromUnixTime(points[k].time), points[k].value);
    }
    return true;
}
