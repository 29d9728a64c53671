#pragma once
#include "history/SampleTimeSource.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

// A time source that moves only when the test advances it. Advance returns once the clock
// thread has handled everything up to the new time and waits again.
class FakeTimeSource final : public ISampleTimeSource {
public:
    TimePoint Now() override;
    // Moves with Now(), from 2023-11-14 22:13:20 UTC.
    std::chrono::system_clock::time_point WallNow() override;
    void WaitUntil(TimePoint deadline, std::stop_token stop) override;

    void Advance(std::chrono::milliseconds step);
    // Moves time on once the clock waits, without waiting for it to handle the new time.
    void AdvanceWithoutWaiting(std::chrono::milliseconds step);
    // How often the clock went to sleep, and a wait for its `count`th sleep.
    int Sleeps();
    void WaitForSleep(int count);

    // Every sleep the clock asked for: the time it asked at and the deadline it gave.
    struct Sleep {
        TimePoint askedAt;
        TimePoint deadline;
    };
    std::vector<Sleep> AskedSleeps();

private:
    void WaitForIdle(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    TimePoint m_now{};
    std::optional<TimePoint> m_waitingFor;
    int m_sleeps = 0;
    std::vector<Sleep> m_asked;
};
