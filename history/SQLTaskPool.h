#pragma once
#include "history/BeatStamp.h"
#include "history/HistoryInserts.h"
#include "history/HistoryTasks.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

// The logging queue and its one worker thread, which runs the queued tasks in arrival order.
// The worker sleeps while the queue is empty and reports to no window.
class CSQLTaskPool {
public:
    // Told on the worker's thread, once, when rows stop reaching the file (why, in the
    // engine's words); told again only after rows were written in between.
    using WriteFailureHandler = std::function<void(const std::string& reason)>;

    static constexpr std::chrono::milliseconds kStopTimeout{10000};

    // Stops a running worker and starts a new one, whose first task adds the query indexes
    // to the database.
    void Start();
    // Lets the worker write the snapshots already queued, for at most `drainFor`; then drops
    // what is left (told to the failure handler with their number), interrupts the worker's
    // own statement (statements of other threads on the shared connection go on) and waits
    // for it as long again. A running index build is interrupted at once. Never kills the worker.
    void Stop(std::chrono::milliseconds drainFor = kStopTimeout);
    bool IsRunning() const;

    // Appends a task; it runs once the worker reaches it.
    bool Enqueue(std::unique_ptr<CHistoryTask> task);
    // The answers to the history and alarm beats: the snapshot of every online device, with
    // the time of the beat, is taken now and queued. Nothing while logging is off.
    bool QueueAddHisChannelTask(std::chrono::system_clock::time_point beatTime = std::chrono::system_clock::now());
    bool QueueAddHisAlarmTask(std::chrono::system_clock::time_point beatTime = std::chrono::system_clock::now());

    void SetWriteFailureHandler(WriteFailureHandler handler);
    // Called by the snapshot tasks with what their write achieved.
    void NoteSnapshotWritten(const RowsWritten& rows);

    // Tasks are queued only while this is set; the main frame sets it with monitoring.
    std::atomic<bool> m_bLogging{false};

private:
    void WorkerLoop(std::stop_token stop, std::promise<void> ended);
    std::unique_ptr<CHistoryTask> WaitForTask(std::stop_token& stop);
    int64_t StampBeat(CBeatStamp& stamp, std::chrono::system_clock::time_point beatTime, int periodMs);
    size_t DropQueuedTasks();
    void ReportFailure(const std::string& reason);

    mutable std::mutex m_queueLock;
    std::condition_variable_any m_queueChanged;
    std::deque<std::unique_ptr<CHistoryTask>> m_tasks;
    std::jthread m_worker;
    std::future<void> m_workerEnded;

    std::mutex m_stampLock;
    CBeatStamp m_historyStamp;
    CBeatStamp m_alarmStamp;

    std::mutex m_failureLock;
    WriteFailureHandler m_onWriteFailure;
    bool m_failureTold = false;
};

// The pool of the process, made on first use and never destroyed.
CSQLTaskPool& GetSQLTaskPool();
