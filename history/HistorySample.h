#pragma once
#include <array>
#include <cstdint>

// The snapshot of one channel that a logging task writes.
struct HistorySample {
    int64_t stime = 0;  // seconds since 1970 (UTC), the same for every row of one snapshot
    uint32_t station = 0;
    uint32_t deviceId = 0;
    uint32_t channelId = 0;  // 1..8
    double pv = 0;
    double sv = 0;                     // carried, not stored
    std::array<int32_t, 7> alarmBits{};  // alarm status bits 0..6, each 0 or 1
    int32_t decimals = 0;
};

// The decimals of a value read back from a file of rows: it is written again as it was stored.
inline constexpr int32_t kValueAsStored = -1;

// One `alarm` row to write: the alarm type (1..7 = alarm status bit 0..6) and its channel.
struct AlarmEntry {
    uint32_t type = 0;
    HistorySample sample;
};
