#include "history/HistoryDb.h"

#include "history/HistoryDbAccess.h"
#include "history/HistoryDbOwner.h"
#include "history/HistorySchema.h"
#include "history/HistoryJobs.h"
#include "history/RecentRows.h"
#include "history/SQLTaskPool.h"
#include "history/SqliteException.h"
#include "history/SqliteTransaction.h"
#include "model/ChartSettings.h"
#include "platform/AtomicFile.h"
#include "platform/OleDate.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

CSqliteDb g_HistoryDb;
std::atomic<bool> g_bHistoryDbOpen{false};

namespace {

// How long the open waits for a file that another program holds locked: the open runs on
// the window's thread.
constexpr int kOpenBusyTimeoutMs = 500;

void InsertAuthorizeRows(CSqliteDb& db, int64_t createdAt)
{
    const CalendarTime t = LocalCalendarFromUnixTime(createdAt);
    char created[64];
    std::snprintf(created, sizeof created, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    db.ExecDml(std::string("INSERT INTO authorize (xname, xdata) VALUES ('author', '") + kHistoryDbAuthorTag + "');");
    db.ExecDml("INSERT INTO authorize (xname, xdata) VALUES ('version', '" + std::to_string(kHistoryDbVersion) + "');");
    db.ExecDml(std::string("INSERT INTO authorize (xname, xdata) VALUES ('create', '") + created + "');");
}

bool HasTable(CSqliteDb& db, const HistoryTable& table)
{
    return db.ExecScalar(TableExistsQuery(table.name)) > 0;
}

// Creates the missing tables, all or nothing, and the identification rows with a new
// `authorize` table. A file that has them all is only read, so a write-protected or full
// file opens too.
void PrepareSchema(CSqliteDb& db, int64_t now)
{
    if (std::all_of(kHistoryTables.begin(), kHistoryTables.end(), [&](const auto& t) { return HasTable(db, t); })) {
        return;
    }
    CSqliteTransaction transaction(db);
    bool authorizeCreated = false;
    for (const HistoryTable& table : kHistoryTables) {
        if (!HasTable(db, table)) {
            db.ExecDml(table.createStatement);
            authorizeCreated = authorizeCreated || std::string_view(table.name) == "authorize";
        }
    }
    if (authorizeCreated) {
        InsertAuthorizeRows(db, now);
    }
    transaction.Commit();
}

// A fold is one transaction over the database and its file of recent rows, atomic across
// the two only with a rollback journal: a file in write-ahead-log mode is turned back.
void UseRollbackJournal(CSqliteDb& db)
{
    std::string mode;
    {
        CSqliteStatement query = db.Prepare("PRAGMA main.journal_mode;");
        mode = query.Step() ? query.ColumnText(0) : "";
    }
    if (mode == "wal" && !db.IsReadOnly()) {
        db.ExecDml("PRAGMA main.journal_mode = DELETE;");
    }
}

// A kill during a fold leaves a super-journal ("-mj" and a random tail) that the engine
// removes only while a journal names it: once both files are rolled back it is ours to go.
void RemoveStaleSuperJournals(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (const char* journal : {"-journal", "-recent-journal"}) {
        if (fs::exists(path + journal, ignored)) {
            return;
        }
    }
    const fs::path db(path);
    const std::string prefix = db.filename().string() + "-mj";
    for (const auto& entry : fs::directory_iterator(db.parent_path(), ignored)) {
        if (entry.path().filename().string().starts_with(prefix)) {
            fs::remove(entry.path(), ignored);
        }
    }
}

}  // namespace

std::shared_mutex& HistoryDbConnectionLock()
{
    static std::shared_mutex lock;
    return lock;
}

std::mutex& HistoryDbWriterLock()
{
    static std::mutex lock;
    return lock;
}

void OpenHistoryDbFile(CSqliteDb& db, const std::string& path)
{
    const int64_t now = std::time(nullptr);
    try {
        db.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.SetBusyTimeout(kOpenBusyTimeoutMs);
        PrepareSchema(db, now);
        UseRollbackJournal(db);
        db.SetBusyTimeout(kHistoryDbBusyTimeoutMs);
    } catch (const std::exception&) {
        db.Close();
        throw;
    }
}

bool OpenHistoryDb(std::string* error, bool* inUse)
{
    const std::string path = GetDatabasePath();
    std::unique_lock connection(HistoryDbConnectionLock());
    g_bHistoryDbOpen = false;
    // A folder that cannot hold the lock (write-protected) still opens for reading; the
    // writer refuses to log there.
    bool heldByOther = false;
    std::string ownerError;
    const bool owner = TakeHistoryDbOwnership(path, &ownerError, &heldByOther);
    if (heldByOther) {
        if (error) {
            *error = ownerError;
        }
        if (inUse) {
            *inUse = true;
        }
        return false;
    }
    try {
        OpenHistoryDbFile(g_HistoryDb, path);
        if (owner) {
            g_HistoryDb.SetBusyTimeout(kOpenBusyTimeoutMs);
            FoldLeftoverRecentRows(g_HistoryDb);
            RemoveStaleSuperJournals(path);
            g_HistoryDb.SetBusyTimeout(kHistoryDbBusyTimeoutMs);
        }
    } catch (const std::exception& e) {
        if (error) {
            *error = path + ": " + e.what();
        }
        if (inUse) {
            *inUse = IsBusyError(e);
        }
        return false;
    }
    g_bHistoryDbOpen = true;
    return true;
}

void CloseHistoryDb()
{
    CancelHistoryJobs();
    std::unique_lock connection(HistoryDbConnectionLock());
    // Rows a stopped writer could not fold go into this file, not into one opened later.
    if (g_HistoryDb.IsOpen() && !GetSQLTaskPool().Writer().IsOpen() && OwnsHistoryDb(GetDatabasePath())) {
        g_HistoryDb.SetBusyTimeout(kOpenBusyTimeoutMs);
        FoldLeftoverRecentRows(g_HistoryDb);
    }
    g_HistoryDb.Close();
    g_bHistoryDbOpen = false;
}

std::string HistoryDbFile()
{
    const std::string path = GetDatabasePath();
    std::string target;
    int code = 0;
    return ResolveSaveTarget(path, target, code) ? target : path;
}

void InterruptHistoryDb(std::thread::id thread)
{
    g_HistoryDb.InterruptThread(thread);
}

void ResumeHistoryDb()
{
    g_HistoryDb.ClearInterrupt();
}
