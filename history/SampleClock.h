#pragma once
#include "history/SampleBeats.h"
#include "history/SampleTimeSource.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

// The time base of monitoring: a thread that counts 1 ms ticks and turns them into the
// refresh beat (every 1000 ms), the history beat and the alarm beat (the periods of
// g_ChartSettings). It sleeps until the next beat is due, or until it is told that the
// periods changed; the ticks in between are counted on waking. A beat that falls while the
// target is not watching is dropped, not delayed; the counts never restart while the clock runs.
class CSampleClock {
public:
    using WatchingFlag = std::function<bool()>;
    // Handles one beat on the clock's thread; may block until the beat is handled, and should
    // return early once `stop` is requested.
    using BeatHandler = std::function<void(SampleBeat, std::stop_token stop)>;

    // With a `wallPhase`, beats of whole-second periods fall that far into a wall-clock second
    // (so a beat's second is never in doubt); without one, a period after the start.
    explicit CSampleClock(ISampleTimeSource& timeSource,
                          std::optional<std::chrono::milliseconds> wallPhase = std::nullopt)
        : m_timeSource(timeSource), m_wallPhase(wallPhase)
    {
    }
    ~CSampleClock() { Stop(); }
    CSampleClock(const CSampleClock&) = delete;
    CSampleClock& operator=(const CSampleClock&) = delete;

    // False when the clock already runs or its thread cannot start.
    bool Start(WatchingFlag watching, BeatHandler onBeat);
    // Ends the thread (a blocked beat handler is told to stop) and waits for it.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }
    // The history or alarm period of g_ChartSettings changed: the clock takes it at the next tick.
    void WakeForNewPeriods();

private:
    void Run(std::stop_token stop);
    // Sleeps until the next beat is due, the periods change or `stop` is requested.
    void SleepUntilNextBeat(ISampleTimeSource::TimePoint counted, const std::stop_token& stop);
    // `wokeAt`: the wall-clock time the clock woke for the tick, before any beat was handled.
    void Deliver(bool due, SampleBeat beat, std::chrono::system_clock::time_point wokeAt, const std::stop_token& stop);

    ISampleTimeSource& m_timeSource;
    std::optional<std::chrono::milliseconds> m_wallPhase;
    SampleBeatCounters m_counters;
    WatchingFlag m_watching;
    BeatHandler m_onBeat;
    std::mutex m_wakeMutex;
    std::stop_source m_wake;  // of the sleep in progress
    std::jthread m_thread;
};

// The program's clock on the steady clock: started once by the main view, stopped when the
// main window closes. A clock that cannot start writes "timeSetEvent failed: %d" to the
// standard output and returns false.
bool StartSampleTimer(CSampleClock::WatchingFlag watching, CSampleClock::BeatHandler onBeat);
void StopSampleTimer();
// To be called after the history or alarm period of g_ChartSettings was changed.
void NotifySamplePeriodsChanged();

// On a clock's thread inside a beat handler: the wall-clock time at which the beat fell due,
// however late the clock woke for it or an earlier beat's handler returned (a late wake-up
// keeps the beat's second). Elsewhere: the current time.
std::chrono::system_clock::time_point SampleTickTime();
