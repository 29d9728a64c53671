#include "history/SQLTaskPool.h"

#include "history/HistoryDbAccess.h"

#include <chrono>
#include <cstdio>

namespace {

// A task that has not ended by then is waiting for the database: its statement is interrupted.
constexpr auto kGraceBeforeInterrupt = std::chrono::milliseconds(300);
constexpr auto kStopTimeout = std::chrono::milliseconds(10000);

}  // namespace

CSQLTaskPool& GetSQLTaskPool()
{
    static CSQLTaskPool* const pool = new CSQLTaskPool;
    return *pool;
}

void CSQLTaskPool::Start()
{
    Stop();
    Enqueue(std::make_unique<CCreateHistoryIndexesTask>());
    std::promise<void> ended;
    m_workerEnded = ended.get_future();
    m_worker = std::jthread(
        [this](std::stop_token stop, std::promise<void> done) { WorkerLoop(stop, std::move(done)); },
        std::move(ended));
}

void CSQLTaskPool::Stop()
{
    std::deque<std::unique_ptr<CHistoryTask>> dropped;
    {
        std::lock_guard lock(m_queueLock);
        dropped.swap(m_tasks);
        m_worker.request_stop();
    }
    dropped.clear();
    if (!m_worker.joinable()) {
        return;
    }
    if (m_workerEnded.wait_for(kGraceBeforeInterrupt) != std::future_status::ready) {
        InterruptHistoryDb(m_worker.get_id());
        if (m_workerEnded.wait_for(kStopTimeout - kGraceBeforeInterrupt) != std::future_status::ready) {
            // It ends by itself once its statement returns; the pool outlives it.
            std::fprintf(stderr, "logging worker did not stop within %lld ms\n",
                         static_cast<long long>(kStopTimeout.count()));
            m_worker.detach();
        }
        ResumeHistoryDb();
    }
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

bool CSQLTaskPool::IsRunning() const
{
    return m_worker.joinable();
}

bool CSQLTaskPool::Enqueue(std::unique_ptr<CHistoryTask> task)
{
    if (!task) {
        return false;
    }
    {
        std::lock_guard lock(m_queueLock);
        m_tasks.push_back(std::move(task));
    }
    m_queueChanged.notify_one();
    return true;
}

bool CSQLTaskPool::QueueAddHisChannelTask()
{
    return Enqueue(std::make_unique<CAddHisChannelTask>());
}

bool CSQLTaskPool::QueueAddHisAlarmTask()
{
    return Enqueue(std::make_unique<CAddHisAlarmTask>());
}

std::unique_ptr<CHistoryTask> CSQLTaskPool::WaitForTask(std::stop_token& stop)
{
    std::unique_lock lock(m_queueLock);
    m_queueChanged.wait(lock, stop, [this] { return !m_tasks.empty(); });
    if (stop.stop_requested()) {
        return nullptr;
    }
    std::unique_ptr<CHistoryTask> task = std::move(m_tasks.front());
    m_tasks.pop_front();
    return task;
}

void CSQLTaskPool::WorkerLoop(std::stop_token stop, std::promise<void> ended)
{
    while (std::unique_ptr<CHistoryTask> task = WaitForTask(stop)) {
        task->Run();
    }
    ended.set_value();
}
