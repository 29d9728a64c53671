#include "history/HistoryWriter.h"

#include "history/HistoryDb.h"
#include "history/HistoryDbOwner.h"
#include "history/HistorySchema.h"
#include "history/HistoryNotices.h"
#include "history/RecentRows.h"
#include "history/SetAsideRows.h"
#include "history/SqliteException.h"
#include "history/SqliteTransaction.h"
#include "history/StepProbe.h"
#include "model/ChartSettings.h"
#include "platform/MallocMemory.h"

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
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

// True while the write-ahead log of `schema` (the file at `path`) has grown past kMaxWalBytes
// and a reader keeps it from being taken back into the file (after a wait of the busy
// time-out): a fold then waits with its rows in their file, a group with its rows in memory,
// so a reader that never lets go costs the log no more.
bool WalHeldPastBound(CSqliteDb& db, const std::string& schema, const std::string& path)
{
    std::error_code ignored;
    const uintmax_t size = std::filesystem::file_size(path + "-wal", ignored);
    if (ignored || size <= static_cast<uintmax_t>(kMaxWalBytes)) {
        return false;
    }
    CSqliteStatement checkpoint = db.Prepare("PRAGMA " + schema + ".wal_checkpoint(TRUNCATE);");
    return !checkpoint.Step() || checkpoint.ColumnInt64(0) != 0;
}

std::string WalHeldText()
{
    return "历史数据库正被其他程序长时间读取，其预写日志已超过 " + std::to_string(kMaxWalBytes >> 20) +
           " MB，新记录暂留在近期记录文件中";
}

// The rows of `older` before those of `newer`.
template <class Row>
void PutBefore(std::vector<Row>& newer, std::vector<Row> older)
{
    older.insert(older.end(), std::make_move_iterator(newer.begin()), std::make_move_iterator(newer.end()));
    newer = std::move(older);
}

// How many rows files left behind (spilled, damaged, a kill's) brought at an open.
void TellFoldedLeftFiles(const SetAsideFold& folded)
{
    if (folded.rows > 0) {
        TellHistoryNotice("先前留下的 " + std::to_string(folded.files) + " 个记录文件中的 " +
                          std::to_string(folded.rows) + " 条记录已并入历史数据库，这些文件已删除。");
    }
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
    const bool opened = OpenConnection(error);
    TellFoldedLeftFiles(std::exchange(m_foldedAtOpen, {}));
    return opened;
}

bool CHistoryWriter::OpenConnection(std::string* error, const std::string& rescued)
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
        // Files set aside first: a file of recent rows left behind goes before the choice of
        // the file to log into.
        RemoveUnfinishedSpills();
        m_asideWaiting = !FoldSetAsideFiles(m_db, nullptr, &m_foldedAtOpen);
        AttachRecordedRecentFile(rescued);
        m_recentFile = FileIdentity::Of(m_recentPath);
        m_recentVersion = m_db.ExecScalar("PRAGMA recent.data_version;");
        m_statements = std::make_unique<Statements>(Statements{m_db.Prepare(RecentHistoryInsert()),
                                                               m_db.Prepare(RecentAlarmInsert())});
        m_unfolded = RecentRowCount(m_db);
        m_held.Clear();
        // A file that folds failed to empty for longer than a fold period stays the only copy.
        if (m_unfolded > 0 && m_unfolded <= kMaxHeldRows) {
            std::vector<HistorySample> history;
            std::vector<AlarmEntry> alarms;
            ReadRecentRows(m_db, history, alarms);
            m_held.Keep(history, alarms);
        }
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

namespace {

// The recorded file of recent rows, or the usual one when the recorded one is gone and the
// usual one is free again.
std::string RecentFileToOpen()
{
    const std::string recorded = OwnersRecentRowsPath();
    std::error_code ignored;
    if (recorded != RecentRowsPath() && !std::filesystem::exists(recorded, ignored) &&
        !std::filesystem::exists(RecentRowsPath(), ignored)) {
        return RecentRowsPath();
    }
    return recorded;
}

void RecordRecentFile(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    if (!RecordRecentFileName(path == RecentRowsPath() ? std::string() : name)) {
        throw std::runtime_error(FolderText("无法在 " + GetDatabasePath() + "-owner 中记下近期记录文件 " + name));
    }
}

std::string MovedText(const std::string& refused, const std::string& now, const std::string& rescued)
{
    return "近期记录文件 " + refused + " 无法写入，记录已转入新的近期记录文件 " + now + rescued +
           "；原文件中尚未并入的记录将在其可读时并入数据库，记录照常进行。";
}

bool FolderIsWritable()
{
    return access(std::filesystem::path(RecentRowsPath()).parent_path().c_str(), W_OK) == 0;
}

}  // namespace

