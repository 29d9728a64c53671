#pragma once
#include <cstdint>
#include <vector>

// The sliding buffer of one sample a second behind a channel's live curve; index 0 is the
// oldest sample. Both arrays always hold `capacity` entries, zero-filled when made.
struct SampleWindow {
    std::vector<double> times;   // OLE dates, local time
    std::vector<double> values;  // scaled values
    uint32_t count = 0;
    uint32_t capacity = 1;
    double minValue = 0;
    double maxValue = 0;

    explicit SampleWindow(uint32_t newCapacity = 1) { Reset(newCapacity); }

    // New zero-filled arrays of the given capacity (at least 1) and no samples; the
    // extremes are kept.
    void Reset(uint32_t newCapacity);
    // Appends one sample, dropping the oldest when full, and recomputes the extremes.
    void Push(double time, double value);
};
