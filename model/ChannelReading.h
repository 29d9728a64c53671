#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class CDevice;

// One channel's values as they were read together: raw PV and SV, alarm bits, the decimal
// points they were read under and when (steady clock).
struct ChannelReading {
    int16_t pv = 0;
    int16_t sv = 0;
    uint16_t alarmBits = 0;
    uint16_t decimals = 0;
    std::chrono::steady_clock::rep readAt = 0;

    double ScaledPV() const;
    double ScaledSV() const;
    std::string PVText() const;
    std::string SVText() const;
};

// The reading channel `index` of the device holds, taken whole while the serial worker may
// store a new one; none when the channel holds no value read since its scale or the table was
// last stored (the worker forgets the values before it stores a new scale), so an old value is
// never paired with new decimal points.
std::optional<ChannelReading> TakeChannelReading(const CDevice& device, uint32_t index);
