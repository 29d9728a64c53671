/*
 * Tests beat scheduling at two levels: SampleBeatCounters on its own, fed elapsed ticks with the
 * history and alarm periods, and CSampleClock driven by a FakeTimeSource whose time the test steps
 * by hand. The clock asks a watching predicate, then calls a handler with each Refresh, History or
 * Alarm beat. The periods come from g_ChartSettings, which the fixture sets in SetUp and restores
 * in TearDown. The last test runs the program's own timer on the steady clock.
 */
#include "FakeTimeSource.h"
#include "history/SampleClock.h"
#include "model/ChartSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

namespace {

using std::chrono::milliseconds;

TEST(SampleBeatCounters, BeatsFallDueAtTheirPeriods)
{
    SampleBeatCounters counters;
    for (int ms = 1; ms < 1000; ++ms) {
        // Advance takes elapsed ms plus the history and alarm periods. Refresh comes every 1000
        // ms, so 999 single ticks bring nothing and the 1000th brings refresh only, with history
        // not due until 2000.
        const DueBeats due = counters.Advance(1, 2000, 3000);
        ASSERT_FALSE(due.refresh || due.history || due.alarm) << ms;
    }
    const DueBeats due = counters.Advance(1, 2000, 3000);
    EXPECT_TRUE(due.refresh);
    EXPECT_FALSE(due.history);
}

TEST(SampleBeatCounters, ALoweredPeriodAlreadyPassedFallsDueAtTheNextTick)
{
    SampleBeatCounters counters;
    // The history count reaches 30000 under a 60000 period. Lowering the period to 10000 makes the
    // passed count due at once, and the count restarts there, so the next beat needs 10000 more
    // ticks.
    counters.Advance(30000, 60000, 60000);
    EXPECT_TRUE(counters.Advance(1, 10000, 60000).history);
    EXPECT_FALSE(counters.Advance(9999, 10000, 60000).history);
    EXPECT_TRUE(counters.Advance(1, 10000, 60000).history);
    // A raised period lets the running count go on to it.
    counters.Advance(5000, 10000, 60000);
    // 5000 + 5000 = 10000 falls short of the raised 20000; 10000 more reach it.
    EXPECT_FALSE(counters.Advance(5000, 20000, 60000).history);
    EXPECT_TRUE(counters.Advance(10000, 20000, 60000).history);
}

TEST(SampleBeatCounters, PeriodsBelowOneSecondCountAsOneSecond)
{
    SampleBeatCounters counters;
    // Periods of 0 and 500 both act as 1000: 999 ticks bring nothing, and the 1000th brings
    // history and alarm together.
    EXPECT_FALSE(counters.Advance(999, 0, 500).history);
    const DueBeats due = counters.Advance(1, 0, 500);
    EXPECT_TRUE(due.history);
    EXPECT_TRUE(due.alarm);
}

class SampleClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // History every 3 s and alarm every 5 s keep their beats apart from each other and from
        // most refresh beats; TearDown puts back 1000 and 3000.
        g_ChartSettings.channelRecordPeriodMs = 3000;
        g_ChartSettings.alarmRecordPeriodMs = 5000;
        ASSERT_TRUE(m_clock.Start([this] { return m_watching.load(); },
                                  [this](SampleBeat beat, std::stop_token) {
                                      std::lock_guard lock(m_mutex);
                                      // The handler is called alongside the test's thread, hence
                                      // the mutex around m_beats and the atomics it reads.
                                      m_beats.emplace_back(m_elapsedMs, beat);
                                  }));
    }
    void TearDown() override
    {
        m_clock.Stop();
        g_ChartSettings.channelRecordPeriodMs = 1000;
        g_ChartSettings.alarmRecordPeriodMs = 3000;
    }

    void RunSeconds(int seconds)
    {
        for (int s = 0; s < seconds; ++s) {
            // m_elapsedMs moves before the time does, so any beat this step releases is stamped
            // with the second it fell due.
            m_elapsedMs += 1000;
            m_time.Advance(milliseconds(1000));
        }
    }

    std::vector<std::pair<int, SampleBeat>> Beats()
    {
        std::lock_guard lock(m_mutex);
        return m_beats;
    }

    FakeTimeSource m_time;
    CSampleClock m_clock{m_time};
    std::atomic<bool> m_watching{true};
    std::atomic<int> m_elapsedMs{0};
    std::mutex m_mutex;
    std::vector<std::pair<int, SampleBeat>> m_beats;
};

