#include "model/SampleWindow.h"

#include <algorithm>

void SampleWindow::Reset(uint32_t newCapacity)
{
    capacity = std::max<uint32_t>(newCapacity, 1);
    count = 0;
    times.assign(capacity, 0.0);
    values.assign(capacity, 0.0);
}

void SampleWindow::Push(double time, double value)
{
    // The extremes start from the oldest sample before this push (0 in a window never
    // used), so a sample dropped now still counts once.
    minValue = values[0];
    maxValue = values[0];
    if (count < capacity) {
        times[count] = time;
        values[count] = value;
        ++count;
    } else {
        std::move(times.begin() + 1, times.end(), times.begin());
        std::move(values.begin() + 1, values.end(), values.begin());
        times[capacity - 1] = time;
        values[capacity - 1] = value;
    }
    for (uint32_t i = 0; i < count; ++i) {
        minValue = std::min(minValue, values[i]);
        maxValue = std::max(maxValue, values[i]);
    }
}
