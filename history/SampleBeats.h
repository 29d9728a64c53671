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

// Counts clock ticks of 1 ms towards the three beats. A beat is due at the tick where its
// count reaches its period; the count then starts again from 0. Periods are given afresh on
// every advance, so a lowered period that the count has already passed is due at the next tick.
class SampleBeatCounters {
public:
    // Counts `elapsedMs` ticks; a beat that fell due more than once in them is due once, and
    // the counts go on as if every tick had been counted alone.
    DueBeats Advance(uint32_t elapsedMs, uint32_t historyPeriodMs, uint32_t alarmPeriodMs);
    // Counts start at `ticks` instead of 0, so every beat falls that many ticks earlier.
    void StartAt(uint32_t ticks);
    // Ticks until the next beat falls due with these periods: at least 1.
    uint32_t TicksToNextBeat(uint32_t historyPeriodMs, uint32_t alarmPeriodMs) const;
    // Ticks counted since the beat last fell due (after the Advance that made it due: how
    // late that advance came).
    uint32_t TicksSinceDue(SampleBeat beat) const;

private:
    static uint32_t TicksToBeat(uint32_t counter, uint32_t periodMs);
    static bool Count(uint32_t& counter, uint32_t elapsedMs, uint32_t periodMs);

    uint32_t m_refresh = 0;
    uint32_t m_history = 0;
    uint32_t m_alarm = 0;
};
