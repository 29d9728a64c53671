#include "history/HistoryWriter.h"

#include "history/HistoryDbOwner.h"
#include "history/HistoryNotices.h"
#include "history/RecentRows.h"
#include "history/SetAsideRows.h"
#include "history/SqliteException.h"
#include "history/SqliteTransaction.h"
#include "model/ChartSettings.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace {

// A group or a fold waits this long for a file that a reader, an index build or another
// program holds; rows then wait for the next group, a fold for its next try.
constexpr int kBusyTimeoutMs = 200;
constexpr int kFoldCacheKiB = 32 * 1024;

void Refuse(RowsWritten& result, size_t rows, const std::string& why)
{
    result.refused += rows;
    if (result.error.empty()) {
        result.error = why;
    }
}

// The rows of `older` before those of `newer`.
template <class Row>
void PutBefore(std::vector<Row>& newer, std::vector<Row> older)
{
    older.insert(older.end(), std::make_move_iterator(newer.begin()), std::make_move_iterator(newer.end()));
    newer = std::move(older);
}

}  // namespace

struct CHistoryWriter::Statements {
    CSqliteStatement history;
    CSqliteStatement alarm;
};

CHistoryWriter::CHistoryWriter(std::chrono::seconds foldInterval) : m_foldInterval(foldInterval) {}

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
    CloseConnection();
    bool heldByOther = false;
    try {
        const std::string path = GetDatabasePath();
        if (!std::filesystem::exists(path)) {
            throw std::runtime_error(FailureText("历史数据库文件不存在", path));
        }
        std::string ownerError;
        if (!TakeHistoryDbOwnership(path, &ownerError, &heldByOther)) {
            throw std::runtime_error(ownerError);
        }
        // CREATE lets the attach make the file of recent rows; the database itself exists.
        m_db.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        m_db.SetBusyTimeout(kBusyTimeoutMs);
        // A fold touches a leaf of the series index per channel, round after round: in a
        // smaller cache those pages would be written out again and again before the commit.
        m_db.ExecDml("PRAGMA main.cache_size = -" + std::to_string(kFoldCacheKiB) + ";");
        AttachRecentRows(m_db);
        m_recentFile = FileIdentity::Of(RecentRowsPath());
        m_recentVersion = m_db.ExecScalar("PRAGMA recent.data_version;");
        m_statements = std::make_unique<Statements>(Statements{m_db.Prepare(RecentHistoryInsert()),
                                                               m_db.Prepare(RecentAlarmInsert())});
        m_unfolded = RecentRowCount(m_db);
        RemoveUnfinishedSpills();
        m_asideWaiting = !FoldSetAsideFiles(m_db);
    } catch (const std::exception& e) {
        CloseConnection();
        const bool chinese = dynamic_cast<const CSqliteException*>(&e) == nullptr;
        m_openError = chinese ? std::string(e.what()) : FailureText("无法打开历史数据库", e);
        m_openBusy = IsBusyError(e);
        // Another program's database stays its own for this run; anything else may pass.
        m_retryOpen = !heldByOther;
        m_openPause = std::clamp(m_openPause * 2, std::chrono::milliseconds(kFirstOpenPause), kMaxOpenPause);
        m_nextOpenTry = std::chrono::steady_clock::now() + m_openPause;
        if (error) {
            *error = m_openError;
        }
        return false;
    }
    m_open = true;
    m_openError.clear();
    m_retryOpen = false;
    m_openPause = {};
    m_commitBlocked = false;
    m_lastFold = std::chrono::steady_clock::now();
    m_nextFoldTry = m_lastFold;
    m_foldPause = {};
    return true;
}

void CHistoryWriter::CloseConnection()
{
    m_statements.reset();
    m_probe.Close();
    m_db.Close();
    m_open = false;
}

bool CHistoryWriter::IsOpen() const
{
    return m_open;
}

void CHistoryWriter::Close()
{
    std::lock_guard lock(m_lock);
    if (m_db.IsOpen()) {
        FoldLocked(nullptr);
    }
    const bool emptied = m_db.IsOpen() && m_unfolded == 0;
    CloseConnection();
    if (emptied) {
        RemoveRecentRowsFile();  // no read has to look for rows in it any more
    }
    m_unfolded = 0;  // what a failed fold left waits in the file for the next open
    SpillWaitingRows("停止记录时");
    m_refused = {};
    m_retryOpen = false;
    m_openPause = {};
}

void CHistoryWriter::AddHistory(std::span<const HistorySample> samples)
{
    std::lock_guard lock(m_lock);
    AddHistoryLocked(samples);
}

