#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// Work of the history dialogs and maintenance (queries, zooms, pans, exports, counts) run off
// the window's thread. Each job runs on a thread of its own with a read connection of its own
// to the database, so no job waits behind another, and every statement it runs there (through
// WithHistoryDb) ends within moments of a cancel. A job thread and its connection serve the
// next job once one ends, and end after a while idle. Closing the database cancels every job
// and waits for them and their threads, so no thread touches the file after it closed.
class CHistoryJob {
public:
    // Asks the job to end: its statements fail soon and its work should return.
    void Cancel() { m_cancelled = true; }
    bool IsCancelled() const { return m_cancelled; }
    const std::atomic<bool>& CancelFlag() const { return m_cancelled; }
    bool IsDone() const { return m_done; }
    // Waits up to `limit` for the job's work to have returned; true once it has.
    bool WaitFor(std::chrono::milliseconds limit);

private:
    friend class CHistoryJobRegistry;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_done{false};
};

using HistoryJobWork = std::function<void(const CHistoryJob& job)>;

// Starts `work` as a job; the handle cancels and waits for it.
std::shared_ptr<CHistoryJob> StartHistoryJob(HistoryJobWork work);
// Cancels every running job and waits until all have ended, and every job thread with them.
void CancelHistoryJobs();
// Waits until every job has ended, without cancelling (tests).
void WaitForHistoryJobs();
