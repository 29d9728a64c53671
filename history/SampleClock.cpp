/*
 * Runs the sampling clock's thread. It sleeps until the counters say a beat is due, or until a
 * period change or a stop cuts the sleep short. It then counts the elapsed milliseconds and hands
 * each due beat to the handler while the target is watching. Before each handler call, the
 * wall-clock time at which that beat fell due is stored in a thread-local, which SampleTickTime
 * returns. The program's single clock runs on the steady time source with a half-second wall
 * phase.
 */
#include "history/SampleClock.h"

#include "model/ChartSettings.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <system_error>

namespace {

constexpr auto kTick = std::chrono::milliseconds(1);

// Set only on a clock thread, just before a handler runs, and left set after it returns.
thread_local std::optional<std::chrono::system_clock::time_point> t_tickTime;

uint32_t PeriodMs(const std::atomic<int>& setting)
{
    // Negative settings read as 0, which the counters raise to their minimum period.
    return static_cast<uint32_t>(std::max(setting.load(), 0));
}

}  // namespace

bool CSampleClock::Start(WatchingFlag watching, BeatHandler onBeat)
{
    if (IsRunning()) {
        return false;
    }
    m_watching = std::move(watching);
    m_onBeat = std::move(onBeat);
    m_thread = std::jthread([this](std::stop_token stop) { Run(stop); });
    return true;
}

void CSampleClock::Stop()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void CSampleClock::WakeForNewPeriods()
{
    std::lock_guard lock(m_wakeMutex);
    // Stops the source stored by the sleep in progress, so that sleep ends and the loop reads the
    // new periods.
    m_wake.request_stop();
}

void CSampleClock::SleepUntilNextBeat(ISampleTimeSource::TimePoint counted, const std::stop_token& stop)
{
    std::stop_source wake;
    {
        // Set before the periods are read, so a change after the reading cuts the sleep short.
        std::lock_guard lock(m_wakeMutex);
        m_wake = wake;
    }
    // A stop of the thread ends this sleep through the same source.
    const std::stop_callback onStop(stop, [&wake] { wake.request_stop(); });
    const uint32_t ticks = m_counters.TicksToNextBeat(PeriodMs(g_ChartSettings.channelRecordPeriodMs),
                                                      PeriodMs(g_ChartSettings.alarmRecordPeriodMs));
    m_timeSource.WaitUntil(counted + std::chrono::milliseconds(ticks), wake.get_token());
}

void CSampleClock::Run(std::stop_token stop)
{
    auto counted = m_timeSource.Now();
    if (m_wallPhase) {
        const auto intoSecond = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    m_timeSource.WallNow().time_since_epoch()) % std::chrono::seconds(1);
        // With a phase of 500 ms and the wall clock 200 ms into a second, start is (200 + 1000 -
        // 500) % 1000 = 700. The first refresh beat is then 300 ticks away, at 500 ms into a
        // second.
        const auto start = (intoSecond + std::chrono::seconds(1) - *m_wallPhase) % std::chrono::seconds(1);
        m_counters.StartAt(static_cast<uint32_t>(start.count()));
    }
    while (!stop.stop_requested()) {
        SleepUntilNextBeat(counted, stop);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(m_timeSource.Now() - counted);
        // Under a whole tick, counted stays put, so the short span is counted at the next wake.
        if (stop.stop_requested() || elapsed < kTick) {
            continue;
        }
        // The duration_cast truncates, so counted moves by whole milliseconds only and any
        // fraction carries over to the next wake.
        counted += elapsed;
        const auto wokeAt = m_timeSource.WallNow();
        // A late wake-up (a beat handler that took long) delivers each beat at most once.
        const auto elapsedMs = static_cast<uint32_t>(
            std::min<int64_t>(elapsed.count(), std::numeric_limits<uint32_t>::max()));
        const DueBeats due = m_counters.Advance(elapsedMs, PeriodMs(g_ChartSettings.channelRecordPeriodMs),
                                                PeriodMs(g_ChartSettings.alarmRecordPeriodMs));
        Deliver(due.refresh, SampleBeat::Refresh, wokeAt, stop);
        Deliver(due.history, SampleBeat::History, wokeAt, stop);
        Deliver(due.alarm, SampleBeat::Alarm, wokeAt, stop);
    }
}

void CSampleClock::Deliver(bool due, SampleBeat beat, std::chrono::system_clock::time_point wokeAt,
                           const std::stop_token& stop)
{
    if (due && !stop.stop_requested() && m_watching && m_watching() && m_onBeat) {
        // Backs off the ticks counted since the beat fell due: a wake 30 ms after the beat stamps
        // it 30 ms before wokeAt.
        t_tickTime = wokeAt - std::chrono::milliseconds(m_counters.TicksSinceDue(beat));
        m_onBeat(beat, stop);
    }
}

namespace {

CSampleClock& ProgramClock()
{
    static CSteadyTimeSource steady;
    // Half a second from the edges of the wall-clock second: a beat stamped with the time it fell
    // due keeps its second however late the clock wakes, and a clock that drifts by less than
    // half a second too.
    static CSampleClock clock(steady, std::chrono::milliseconds(500));
    return clock;
}

}  // namespace

bool StartSampleTimer(CSampleClock::WatchingFlag watching, CSampleClock::BeatHandler onBeat)
{
    try {
        return ProgramClock().Start(std::move(watching), std::move(onBeat));
    } catch (const std::system_error& e) {
        std::printf("timeSetEvent failed: %d\n", e.code().value());
        std::fflush(stdout);
        return false;
    }
}

void StopSampleTimer()
{
    ProgramClock().Stop();
}

void NotifySamplePeriodsChanged()
{
    ProgramClock().WakeForNewPeriods();
}

std::chrono::system_clock::time_point SampleTickTime()
{
    // Off a clock thread, or before its first handler, nothing is stored and the current time is
    // returned.
    return t_tickTime.value_or(std::chrono::system_clock::now());
}
