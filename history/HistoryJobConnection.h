#pragma once
#include <atomic>

// While it lives, the reads of WithHistoryDb on this thread end soon once `cancel` is set
// (also while they wait for a locked file). The history jobs run their work inside one.
class HistoryJobConnection {
public:
    explicit HistoryJobConnection(const std::atomic<bool>& cancel);
    ~HistoryJobConnection();
    HistoryJobConnection(const HistoryJobConnection&) = delete;
    HistoryJobConnection& operator=(const HistoryJobConnection&) = delete;
};

// The cancel flag of the job running on this thread, or null outside a job.
const std::atomic<bool>* JobCancelFlag();