void CHistoryWriter::AddAlarms(std::span<const AlarmEntry> entries)
{
    std::lock_guard lock(m_lock);
    AddAlarmsLocked(entries);
}

RowsWritten CHistoryWriter::CommitRows(std::span<const HistorySample> history, std::span<const AlarmEntry> alarms)
{
    std::lock_guard lock(m_lock);
    AddHistoryLocked(history);
    AddAlarmsLocked(alarms);
    return CommitGroupLocked();
}

void CHistoryWriter::AddHistoryLocked(std::span<const HistorySample> samples)
{
    for (const HistorySample& s : samples) {
        if (s.stime == 0) {
            Refuse(m_refused, 1, "记录没有时间");
        } else {
            m_history.push_back(s);
        }
    }
}

void CHistoryWriter::AddAlarmsLocked(std::span<const AlarmEntry> entries)
{
    for (const AlarmEntry& e : entries) {
        if (e.sample.stime == 0) {
            Refuse(m_refused, 1, "记录没有时间");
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

size_t CHistoryWriter::WaitingRows() const
{
    std::lock_guard lock(m_lock);
    return m_history.size() + m_alarms.size();
}

void CHistoryWriter::SpillWaitingRows(const std::string& when)
{
    const size_t rows = m_history.size() + m_alarms.size();
    if (rows == 0) {
        return;
    }
    const std::string count = std::to_string(rows);
    try {
        const std::string path = SpillRows(m_history, m_alarms);
        TellHistoryNotice(FailureText(when + "有 " + count + " 条记录未能写入历史数据库，已保存到 " + path +
                                          "，数据库可用时自动并入。",
                                      m_openError));
        m_asideWaiting = true;
    } catch (const std::exception& e) {
        TellHistoryNotice(FailureText(when + "有 " + count + " 条记录未能写入历史数据库，也无法另存，已丢失", e));
    }
    m_history.clear();
    m_alarms.clear();
    m_waitingSince.reset();
}

RowsWaiting CHistoryWriter::Waiting() const
{
    std::lock_guard lock(m_lock);
    RowsWaiting waiting;
    if (m_waitingSince) {
        waiting.rows = m_history.size() + m_alarms.size();
        waiting.waited = std::chrono::steady_clock::now() - *m_waitingSince;
        waiting.reason = m_waitingReason;
    }
    return waiting;
}

// The group's rows go back to wait; beyond kMaxWaitingRows they all go into a file of their
// own, which a later fold takes in.
void CHistoryWriter::KeepWaiting(std::vector<HistorySample> history, std::vector<AlarmEntry> alarms)
{
    if (!m_waitingSince) {
        m_waitingSince = std::chrono::steady_clock::now();
    }
    m_waitingReason = !m_openError.empty() ? m_openError
                      : m_commitBlocked    ? "近期记录文件 " + RecentRowsPath() + " 正被其他程序读取"
                                           : "近期记录文件 " + RecentRowsPath() + " 暂时无法写入";
    PutBefore(m_history, std::move(history));
    PutBefore(m_alarms, std::move(alarms));
    if (m_history.size() + m_alarms.size() > kMaxWaitingRows) {
        SpillWaitingRows("历史数据库长时间无法写入，");
    }
}

void CHistoryWriter::WriteRows(const std::vector<HistorySample>& history, const std::vector<AlarmEntry>& alarms,
                               RowsWritten& result)
{
    // Each row on its own, so a refused row leaves the others; the engine giving the
    // transaction up (a full disk, an I/O error) ends the group.
    size_t written = 0;
    auto writeEach = [&](const auto& list, auto write) {
        for (const auto& row : list) {
            try {
                write(row);
                ++written;
            } catch (const CSqliteException& e) {
                if (e.Code() != SQLITE_CONSTRAINT || !m_db.InTransaction()) {
                    throw;
                }
                Refuse(result, 1, FailureText("数据库拒绝了一条记录", e));
            }
        }
    };
    // Deferred: the group locks only the file of recent rows, never the database.
    CSqliteTransaction transaction(m_db, TransactionLock::Deferred);
    writeEach(history, [&](const HistorySample& s) { WriteHistoryRow(m_statements->history, s); });
    writeEach(alarms, [&](const AlarmEntry& e) { WriteAlarmRow(m_statements->alarm, e); });
    transaction.Commit();
    result.written += written;
    m_unfolded += written;
    m_waitingSince.reset();
}

bool CHistoryWriter::RecentFileIsFree()
{
    try {
        if (!m_probe.IsOpen()) {
            m_probe.Open(RecentRowsPath(), SQLITE_OPEN_READWRITE);
            m_probe.SetBusyTimeout(kBusyTimeoutMs);
        }
        // Takes and lets go the lock a commit needs, writing nothing.
        CSqliteTransaction probe(m_probe, TransactionLock::Exclusive);
        probe.Commit();
        return true;
    } catch (const std::exception& e) {
        return !IsBusyError(e);  // anything else the group itself meets and tells
    }
}

RowsWritten CHistoryWriter::CommitGroup()
{
    std::lock_guard lock(m_lock);
    return CommitGroupLocked();
}

RowsWritten CHistoryWriter::CommitGroupLocked()
{
    const RowsWritten refusedBefore = std::exchange(m_refused, {});
    RowsWritten result = refusedBefore;
    std::vector<HistorySample> history = std::exchange(m_history, {});
    std::vector<AlarmEntry> alarms = std::exchange(m_alarms, {});
    const size_t rows = history.size() + alarms.size();
    if (rows == 0) {
        return result;
    }
    if (!m_statements && m_retryOpen && std::chrono::steady_clock::now() >= m_nextOpenTry) {
        OpenConnection();
    }
    if (!m_statements) {
        if (!m_retryOpen) {
            Refuse(result, rows, m_openError.empty() ? "历史数据库未打开" : m_openError);
            return result;
        }
        KeepWaiting(std::move(history), std::move(alarms));
        if (!m_openBusy) {
            result.held = m_openError;
        }
        return result;
    }
    // A backlog that a reader kept out is written once the file is free, not written and
    // rolled back every time.
    if (m_commitBlocked && !RecentFileIsFree()) {
        KeepWaiting(std::move(history), std::move(alarms));
        return result;
    }
    try {
        SetAsideWhenWrittenByOther();
        WriteRows(history, alarms, result);
        m_commitBlocked = false;
        return result;
    } catch (const std::exception& e) {
        result = refusedBefore;
        if (IsBusyError(e)) {
            m_commitBlocked = true;
            KeepWaiting(std::move(history), std::move(alarms));
            return result;
        }
        if (!ReplacedUnusableFile(e)) {
            ReopenAfter(e);
            KeepWaiting(std::move(history), std::move(alarms));
            result.held = FailureText("记录暂时无法写入近期记录文件 " + RecentRowsPath(), e);
            return result;
        }
    }
    // The file is set aside or gone: the rows read from it and the group go into the new one.
    PutBefore(history, std::exchange(m_history, {}));
    PutBefore(alarms, std::exchange(m_alarms, {}));
    try {
        if (!m_statements) {
            throw std::runtime_error(m_openError);
        }
        WriteRows(history, alarms, result);
    } catch (const std::exception& e) {
        result = refusedBefore;
        KeepWaiting(std::move(history), std::move(alarms));
        result.held = FailureText("记录暂时无法写入近期记录文件 " + RecentRowsPath(), e);
    }
    return result;
}

bool CHistoryWriter::Fold(std::string* why)
{
    std::lock_guard lock(m_lock);
    return FoldLocked(why);
}

size_t CHistoryWriter::UnfoldedRows() const
{
    std::lock_guard lock(m_lock);
    return m_unfolded;
}

void CHistoryWriter::FoldRecentFile(std::chrono::steady_clock::time_point now)
{
    const FoldResult fold = FoldRecentRows(m_db);
    if (fold.refused > 0) {
        TellHistoryNotice(FailureText("并入数据库时有 " + std::to_string(fold.refused) + " 条历史记录被数据库拒绝，已丢弃",
                                      fold.error));
    }
    m_unfolded = 0;
    m_lastFold = now;
    CompactRecentFile(m_db);
    m_db.ReleaseCacheMemory();  // a fold's pages would sit in memory until the next one
}

bool CHistoryWriter::FoldLocked(std::string* why)
{
    if (!m_db.IsOpen()) {
        return m_unfolded == 0;
    }
    if (m_unfolded == 0 && !m_asideWaiting) {
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    try {
        if (m_unfolded > 0) {
            SetAsideWhenWrittenByOther();
            FoldRecentFile(now);
        }
        std::string asideWhy;
        m_asideWaiting = !FoldSetAsideFiles(m_db, &asideWhy);
        if (m_asideWaiting) {
            throw std::runtime_error(asideWhy);
        }
        m_foldPause = {};
        m_nextFoldTry = now;
        return true;
    } catch (const std::exception& e) {
        if (ReplacedUnusableFile(e)) {
            return true;  // what could be read of it is in the database or waits with the next group
        }
        m_foldPause = std::clamp(m_foldPause * 2, std::chrono::seconds(kFirstFoldPause), kMaxFoldPause);
        m_nextFoldTry = now + m_foldPause;
        if (why) {
            *why = m_unfolded > 0 ? FailureText("有 " + std::to_string(m_unfolded) + " 条新记录暂时无法并入历史数据库", e)
                                  : std::string(e.what());
        }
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

bool CHistoryWriter::ReplacedUnusableFile(const std::exception& failure)
{
    if (IsBusyError(failure)) {
        return false;
    }
    if (!m_recentFile.IsAt(RecentRowsPath())) {
        ReplaceMovedFile(failure);
        return true;
    }
    const auto* engine = dynamic_cast<const CSqliteException*>(&failure);
    if (!engine || !RecentFileIsUnusable()) {
        return false;
    }
    OpenConnection();  // sets the file aside and folds what can be read of it
    return true;
}

// Only this connection writes the file of recent rows: a change by another (a database copied
// over it in place) is looked at before the group goes in.
void CHistoryWriter::SetAsideWhenWrittenByOther()
{
    const int64_t version = m_db.ExecScalar("PRAGMA recent.data_version;");
    if (version != m_recentVersion && RecentFileIsUnusable()) {
        OpenConnection();  // sets it aside, kept as it is
        if (!m_statements) {
            throw std::runtime_error(m_openError);
        }
        return;
    }
    m_recentVersion = version;
}

// The file of recent rows deleted, or another put in its place: the rows the connection can
// still read of it wait for the next group, a file found in its place is kept aside, and
// logging goes on with a new one.
void CHistoryWriter::ReplaceMovedFile(const std::exception& failure)
{
    std::vector<HistorySample> history;
    std::vector<AlarmEntry> alarms;
    try {
        ReadRecentRows(m_db, history, alarms);
    } catch (const std::exception&) {
        // nothing of it can be read any more
    }
    CloseConnection();
    const std::string path = RecentRowsPath();
    std::string text = "近期记录文件 " + path + " 在记录时被删除或替换";
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored)) {
        const std::string aside = NewSetAsidePath(SetAsideKind::Foreign);
        std::filesystem::rename(path, aside, ignored);
        text += "，现位于该处的文件已移至 " + aside + "，未作改动";
    }
    std::filesystem::remove(path + "-journal", ignored);
    const size_t rescued = history.size() + alarms.size();
    TellHistoryNotice(FailureText(text + "；其中尚未并入数据库的 " + std::to_string(rescued) +
                                      " 条记录已转入新的近期记录文件，记录照常进行。",
                                  failure));
    PutBefore(m_history, std::move(history));
    PutBefore(m_alarms, std::move(alarms));
    OpenConnection();
}

std::chrono::seconds CHistoryWriter::FoldPause() const
{
    std::lock_guard lock(m_lock);
    return m_foldPause;
}

void CHistoryWriter::FoldWhenDue()
{
    std::lock_guard lock(m_lock);
    const auto now = std::chrono::steady_clock::now();
    if ((now - m_lastFold >= m_foldInterval || m_asideWaiting) && now >= m_nextFoldTry) {
        FoldLocked(nullptr);
    }
}

bool CHistoryWriter::WithFilesClosed(const std::function<bool()>& work, bool dropRecent, std::string* error)
{
    std::lock_guard lock(m_lock);
    const bool wasOpen = m_db.IsOpen();
    if (!dropRecent && !FoldLocked(error)) {
        return false;
    }
    CloseConnection();
    if (dropRecent) {
        RemoveRecentRowsFile();
        m_unfolded = 0;
    }
    const bool done = work();
    if (wasOpen) {
        OpenConnection();  // a failure refuses the next group with its reason
    }
    return done;
}

void CHistoryWriter::ClearTable(const std::string& table)
{
    std::lock_guard lock(m_lock);
    CSqliteTransaction transaction(m_db);
    m_db.ExecDml("DELETE FROM main." + table + ";");
    const size_t recent = static_cast<size_t>(m_db.ExecDml("DELETE FROM recent." + table + ";"));
    m_db.ExecDml("DELETE FROM main.sqlite_sequence WHERE name = '" + table + "';");
    transaction.Commit();
    m_unfolded -= std::min(m_unfolded, recent);
    CompactRecentFile(m_db);
}