void CHistoryWriter::AttachRecordedRecentFile(const std::string& rescued)
{
    m_recentPath = RecentFileToOpen();
    if (!SetAsideForeignLog(m_recentPath).empty()) {
        m_asideWaiting = true;  // its rows go in with the next fold
    }
    try {
        AttachRecentRows(m_db, m_recentPath, rescued);
    } catch (const RecentFileRefusesWrites& refusal) {
        const std::string refused = m_recentPath;
        m_recentPath = NewDatedRecentRowsPath();
        RecordRecentFile(m_recentPath);
        AttachRecentRows(m_db, m_recentPath);
        m_asideWaiting = true;  // the file left behind waits for the next fold
        TellHistoryNotice(FailureText(MovedText(refused, m_recentPath, rescued), refusal.Cause()));
        return;
    }
    RecordRecentFile(m_recentPath);
}

std::string CHistoryWriter::RecentFilePath() const
{
    std::lock_guard lock(m_lock);
    return m_recentPath;
}

std::string CHistoryWriter::RescueHeldRows(bool readConnection)
{
    std::vector<HistorySample> history;
    std::vector<AlarmEntry> alarms;
    bool read = false;
    if (readConnection) {
        try {
            ReadRecentRows(m_db, history, alarms);
            read = true;
        } catch (const std::exception&) {
            history.clear();
            alarms.clear();
        }
    }
    if (!read) {
        history = m_held.History();
        alarms = m_held.Alarms();
    }
    m_held.Clear();
    // Memory keeps a fold period's rows: folds that failed longer left older ones in the file alone.
    const size_t rescued = history.size() + alarms.size();
    const size_t lost = read ? 0 : m_unfolded - std::min(m_unfolded, rescued);
    m_unfolded = 0;
    const std::string lostText =
        lost > 0 ? "，另有 " + std::to_string(lost) + " 条更早的记录只在该文件中，已丢失" : std::string();
    if (rescued == 0) {
        return lost > 0 ? "；其中尚未并入数据库的 " + std::to_string(lost) + " 条记录只在该文件中，已丢失" : std::string();
    }
    const std::string count = std::to_string(rescued);
    try {
        const std::string path = SpillRows(history, alarms);
        m_asideWaiting = true;
        return "；其中尚未并入数据库的 " + count + " 条记录已另存到 " + path + "，随后并入" + lostText;
    } catch (const std::exception& e) {
        // No file can take them now: they wait in memory with the next group.
        PutBefore(m_history, std::move(history));
        PutBefore(m_alarms, std::move(alarms));
        return "；其中尚未并入数据库的 " + count + " 条记录暂存在内存中（" + std::string(e.what()) + "）" + lostText;
    }
}

