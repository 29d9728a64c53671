/*
 * Gives a clock thread a time that moves only when the test moves it. One mutex guards all state,
 * and one condition variable wakes either side on every change: WaitUntil records each sleep and
 * blocks until Now reaches its deadline, while Advance and WaitForSleep block until that thread
 * sleeps.
 */
#include "FakeTimeSource.h"

ISampleTimeSource::TimePoint FakeTimeSource::Now()
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

std::chrono::system_clock::time_point FakeTimeSource::WallNow()
{
    return std::chrono::system_clock::from_time_t(1700000000) +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(Now().time_since_epoch());
}

void FakeTimeSource::WaitUntil(TimePoint deadline, std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    m_waitingFor = deadline;
    ++m_sleeps;
    m_asked.push_back({m_now, deadline});
    m_changed.notify_all();
    // Returns when Now reaches the deadline or a stop is requested; the notify above first wakes a
    // test that waits for this sleep.
    m_changed.wait(lock, stop, [&] { return m_now >= deadline; });
    m_waitingFor.reset();
}

void FakeTimeSource::WaitForIdle(std::unique_lock<std::mutex>& lock)
{
    // Idle means asleep on a deadline still ahead. At now 1000 ms, a sleeper on 1000 is about to
    // wake and does not count, but one on 1500 does.
    m_changed.wait(lock, [&] { return m_waitingFor && *m_waitingFor > m_now; });
}

void FakeTimeSource::Advance(std::chrono::milliseconds step)
{
    std::unique_lock lock(m_mutex);
    WaitForIdle(lock);
    m_now += step;
    m_changed.notify_all();
    // Returns only once the woken thread has slept again on a later deadline, so a thread that
    // never sleeps again keeps Advance blocked.
    WaitForIdle(lock);
}

void FakeTimeSource::AdvanceWithoutWaiting(std::chrono::milliseconds step)
{
    std::unique_lock lock(m_mutex);
    WaitForIdle(lock);
    m_now += step;
    m_changed.notify_all();
}

int FakeTimeSource::Sleeps()
{
    std::lock_guard lock(m_mutex);
    return m_sleeps;
}

void FakeTimeSource::WaitForSleep(int count)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_sleeps >= count && m_waitingFor; });
}

std::vector<FakeTimeSource::Sleep> FakeTimeSource::AskedSleeps()
{
    std::lock_guard lock(m_mutex);
    return m_asked;
}