TEST_F(SampleClockTest, DeliversTheThreeBeatsAtTheirPeriodsInOrder)
{
    RunSeconds(6);
    using B = SampleBeat;
    // Within one tick the order is refresh, then history, then alarm: history follows refresh at
    // 3000 and 6000, alarm at 5000.
    EXPECT_EQ(Beats(), (std::vector<std::pair<int, SampleBeat>>{{1000, B::Refresh},
                                                                {2000, B::Refresh},
                                                                {3000, B::Refresh},
                                                                {3000, B::History},
                                                                {4000, B::Refresh},
                                                                {5000, B::Refresh},
                                                                {5000, B::Alarm},
                                                                {6000, B::Refresh},
                                                                {6000, B::History}}));
}

TEST_F(SampleClockTest, BeatsWhileNotWatchingAreDroppedAndThePhaseKept)
{
    // For four unwatched seconds the beats are dropped, but the counters keep running, so the
    // alarm still falls at 5 s and history at 6 s.
    m_watching = false;
    RunSeconds(4);
    m_watching = true;
    m_time.Advance(milliseconds(999));
    EXPECT_TRUE(Beats().empty());
    // Bumped before the last millisecond, so the beats it releases read 5000.
    m_elapsedMs += 1000;
    m_time.Advance(milliseconds(1));
    RunSeconds(1);
    using B = SampleBeat;
    EXPECT_EQ(Beats(), (std::vector<std::pair<int, SampleBeat>>{
                           {5000, B::Refresh}, {5000, B::Alarm}, {6000, B::Refresh}, {6000, B::History}}));
}

TEST_F(SampleClockTest, APeriodChangeTakesEffectAtTheNextTick)
{
    RunSeconds(2);
    g_ChartSettings.channelRecordPeriodMs = 1000;
    const int sleeps = m_time.Sleeps();
    // WakeForNewPeriods interrupts the clock's sleep, and WaitForSleep waits until it sleeps again
    // with the new period. The next millisecond then finds the history count of 2000 past 1000 and
    // adds history alone to the two refresh beats.
    m_clock.WakeForNewPeriods();
    m_time.WaitForSleep(sleeps + 1);
    m_time.Advance(milliseconds(1));
    std::vector<std::pair<int, SampleBeat>> beats = Beats();
    ASSERT_EQ(beats.size(), 3u);
    EXPECT_EQ(beats.back().second, SampleBeat::History);
}

TEST_F(SampleClockTest, SleepsUntilTheNextBeatIsDue)
{
    m_watching = false;
    RunSeconds(5);
    m_watching = true;
    RunSeconds(5);
    // One sleep before each refresh beat, the history and alarm beats falling on them, each
    // until that beat: the next whole second, whatever the clock's start.
    EXPECT_EQ(m_time.Sleeps(), 11);
    // Each deadline is the next whole second after the sleep was asked; a sleep asked at 5000 ms
    // ends at 6000.
    for (const FakeTimeSource::Sleep& sleep : m_time.AskedSleeps()) {
        const auto asked = std::chrono::duration_cast<milliseconds>(sleep.askedAt.time_since_epoch());
        const auto deadline = std::chrono::duration_cast<milliseconds>(sleep.deadline.time_since_epoch());
        EXPECT_EQ(deadline.count(), (asked.count() / 1000 + 1) * 1000) << "asked at " << asked.count() << " ms";
    }
    EXPECT_EQ(Beats().size(), 5u + 2u + 1u);  // refresh at 6..10 s, history at 6 and 9 s, alarm at 10 s
}

TEST(SampleBeatCounters, ALateAdvanceDeliversOnceAndKeepsThePhase)
{
    SampleBeatCounters counters;
    counters.Advance(600, 60000, 60000);
    // After 600 ticks the refresh at 1000 is 400 away. Then 600 + 2900 = 3500 passes three refresh
    // points but yields one beat, and the next stays at 4000, 500 ticks on.
    EXPECT_EQ(counters.TicksToNextBeat(60000, 60000), 400u);
    // 2.5 periods late: one refresh beat, and the next one where the ticks put it.
    EXPECT_TRUE(counters.Advance(2900, 60000, 60000).refresh);
    EXPECT_EQ(counters.TicksToNextBeat(60000, 60000), 500u);
    // A lowered period that the count has passed is due at the next tick.
    EXPECT_EQ(counters.TicksToNextBeat(2000, 60000), 1u);
}

