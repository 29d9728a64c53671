#pragma once
#include "history/HistoryInserts.h"
#include "history/HistorySample.h"
#include "history/SqliteDb.h"

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

// The logging worker's connection to the database: it gathers the rows of the snapshots
// that arrive together, commits them as one group into the file of recent rows
// (RecentRows.h) with statements prepared once, and folds that file into the database every
// kFoldInterval, when asked and when it closes.
class CHistoryWriter {
public:
    static constexpr std::chrono::seconds kFoldInterval{600};

    CHistoryWriter();
    ~CHistoryWriter();
    CHistoryWriter(const CHistoryWriter&) = delete;
    CHistoryWriter& operator=(const CHistoryWriter&) = delete;

    // Opens the database file (which must exist) and its file of recent rows; false, with the
    // engine's words in `error`, when that fails: the groups are then refused.
    bool Open(std::string* error = nullptr);
    // Folds what is left (briefly waiting for a locked database; a file that cannot take the
    // rows keeps them for the next open) and closes.
    void Close();
    bool IsOpen() const;

    void AddHistory(std::span<const HistorySample> samples);
    void AddAlarms(std::span<const AlarmEntry> entries);
    // Rows gathered, or refusals (of a fold too) not yet told.
    bool HasGroup() const;
    // Writes the gathered rows in one transaction, each row on its own: a row the engine
    // refuses (a constraint) or without a time is left out. When the transaction fails as a
    // whole, every row counts as refused.
    RowsWritten CommitGroup();

    // Moves the recent rows into the database; false when the database is busy (an index
    // build, another program) or cannot take them: they stay for a later fold.
    bool Fold();
    // Folds when kFoldInterval passed since the last fold.
    void FoldWhenDue();

    // Makes the statements that `thread` runs on the writer's connection fail soon.
    void InterruptThread(std::thread::id thread) { m_db.InterruptThread(thread); }
    void ClearInterrupt() { m_db.ClearInterrupt(); }

private:
    struct Statements;

    bool OpenConnection(std::string* error = nullptr);
    void ReopenAfter(const std::exception& failure);

    mutable std::mutex m_lock;
    CSqliteDb m_db;
    std::unique_ptr<Statements> m_statements;
    std::vector<HistorySample> m_history;
    std::vector<AlarmEntry> m_alarms;
    RowsWritten m_refused;  // rows refused before they reached the engine or by a fold
    std::chrono::steady_clock::time_point m_lastFold;
    size_t m_unfolded = 0;  // rows in the file of recent rows; a fold of none costs nothing
};
