/*
 * Advances three tick counters toward their beats, measuring each Advance against the periods
 * given at that moment, so a lowered period takes effect on the next tick.
 */
#include "history/SampleBeats.h"

#include <algorithm>

namespace {

uint32_t LogPeriod(uint32_t periodMs)
{
    // Periods under the minimum, 0 among them, become the minimum, which also keeps the modulo in
    // Count off zero.
    return std::max(periodMs, kMinimumLogPeriodMs);
}

}  // namespace

uint32_t SampleBeatCounters::TicksToBeat(uint32_t counter, uint32_t periodMs)
{
    // A count at or past a lowered period is one tick from its beat: count 1500 with period 1000
    // gives 1.
    return counter >= periodMs ? 1 : periodMs - counter;
}

bool SampleBeatCounters::Count(uint32_t& counter, uint32_t elapsedMs, uint32_t periodMs)
{
    const uint32_t toBeat = TicksToBeat(counter, periodMs);
    if (elapsedMs < toBeat) {
        counter += elapsedMs;
        return false;
    }
    // The ticks past the beat carry on, modulo the period, so several missed beats become one:
    // count 400, period 1000, 2700 elapsed gives toBeat 600 and a new count of (2700 - 600) % 1000
    // = 100.
    counter = (elapsedMs - toBeat) % periodMs;
    return true;
}

void SampleBeatCounters::StartAt(uint32_t ticks)
{
    m_refresh = m_history = m_alarm = ticks;
}

DueBeats SampleBeatCounters::Advance(uint32_t elapsedMs, uint32_t historyPeriodMs, uint32_t alarmPeriodMs)
{
    DueBeats due;
    due.refresh = Count(m_refresh, elapsedMs, kRefreshPeriodMs);
    due.history = Count(m_history, elapsedMs, LogPeriod(historyPeriodMs));
    due.alarm = Count(m_alarm, elapsedMs, LogPeriod(alarmPeriodMs));
    return due;
}

uint32_t SampleBeatCounters::TicksSinceDue(SampleBeat beat) const
{
    switch (beat) {
    case SampleBeat::History:
        return m_history;
    case SampleBeat::Alarm:
        return m_alarm;
    case SampleBeat::Refresh:
        break;
    }
    return m_refresh;
}

uint32_t SampleBeatCounters::TicksToNextBeat(uint32_t historyPeriodMs, uint32_t alarmPeriodMs) const
{
    return std::min({TicksToBeat(m_refresh, kRefreshPeriodMs), TicksToBeat(m_history, LogPeriod(historyPeriodMs)),
                     TicksToBeat(m_alarm, LogPeriod(alarmPeriodMs))});
}
