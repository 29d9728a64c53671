/*
 * A steady-clock time source whose WaitUntil waits on a condition variable that is never notified,
 * so only the deadline or a stop request ends the wait.
 */
#include "history/SampleTimeSource.h"

#include <condition_variable>
#include <mutex>

ISampleTimeSource::TimePoint CSteadyTimeSource::Now()
{
    return std::chrono::steady_clock::now();
}

void CSteadyTimeSource::WaitUntil(TimePoint deadline, std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_until(lock, stop, deadline, [] { return false; });
}