// Without a connection nothing says the file of recent rows still holds the rows kept for it
// (a full disk, then the file deleted or damaged): they go with the waiting rows, and a fold of
// the file that takes them leaves out those the database holds already.
void CHistoryWriter::WaitWithHeldRows()
{
    PutBefore(m_history, m_held.History());
    PutBefore(m_alarms, m_held.Alarms());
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
    ReachStep();
    if (m_db.IsOpen()) {
        FoldLocked(nullptr);
    }
    const bool emptied = m_db.IsOpen() && m_unfolded == 0;
    if (!m_db.IsOpen()) {
        WaitWithHeldRows();
    }
    CloseConnection();
    if (emptied) {
        RemoveRecentRowsFile(m_recentPath);  // no read has to look for rows in it any more
    }
    m_held.Clear();  // what a failed fold left waits in the file
    m_unfolded = 0;  // what a failed fold left waits in the file for the next open
    ReachStep();
    SpillWaitingRows("停止记录时");
    ReachStep();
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

size_t CHistoryWriter::SpillWaitingRowsNow(std::string* told)
{
    std::lock_guard lock(m_lock);
    const size_t rows = m_history.size() + m_alarms.size();
    if (rows == 0) {
        return 0;
    }
    try {
        const std::string path = SpillRows(m_history, m_alarms);
        if (told) {
            *told = "有 " + std::to_string(rows) + " 条记录暂时无法写入历史数据库，已保存到 " + path +
                    "，数据库可用时自动并入。";
        }
    } catch (const std::exception& e) {
        if (told) {
            *told = e.what();
        }
        return rows;
    }
    m_asideWaiting = true;
    m_history.clear();
    m_alarms.clear();
    m_waitingSince.reset();
    return 0;
}

RowsWaiting CHistoryWriter::Waiting() const
{
    std::lock_guard lock(m_lock);
    RowsWaiting waiting;
    if (m_waitingSince) {
        waiting.rows = m_history.size() + m_alarms.size();
        waiting.waited = std::chrono::steady_clock::now() - *m_waitingSince;
        waiting.reason = m_waitingReason;
        waiting.busy = m_waitingBusy;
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
                      : m_commitBlocked    ? "近期记录文件 " + m_recentPath + " 正被其他程序占用"
                                           : "近期记录文件 " + m_recentPath + " 暂时无法写入";
    m_waitingBusy = !m_openError.empty() ? m_openBusy : m_commitBlocked;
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
    std::vector<HistorySample> writtenHistory;
    std::vector<AlarmEntry> writtenAlarms;
    auto writeEach = [&](const auto& list, auto& written, auto write) {
        for (const auto& row : list) {
            try {
                write(row);
                written.push_back(row);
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
    writeEach(history, writtenHistory, [&](const HistorySample& s) { WriteHistoryRow(m_statements->history, s); });
    writeEach(alarms, writtenAlarms, [&](const AlarmEntry& e) { WriteAlarmRow(m_statements->alarm, e); });
    transaction.Commit();
    const size_t written = writtenHistory.size() + writtenAlarms.size();
    result.written += written;
    m_unfolded += written;
    m_held.Keep(writtenHistory, writtenAlarms);
    m_waitingSince.reset();
}

bool CHistoryWriter::RecentFileIsFree()
{
    try {
        if (!m_probe.IsOpen()) {
            m_probe.Open(m_recentPath, SQLITE_OPEN_READWRITE);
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
    // A backlog that a lock kept out is written once the file is free, not written and rolled
    // back every time.
    if (m_commitBlocked && !RecentFileIsFree()) {
        KeepWaiting(std::move(history), std::move(alarms));
        return result;
    }
    try {
        SetAsideWhenWrittenByOther();
        if (WalHeldPastBound(m_db, "recent", m_recentPath)) {
            m_commitBlocked = true;
            KeepWaiting(std::move(history), std::move(alarms));
            return result;
        }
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
        if (!ReplacedUnusableFile(e) && !MovedFromRefusingFile(e)) {
            ReopenAfter(e);
            KeepWaiting(std::move(history), std::move(alarms));
            result.held = FailureText("记录暂时无法写入近期记录文件 " + m_recentPath, e);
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
        result.held = FailureText("记录暂时无法写入近期记录文件 " + m_recentPath, e);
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
    m_held.Clear();
    m_lastFold = now;
    CompactRecentFile(m_db);
    m_db.ReleaseCacheMemory();  // a fold's pages would sit in memory until the next one
    // Freed, the pages and the held rows stay resident in this thread's arena, between blocks
    // still in use and in its top.
    GiveFreedMemoryBack();
    TrimThisThreadsArena();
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
            if (WalHeldPastBound(m_db, "main", HistoryDbFile())) {
                throw std::runtime_error(WalHeldText());
            }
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
        if (MovedFromRefusingFile(e)) {
            return FoldLocked(why);  // the file left behind is now one of those set aside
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
    if (!m_recentFile.IsAt(m_recentPath)) {
        ReplaceMovedFile(failure);
        return true;
    }
    const auto* engine = dynamic_cast<const CSqliteException*>(&failure);
    if (!engine || !RecentFileIsUnusable(m_recentPath)) {
        return false;
    }
    // Sets the file aside and folds what can be read of it; the rows held for it go into a
    // file of their own.
    OpenConnection(nullptr, RescueHeldRows(false));
    return true;
}

// Only this connection writes the file of recent rows: a change by another (a database copied
// over it in place, another program's commit) is looked at before the group goes in.
void CHistoryWriter::SetAsideWhenWrittenByOther()
{
    // A commit goes into the file's log, which the engine keeps open: the file itself deleted,
    // replaced or write-protected refuses nothing until a checkpoint, so each is looked at here.
    if (!m_recentFile.IsAt(m_recentPath)) {
        ReplaceMovedFile(std::runtime_error("file deleted or replaced"));
        if (!m_statements) {
            throw std::runtime_error(m_openError);
        }
        return;
    }
    if (access(m_recentPath.c_str(), W_OK) != 0) {
        throw CSqliteException("access", SQLITE_READONLY, std::error_code(errno, std::generic_category()).message());
    }
    if (RecentFileWrittenOver(m_recentPath)) {
        // Its log is this connection's, not the new content's: the close leaves it unread into
        // the file, and the open puts it aside before the file is looked at.
        const std::string rescued = RescueHeldRows(false);
        m_db.KeepLogsAtClose();
        OpenConnection(nullptr, rescued);
        if (!m_statements) {
            throw std::runtime_error(m_openError);
        }
        return;
    }
    const int64_t version = m_db.ExecScalar("PRAGMA recent.data_version;");
    if (version != m_recentVersion && RecentFileIsUnusable(m_recentPath)) {
        // Sets it aside as found; what it read now is not this program's, the rows held for it are.
        OpenConnection(nullptr, RescueHeldRows(false));
        if (!m_statements) {
            throw std::runtime_error(m_openError);
        }
        return;
    }
    m_recentVersion = version;
}

// The file of recent rows deleted, or another put in its place: the rows the connection can
// still read of it (else those held in memory) go into a file of their own, a file found in its
// place is kept aside, and logging goes on with a new one.
void CHistoryWriter::ReplaceMovedFile(const std::exception& failure)
{
    const std::string rescued = RescueHeldRows(true);
    CloseConnection();
    const std::string path = m_recentPath;
    std::string text = "近期记录文件 " + path + " 在记录时被删除或替换";
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored)) {
        const std::string aside = NewSetAsidePath(SetAsideKind::Foreign);
        std::error_code renamed;
        std::filesystem::rename(path, aside, renamed);
        if (renamed) {
            // It stays where it is, journal and all; logging goes on in a dated file.
            text += "，现位于该处的文件无法移至 " + aside + "（" + renamed.message() + "），留在原处未作改动";
            TellHistoryNotice(FailureText(text + rescued + "，记录照常进行。", failure));
            try {
                RecordRecentFile(NewDatedRecentRowsPath());
            } catch (const std::exception&) {
                // the open below fails with the folder's reason and is tried again
            }
            OpenConnection();
            return;
        }
        text += "，现位于该处的文件已移至 " + aside + "，未作改动";
    }
    std::filesystem::remove(path + "-journal", ignored);
    TellHistoryNotice(FailureText(text + rescued + "，记录照常进行。", failure));
    OpenConnection();
}

bool CHistoryWriter::MovedFromRefusingFile(const std::exception& failure)
{
    if (!IsWriteRefusal(failure) || !FolderIsWritable()) {
        return false;
    }
    const std::string refused = m_recentPath;
    try {
        RecordRecentFile(NewDatedRecentRowsPath());
    } catch (const std::exception&) {
        return false;  // the file stays, the rows wait for it
    }
    const std::string rescued = RescueHeldRows(false);
    if (OpenConnection()) {
        TellHistoryNotice(FailureText(MovedText(refused, m_recentPath, rescued), failure));
    }
    return true;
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
        RemoveRecentRowsFile(m_recentPath);
        m_unfolded = 0;
        m_held.Clear();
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
    if (table == "history") {
        m_held.ClearHistory();
    } else {
        m_held.ClearAlarms();
    }
    CompactRecentFile(m_db);
}
