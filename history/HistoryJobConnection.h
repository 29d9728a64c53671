#pragma once
#include <atomic>

class CSqliteDb;

// While it lives, WithHistoryDb on this thread runs on a connection of the thread's own,
// opened on first use and closed with this object, whose statements end soon once `cancel`
// is set. The history jobs run their work inside one.
class HistoryJobConnection {
public:
    explicit HistoryJobConnection(const std::atomic<bool>& cancel);
    ~HistoryJobConnection();
    HistoryJobConnection(const HistoryJobConnection&) = delete;
    HistoryJobConnection& operator=(const HistoryJobConnection&) = delete;
};

// The connection of the job running on this thread (opened now if need be), or `shared`
// outside a job. The engine's errors of the open raise CSqliteException.
CSqliteDb& JobConnectionOr(CSqliteDb& shared);
// The cancel flag of the job running on this thread, or null outside a job.
const std::atomic<bool>* JobCancelFlag();
