#pragma once
#include "history/HistorySeries.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The logged rows of one slice of a drawing's time range.
struct HistorySlice {
    int64_t count = 0;
    double minValue = 0;
    double maxValue = 0;
    int64_t firstTime = 0;
    int64_t lastTime = 0;

    void Add(int64_t stime, double value);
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

// The series gets the lowest value of every slice at its first time and the highest at its
// last; false when the points cannot be allocated.
bool FillSeries(HistorySeries& series, const std::vector<HistorySlice>& slices);
