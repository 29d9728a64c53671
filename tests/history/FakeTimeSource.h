#pragma once
#include "history/SampleTimeSource.h"

#include <condition_variable>
#include <mutex>
#include <optional>

// A time source that moves only when the test advances it. Advance returns once the clock
// thread has handled everything up to the new time and waits again.
class FakeTimeSource final : public ISampleTimeSource {
public:
    TimePoint Now() override;
    void WaitUntil(TimePoint deadline, std::stop_token stop) override;

    void Advance(std::chrono::milliseconds step);
    // Moves time on once the clock waits, without waiting for it to handle the new time.
    void AdvanceWithoutWaiting(std::chrono::milliseconds step);

private:
    void WaitForIdle(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    TimePoint m_now{};
    std::optional<TimePoint> m_waitingFor;
};
