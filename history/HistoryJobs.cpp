#include "history/HistoryJobs.h"

#include "history/HistoryDbAccess.h"
#include "history/HistoryJobConnection.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Gives the free top of the thread's malloc arena past the trim threshold back to the system:
// free() of a block of at least 64 KB merges the arena's small free blocks into its top and
// trims it, which malloc_trim does for no thread's arena. A job that freed only small blocks
// last (rows, texts) would leave them resident.
void TrimThreadArena()
{
    void* volatile block = std::malloc(128 * 1024);
    std::free(block);
}

}  // namespace

class CHistoryJobRegistry {
public:
    std::shared_ptr<CHistoryJob> Start(HistoryJobWork work)
    {
        auto job = std::make_shared<CHistoryJob>();
        {
            std::lock_guard lock(m_mutex);
            m_running.insert(job);
        }
        // Detached: the registry, never destroyed, is what waits for it.
        std::thread([this, job, work = std::move(work)]() mutable {
            {
                const HistoryJobConnection connection(job->CancelFlag());
                work(*job);
                work = nullptr;
            }
            TrimThreadArena();
            Finish(job);
        }).detach();
        return job;
    }

    void CancelAll()
    {
        std::unique_lock lock(m_mutex);
        for (const auto& job : m_running) {
            job->Cancel();
        }
        m_changed.wait(lock, [this] { return m_running.empty(); });
    }

    void WaitAll()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_running.empty(); });
    }

    bool WaitFor(CHistoryJob& job, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&job] { return job.m_done.load(); });
    }

private:
    void Finish(const std::shared_ptr<CHistoryJob>& job)
    {
        std::lock_guard lock(m_mutex);
        job->m_done = true;
        m_running.erase(job);
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::shared_ptr<CHistoryJob>> m_running;
};

namespace {

CHistoryJobRegistry& Registry()
{
    static auto* registry = new CHistoryJobRegistry;
    return *registry;
}

}  // namespace

bool CHistoryJob::WaitFor(std::chrono::milliseconds limit)
{
    return Registry().WaitFor(*this, limit);
}

std::shared_ptr<CHistoryJob> StartHistoryJob(HistoryJobWork work)
{
    return Registry().Start(std::move(work));
}

void CancelHistoryJobs()
{
    Registry().CancelAll();
}

void WaitForHistoryJobs()
{
    Registry().WaitAll();
}
