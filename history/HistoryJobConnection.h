#pragma once
#include "history/FileIdentity.h"
#include "history/SqliteDb.h"

#include <atomic>
#include <string>

// A history job thread's read connection to the database, kept from one job to the next so
// that a read finds the pages the last one read. While it lives, JobConnection() on its thread
// returns it; it closes with its thread. Between jobs it holds no read transaction (the
// database's write-ahead log is never pinned by an idle thread) and no temporary tables; its
// page cache is bounded by kJobReadCacheKiB.
class HistoryJobConnection {
public:
    static constexpr int kJobReadCacheKiB = 2048;
    // What the copies of the owner's rows may leave in the connection's memory; a read that
    // leaves more closes it.
    static constexpr long long kKeptTempBytes = 1LL << 20;

    HistoryJobConnection();
    ~HistoryJobConnection();
    HistoryJobConnection(const HistoryJobConnection&) = delete;
    HistoryJobConnection& operator=(const HistoryJobConnection&) = delete;

    // The reads of the job now running on this thread end soon once `cancel` is set (also
    // while they wait for a locked file), until EndJob.
    void StartJob(const std::atomic<bool>& cancel);
    void EndJob();
    const std::atomic<bool>* CancelFlag() const { return m_cancel; }

    // The connection open for reading on the file that `path` names now: the one kept when it
    // is that file still, else a new one (a file replaced by an import or a restore is never
    // read through a connection to the one it replaced). Raises the engine's error.
    CSqliteDb& ForRead(const std::string& path);
    // After a read that ended its transaction: the copies it made are dropped, and the
    // connection closed when they left more than kKeptTempBytes behind.
    void AfterRead();
    // After a read that failed: closed, so nothing it left is kept.
    void Discard();

private:
    CSqliteDb m_db;
    std::string m_path;
    FileIdentity m_file;
    const std::atomic<bool>* m_cancel = nullptr;
};

// The connection of the job thread this runs on, or null outside a job thread.
HistoryJobConnection* JobConnection();
// The cancel flag of the job running on this thread, or null outside a job.
const std::atomic<bool>* JobCancelFlag();
