#pragma once
#include "history/HistoryTasks.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

// The logging queue and its one worker thread, which runs the queued tasks in arrival order.
// The worker sleeps while the queue is empty and reports to no window.
class CSQLTaskPool {
public:
    // Stops a running worker (its queued tasks are dropped) and starts a new one, whose
    // first task adds the query indexes to the database.
    void Start();
    // Drops the queued tasks and stops the worker: a running task completes, unless it takes
    // longer than a moment, when the worker's own statement is interrupted (statements that
    // other threads run on the shared connection go on). Waits for the worker at most 10 s;
    // never kills it.
    void Stop();
    bool IsRunning() const;

    // Appends a task; it runs once the worker reaches it.
    bool Enqueue(std::unique_ptr<CHistoryTask> task);
    // The answers to the history and alarm beats.
    bool QueueAddHisChannelTask();
    bool QueueAddHisAlarmTask();

    // Tasks write only while this is set; the main frame sets it with monitoring.
    std::atomic<bool> m_bLogging{false};

private:
    void WorkerLoop(std::stop_token stop, std::promise<void> ended);
    std::unique_ptr<CHistoryTask> WaitForTask(std::stop_token& stop);

    mutable std::mutex m_queueLock;
    std::condition_variable_any m_queueChanged;
    std::deque<std::unique_ptr<CHistoryTask>> m_tasks;
    std::jthread m_worker;
    std::future<void> m_workerEnded;
};

// The pool of the process, made on first use and never destroyed.
CSQLTaskPool& GetSQLTaskPool();
