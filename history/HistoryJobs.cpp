#include "history/HistoryJobs.h"

#include "history/HistoryDbAccess.h"
#include "history/HistoryJobConnection.h"
#include "platform/MallocMemory.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

// Runs each job on a thread of its own: an idle job thread when there is one, else a new one.
// A job thread keeps its read connection (HistoryJobConnection) from one job to the next and
// ends, closing it, once idle for kIdleEnd or when every job is cancelled.
class CHistoryJobRegistry {
public:
    static constexpr auto kIdleEnd = std::chrono::seconds(10);

    std::shared_ptr<CHistoryJob> Start(HistoryJobWork work)
    {
        auto job = std::make_shared<CHistoryJob>();
        std::lock_guard lock(m_mutex);
        m_running.insert(job);
        m_waiting.push_back({job, std::move(work)});
        if (m_idle < m_waiting.size()) {
            ++m_threads;
            // Detached: the registry, never destroyed, is what waits for it.
            std::thread([this] { RunJobs(); }).detach();
        } else {
            m_changed.notify_all();
        }
        return job;
    }

    // Cancels every job and waits until each has ended and every job thread with it.
    void CancelAll()
    {
        std::unique_lock lock(m_mutex);
        for (const auto& job : m_running) {
            job->Cancel();
        }
        ++m_ending;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_running.empty() && m_threads == 0; });
        --m_ending;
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
    struct Waiting {
        std::shared_ptr<CHistoryJob> job;
        HistoryJobWork work;
    };

    void RunJobs()
    {
        {
            HistoryJobConnection connection;
            while (std::optional<Waiting> next = NextJob()) {
                connection.StartJob(next->job->CancelFlag());
                next->work(*next->job);
                next->work = nullptr;
                connection.EndJob();
                TrimThisThreadsArena();  // what the job freed would stay resident while it idles
                Finish(next->job);
            }
        }
        std::lock_guard lock(m_mutex);
        --m_threads;
        m_changed.notify_all();
    }

    // The next job for this thread; none once it idled kIdleEnd or every job is cancelled.
    std::optional<Waiting> NextJob()
    {
        std::unique_lock lock(m_mutex);
        ++m_idle;
        m_changed.wait_for(lock, kIdleEnd, [this] { return !m_waiting.empty() || m_ending > 0; });
        --m_idle;
        if (m_waiting.empty()) {
            return std::nullopt;
        }
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        return next;
    }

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
    std::deque<Waiting> m_waiting;
    size_t m_idle = 0;     // threads waiting for a job
    size_t m_threads = 0;  // job threads alive
    int m_ending = 0;      // CancelAll calls waiting for the threads to end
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
