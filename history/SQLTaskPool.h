#pragma once
#include "history/BeatStamp.h"
#include "history/HistoryInserts.h"
#include "history/HistoryTasks.h"
#include "history/HistoryWriter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <thread>

// The logging queue and its one worker thread, which runs the queued tasks in arrival order
// and commits the snapshots that arrive together as one group (CHistoryWriter). Beside it a
// thread adds the query indexes; rows go on reaching the file meanwhile. The worker sleeps
// while the queue is empty and reports to no window.
class CSQLTaskPool {
public:
    // Told on the worker's thread, once, when rows stop reaching the file (why, in the
    // engine's words, and whether the rows wait in memory or were refused); told again only
    // after rows were written in between.
    using WriteFailureHandler = std::function<void(const std::string& reason, bool rowsKept)>;

    // With the interrupt's wait and the last fold, a stop takes at most about 3 s.
    static constexpr std::chrono::milliseconds kStopTimeout{1800};

    // Stops a running worker and starts a new one with the writer's connection, and the
    // index build beside it.
    void Start();
    // Lets the worker write the snapshots already queued, for at most `drainFor`; then
    // interrupts the worker's own statements (statements of other threads on the shared
    // connection go on) and waits for it up to a second. A running index build is
    // interrupted at once. The snapshots still queued get one short try with the rows that
    // wait; the recent rows are folded into the database before the writer closes, and rows
    // that could not be written go into a file of their own (CHistoryWriter::Close). Never
    // kills the worker.
    void Stop(std::chrono::milliseconds drainFor = kStopTimeout);
    bool IsRunning() const;
    size_t QueuedTaskCount() const;

    CHistoryWriter& Writer() { return m_writer; }
    // Moves the rows committed so far into the database's tables (also those a stopped
    // writer left); a reader calls it first. False, with a Chinese text in `why`, when rows
    // stay out.
    bool FoldRecentRows(std::string* why = nullptr);
    // Runs `work` with the writer's files closed (a reset or an import replaces the
    // database), then opens them again; with `dropRecent` the rows not folded go with the
    // file, else they are folded first (false, with why in `error`, when they cannot be).
    bool WithFilesClosed(const std::function<bool()>& work, bool dropRecent, std::string* error = nullptr);
    // Commits the rows as one group through the writer, the one writer of every row, and
    // folds them in (LogRows).
    bool LogRows(std::span<const HistorySample> history, std::span<const AlarmEntry> alarms);
    // Deletes every row of "history" or "alarm", folded or not, and restarts its row numbers.
    bool ClearTable(const std::string& table, std::string* error = nullptr);

    // Appends a task; it runs once the worker reaches it. A task that adds no rows runs after
    // the index build and with the rows before it in the database's tables.
    bool Enqueue(std::unique_ptr<CHistoryTask> task);
    // The answers to the history and alarm beats: the snapshot of every online device, under
    // the beat's second, is taken now and queued. Nothing while logging is off or for a second
    // that has a beat already.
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
    // The project's snapshot for the beat, under the stream's lock; none when the beat's second has one already.
    std::optional<std::vector<HistorySample>> StampedSnapshot(CBeatStamp& stamp,
                                                              std::chrono::system_clock::time_point beatTime);
    // Runs the snapshots left in the queue (their rows join those waiting) and drops the rest.
    void GatherQueuedRows();
    void ReportFailure(const std::string& reason, bool rowsKept);
    void CommitGroup();
    bool QueueIsEmpty() const;

    mutable std::mutex m_queueLock;
    std::condition_variable_any m_queueChanged;
    std::deque<std::unique_ptr<CHistoryTask>> m_tasks;
    std::jthread m_worker;
    std::future<void> m_workerEnded;
    // Held while the writer opens or closes, and while a fold outside logging uses it: one
    // writer of the file of recent rows at any time.
    // (A reset's reopen folds inside a step that holds it.)
    std::recursive_mutex m_writerUse;
    std::atomic<bool> m_workerRunning{false};  // from Start until Stop
    CHistoryWriter m_writer;
    std::jthread m_indexBuild;
    std::shared_future<void> m_indexesBuilt;

    std::mutex m_stampLock;
    CBeatStamp m_historyStamp;
    CBeatStamp m_alarmStamp;

    std::mutex m_failureLock;
    WriteFailureHandler m_onWriteFailure;
    bool m_failureTold = false;
};

// The pool of the process, made on first use and never destroyed.
CSQLTaskPool& GetSQLTaskPool();
