#pragma once
#include "history/HistorySeries.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The logged rows of one slice of a drawing's time range, in whatever order they come: their
// count, their first and last row, their lowest and highest value (each at the earliest time
// it was logged), and the three earliest and three latest of their distinct times, which say
// how logging went on at the slice's edges.
struct HistorySlice {
    static constexpr size_t kEdgeTimes = 3;

    int64_t count = 0;
    double firstValue = 0;  // of the rows logged at the first time, the lowest
    double lastValue = 0;   // of the rows logged at the last time, the highest
    double minValue = 0;
    int64_t minTime = 0;
    double maxValue = 0;
    int64_t maxTime = 0;
    std::array<int64_t, kEdgeTimes> earliest{};  // ascending, `earliestCount` of them
    std::array<int64_t, kEdgeTimes> latest{};    // ascending, `latestCount` of them
    uint8_t earliestCount = 0;
    uint8_t latestCount = 0;

    void Add(int64_t stime, double value);
    int64_t FirstTime() const { return earliest[0]; }
    int64_t LastTime() const { return latest[latestCount - 1]; }

private:
    void KeepEarliest(int64_t stime);
    void KeepLatest(int64_t stime);
};

// Equal slices of [first, last], at most `columns` of them, each at least a second long.
struct HistorySliceGrid {
    int64_t first = 0;
    int64_t width = 1;
    size_t count = 0;

    HistorySliceGrid(int64_t first, int64_t last, unsigned columns);

    // The slice of a time; count when it lies outside.
    size_t Of(int64_t stime) const;
    // The first and the last second of a slice.
    int64_t From(size_t slice) const { return first + static_cast<int64_t>(slice) * width; }
    int64_t To(size_t slice) const { return From(slice) + width - 1; }
};

// Draws the slices into the series: a line runs through the slices until logging paused
// between two of them (LoggingPauses.h, judged from the rows' times around the pause), and a
// pause inside a slice, shorter than the slice, is not drawn. Every slice gives its lowest and
// highest value in the order they were logged; a line begins at its first row and ends at its
// last. `lineStarts` gets the points that begin a new line. False when the points cannot be
// allocated.
bool FillSeries(HistorySeries& series, const std::vector<HistorySlice>& slices);
