#include "history/SampleBeats.h"

#include <algorithm>
#include <limits>

bool SampleBeatCounters::Count(uint32_t& counter, uint32_t elapsedMs, uint32_t periodMs)
{
    counter = elapsedMs > std::numeric_limits<uint32_t>::max() - counter ? std::numeric_limits<uint32_t>::max()
                                                                          : counter + elapsedMs;
    if (counter < periodMs) {
        return false;
    }
    counter = 0;
    return true;
}

DueBeats SampleBeatCounters::Advance(uint32_t elapsedMs, uint32_t historyPeriodMs, uint32_t alarmPeriodMs)
{
    DueBeats due;
    due.refresh = Count(m_refresh, elapsedMs, kRefreshPeriodMs);
    due.history = Count(m_history, elapsedMs, std::max(historyPeriodMs, kMinimumLogPeriodMs));
    due.alarm = Count(m_alarm, elapsedMs, std::max(alarmPeriodMs, kMinimumLogPeriodMs));
    return due;
}
