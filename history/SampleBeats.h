#pragma once
#include <cstdint>

// The three beats of the sampling clock.
enum class SampleBeat { Refresh, History, Alarm };

inline constexpr uint32_t kRefreshPeriodMs = 1000;
// Shorter history and alarm periods (0 included) are taken as this.
inline constexpr uint32_t kMinimumLogPeriodMs = 1000;

struct DueBeats {
    bool refresh = false;
    bool history = false;
    bool alarm = false;
};

// Counts clock ticks of 1 ms towards the three beats. A beat is due when its count reaches
// its period; the count then starts again from 0. Periods are given afresh on every advance,
// so a lowered period that the count has already passed is due at once.
class SampleBeatCounters {
public:
    DueBeats Advance(uint32_t elapsedMs, uint32_t historyPeriodMs, uint32_t alarmPeriodMs);

private:
    static bool Count(uint32_t& counter, uint32_t elapsedMs, uint32_t periodMs);

    uint32_t m_refresh = 0;
    uint32_t m_history = 0;
    uint32_t m_alarm = 0;
};
