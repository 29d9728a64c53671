/*
 * Sizes a series' point arrays, stores single points while widening its extremes, and empties a
 * list. ResizeSeries must run first, because AddSeriesPoint drops any index at or past the count.
 */
#include "history/HistorySeries.h"

#include <new>

bool ResizeSeries(HistorySeries& series, size_t count)
{
    series.times.clear();
    series.values.clear();
    series.lineStarts.clear();
    // Asks to free the old buffers before allocating, so the old and new points need not be held
    // at once.
    series.times.shrink_to_fit();
    series.values.shrink_to_fit();
    // If `values` fails after `times` succeeded, both are cleared so they stay the same length.
    try {
        series.times.assign(count, 0.0);
        series.values.assign(count, 0.0);
    } catch (const std::bad_alloc&) {
        series.times.clear();
        series.values.clear();
        return false;
    } catch (const std::length_error&) {
        series.times.clear();
        series.values.clear();
        return false;
    }
    return true;
}

void AddSeriesPoint(HistorySeries& series, size_t index, double time, double value)
{
    if (index >= series.Count()) {
        return;
    }
    // A minTime of 0 means unset, so the first stored point seeds it.
    if (series.minTime == 0) {
        series.minTime = time;
    }
    series.times[index] = time;
    series.values[index] = value;
    if (value < series.minValue) {
        series.minValue = value;
    }
    if (value > series.maxValue) {
        series.maxValue = value;
    }
    if (time < series.minTime) {
        series.minTime = time;
    }
    if (time > series.maxTime) {
        series.maxTime = time;
    }
}

void ClearSeriesList(HistorySeriesList& list)
{
    list.clear();
}