// With a wall phase the beats fall that far into each wall-clock second, whenever the clock
// started.
TEST(SampleClock, BeatsFallAtTheWallPhase)
{
    FakeTimeSource time;  // its wall clock starts on a whole second
    // A 300 ms wall phase puts the refresh beats 300 ms into each wall second. 25 steps of 100 ms
    // cover 2.5 s, so the beats land at 300, 1300 and 2300.
    CSampleClock clock(time, milliseconds(300));
    std::mutex mutex;
    std::vector<int64_t> beatsAtMs;
    ASSERT_TRUE(clock.Start([] { return true; }, [&](SampleBeat beat, std::stop_token) {
        if (beat == SampleBeat::Refresh) {
            std::lock_guard lock(mutex);
            // SampleTickTime is read inside the handler as the time of the beat being delivered;
            // the modulo keeps only its last 100 s.
            beatsAtMs.push_back(
                std::chrono::duration_cast<milliseconds>(SampleTickTime().time_since_epoch()).count() % 100000);
        }
    }));
    for (int step = 0; step < 25; ++step) {
        time.Advance(milliseconds(100));
    }
    clock.Stop();
    std::lock_guard lock(mutex);
    EXPECT_EQ(beatsAtMs, (std::vector<int64_t>{300, 1300, 2300}));
}

// A clock woken late (a loaded machine) stamps each beat with the time it fell due, so a
// wake-up more than half a second late keeps its beat's second: 0.5 s, not 1.1 s.
TEST(SampleClock, ABeatWokenLateKeepsTheTimeItFellDue)
{
    FakeTimeSource time;
    // Phase 500 ms, history each second and alarm every 5 s: in 2.5 s only refresh and history
    // fall, at 500, 1500 and 2500.
    CSampleClock clock(time, milliseconds(500));
    std::mutex mutex;
    std::vector<std::pair<SampleBeat, int64_t>> beatsAtMs;
    g_ChartSettings.channelRecordPeriodMs = 1000;
    g_ChartSettings.alarmRecordPeriodMs = 5000;
    ASSERT_TRUE(clock.Start([] { return true; }, [&](SampleBeat beat, std::stop_token) {
        std::lock_guard lock(mutex);
        beatsAtMs.emplace_back(
            beat, std::chrono::duration_cast<milliseconds>(SampleTickTime().time_since_epoch()).count() % 100000);
    }));
    for (int step = 0; step < 4; ++step) {
        time.Advance(milliseconds(100));
    }
    time.Advance(milliseconds(700));  // woken at 1.1 s for the beats due at 0.5 s
    // After the late wake, the following steps find the beats back on the 500 ms phase.
    for (int step = 0; step < 14; ++step) {
        time.Advance(milliseconds(100));
    }
    clock.Stop();
    // Only the alarm period needs restoring; 1000 is already the value the other tests expect for
    // channelRecordPeriodMs.
    g_ChartSettings.alarmRecordPeriodMs = 3000;
    std::lock_guard lock(mutex);
    using B = SampleBeat;
    EXPECT_EQ(beatsAtMs, (std::vector<std::pair<SampleBeat, int64_t>>{
                             {B::Refresh, 500}, {B::History, 500}, {B::Refresh, 1500}, {B::History, 1500},
                             {B::Refresh, 2500}, {B::History, 2500}}));
}

TEST(SampleClock, StopReleasesAHandlerThatWaitsForItsBeatToBeHandled)
{
    FakeTimeSource time;
    CSampleClock clock(time);
    std::promise<void> entered;
    // The handler waits on its stop_token with a predicate that is never true, so only the stop
    // request from Stop can end it.
    ASSERT_TRUE(clock.Start([] { return true; }, [&entered](SampleBeat, std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any neverHandled;
        std::unique_lock lock(mutex);
        entered.set_value();
        neverHandled.wait(lock, stop, [] { return false; });
    }));
    // A second Start while the clock runs is refused.
    EXPECT_FALSE(clock.Start([] { return true; }, {}));
    // The handler never returns, so the time is stepped without waiting for the beat to be
    // handled.
    time.AdvanceWithoutWaiting(milliseconds(1000));
    entered.get_future().wait();
    clock.Stop();
    EXPECT_FALSE(clock.IsRunning());
}

TEST(SampleClock, TheProgramClockRunsOnTheSteadyClock)
{
    std::promise<void> refreshed;
    std::atomic<int> refreshes{0};
    ASSERT_TRUE(StartSampleTimer([] { return true; }, [&](SampleBeat beat, std::stop_token) {
        // Only the first refresh sets the promise, since a second set_value would throw.
        if (beat == SampleBeat::Refresh && refreshes++ == 0) {
            refreshed.set_value();
        }
    }));
    EXPECT_EQ(refreshed.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    StopSampleTimer();
}

}  // namespace
