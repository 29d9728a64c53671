#include "history/HistoryWriter.h"

#include "history/RecentRows.h"
#include "history/SqliteException.h"
#include "history/SqliteTransaction.h"
#include "model/ChartSettings.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace {

// A fold waits this long for a database that an index build or another program holds.
constexpr int kFoldBusyTimeoutMs = 200;
constexpr int kFoldCacheKiB = 32 * 1024;

void Refuse(RowsWritten& result, size_t rows, const std::string& why)
{
    result.refused += rows;
    if (result.error.empty()) {
        result.error = why;
    }
}

}  // namespace

struct CHistoryWriter::Statements {
    CSqliteStatement history;
    CSqliteStatement alarm;
};

CHistoryWriter::CHistoryWriter() = default;

CHistoryWriter::~CHistoryWriter()
{
    Close();
}

bool CHistoryWriter::Open(std::string* error)
{
    std::lock_guard lock(m_lock);
    return OpenConnection(error);
}

bool CHistoryWriter::OpenConnection(std::string* error)
{
    m_statements.reset();
    m_db.Close();
    try {
        if (!std::filesystem::exists(GetDatabasePath())) {
            throw std::runtime_error("the history database is not open");
        }
        // CREATE lets the attach make the file of recent rows; the database itself exists.
        m_db.Open(GetDatabasePath(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        m_db.SetBusyTimeout(kFoldBusyTimeoutMs);
        // A fold touches a leaf of the series index per channel, round after round: in a
        // smaller cache those pages would be written out again and again before the commit.
        m_db.ExecDml("PRAGMA main.cache_size = -" + std::to_string(kFoldCacheKiB) + ";");
        AttachRecentRows(m_db);
        m_statements = std::make_unique<Statements>(Statements{m_db.Prepare(RecentHistoryInsert()),
                                                               m_db.Prepare(RecentAlarmInsert())});
        m_unfolded = RecentRowCount(m_db);
    } catch (const std::exception& e) {
        m_statements.reset();
        m_db.Close();
        if (error) {
            *error = e.what();
        }
        return false;
    }
    m_lastFold = std::chrono::steady_clock::now();
    return true;
}

bool CHistoryWriter::IsOpen() const
{
    std::lock_guard lock(m_lock);
    return m_db.IsOpen();
}

void CHistoryWriter::Close()
{
    Fold();
    std::lock_guard lock(m_lock);
    m_statements.reset();
    m_db.Close();
    m_history.clear();
    m_alarms.clear();
    m_refused = {};
}

void CHistoryWriter::AddHistory(std::span<const HistorySample> samples)
{
    std::lock_guard lock(m_lock);
    for (const HistorySample& s : samples) {
        if (s.stime == 0) {
            Refuse(m_refused, 1, "a row without a time");
        } else {
            m_history.push_back(s);
        }
    }
}

void CHistoryWriter::AddAlarms(std::span<const AlarmEntry> entries)
{
    std::lock_guard lock(m_lock);
    for (const AlarmEntry& e : entries) {
        if (e.sample.stime == 0) {
            Refuse(m_refused, 1, "a row without a time");
        } else {
            m_alarms.push_back(e);
        }
    }
}

bool CHistoryWriter::HasGroup() const
{
    std::lock_guard lock(m_lock);
    return !m_history.empty() || !m_alarms.empty() || m_refused.refused > 0;
}

RowsWritten CHistoryWriter::CommitGroup()
{
    std::lock_guard lock(m_lock);
    const RowsWritten refusedBefore = std::exchange(m_refused, {});
    RowsWritten result = refusedBefore;
    const std::vector<HistorySample> history = std::exchange(m_history, {});
    const std::vector<AlarmEntry> alarms = std::exchange(m_alarms, {});
    const size_t rows = history.size() + alarms.size();
    if (rows == 0) {
        return result;
    }
    if (!m_statements) {
        Refuse(result, rows, "the history database is not open");
        return result;
    }
    // Each row on its own, so a refused row leaves the others; the engine giving the
    // transaction up (a full disk, an I/O error) ends the group.
    auto writeEach = [&](const auto& list, auto write) {
        for (const auto& row : list) {
            try {
                write(row);
                ++result.written;
            } catch (const CSqliteException& e) {
                if (e.Code() != SQLITE_CONSTRAINT || !m_db.InTransaction()) {
                    throw;
                }
                Refuse(result, 1, e.what());
            }
        }
    };
    try {
        // Deferred: the group locks only the file of recent rows, never the database.
        CSqliteTransaction transaction(m_db, true);
        writeEach(history, [&](const HistorySample& s) { WriteHistoryRow(m_statements->history, s); });
        writeEach(alarms, [&](const AlarmEntry& e) { WriteAlarmRow(m_statements->alarm, e); });
        transaction.Commit();
        m_unfolded += result.written;
    } catch (const std::exception& e) {
        ReopenAfter(e);
        result = refusedBefore;
        Refuse(result, rows, e.what());
    }
    return result;
}

bool CHistoryWriter::Fold()
{
    std::lock_guard lock(m_lock);
    if (!m_db.IsOpen()) {
        return false;
    }
    if (m_unfolded == 0) {
        return true;
    }
    try {
        const FoldResult fold = FoldRecentRows(m_db);
        if (fold.refused > 0) {
            Refuse(m_refused, fold.refused, fold.error);
        }
        m_unfolded = 0;
        m_lastFold = std::chrono::steady_clock::now();
        return true;
    } catch (const std::exception& e) {
        ReopenAfter(e);
        return false;
    }
}

// A connection whose file failed under it (a full disk, an I/O error) may keep failing after
// the cause is gone; a new one starts clean.
void CHistoryWriter::ReopenAfter(const std::exception& failure)
{
    const auto* engine = dynamic_cast<const CSqliteException*>(&failure);
    if (engine && (engine->Code() == SQLITE_IOERR || engine->Code() == SQLITE_FULL)) {
        OpenConnection();
    }
}

void CHistoryWriter::FoldWhenDue()
{
    {
        std::lock_guard lock(m_lock);
        if (std::chrono::steady_clock::now() - m_lastFold < kFoldInterval) {
            return;
        }
    }
    Fold();
}
