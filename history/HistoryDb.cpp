#include "history/HistoryDb.h"

#include "history/HistoryDbAccess.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryDbSharedReadOwnersFile.h"
#include "history/HistorySchema.h"
#include "history/HistoryImport.h"
#include "history/HistoryJobs.h"
#include "history/HistoryNotices.h"
#include "history/BackupMarks.h"
#include "history/RecentRows.h"
#include "history/SQLTaskPool.h"
#include "history/SqliteException.h"
#include "history/SqliteTransaction.h"
#include "model/ChartSettings.h"
#include "platform/AtomicFile.h"
#include "platform/OleDate.h"

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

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

// The owner's database keeps a write-ahead log: a read never holds up a fold or the logging,
// nor they a read. A fold then commits the database and the file of recent rows one after
// the other; a kill between the two leaves rows in both, which the next fold's duplicate check
// leaves out (RecentRows.h). The log is given back to the file at every checkpoint that no
// reader holds up, and cut back to kWalKeptBytes. The file keeps the mode when closed (its
// last connection gives the log back and removes it, so the file alone holds every row): a
// switch at each close and open would cost two journaled writes of its header.
void UseWriteAheadLog(CSqliteDb& db)
{
    if (!db.IsReadOnly()) {
        db.ExecDml("PRAGMA main.journal_mode = WAL;");
        db.ExecDml("PRAGMA main.journal_size_limit = " + std::to_string(kWalKeptBytes) + ";");
    }
}

// Copies the log's pages into the file, holding up no reader: the file alone holds every row
// even when another program's connection keeps the log from going with the owner's close. One
// that fails (busy, a full disk) leaves them to the log, which the next open reads.
void GiveTheLogBack(CSqliteDb& db)
{
    if (db.IsReadOnly()) {
        return;
    }
    try {
        db.ExecDml("PRAGMA main.wal_checkpoint(PASSIVE);");
    } catch (const std::exception&) {
    }
}

// The super-journal that the rollback journal at `journal` names: the name the engine appends
// after the last page record (name, its length, a checksum and the journal's magic), in a
// journal whose header is live. Empty when there is none.
std::string SuperJournalNamedBy(const std::string& journal)
{
    static constexpr unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    std::ifstream file(journal, std::ios::binary);
    unsigned char head[8] = {};
    if (!file.read(reinterpret_cast<char*>(head), sizeof head) || !std::equal(head, head + 8, kMagic)) {
        return {};
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    unsigned char tail[16] = {};
    if (size < 24 || !file.seekg(size - 16) || !file.read(reinterpret_cast<char*>(tail), sizeof tail) ||
        !std::equal(tail + 8, tail + 16, kMagic)) {
        return {};
    }
    const std::streamoff length = (std::streamoff(tail[0]) << 24) | (tail[1] << 16) | (tail[2] << 8) | tail[3];
    if (length <= 0 || length > 4096 || length > size - 16) {
        return {};
    }
    std::string name(static_cast<size_t>(length), '\0');
    if (!file.seekg(size - 16 - length) || !file.read(name.data(), length)) {
        return {};
    }
    return name.substr(0, name.find('\0'));
}

// A kill during a fold leaves a super-journal ("-mj" and a random tail) that the engine
// removes only while a journal names it: once no journal of the two files names it, it is
// ours to remove. One that a journal names decides whether that journal is rolled back.
void RemoveStaleSuperJournals(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    std::vector<std::string> named;
    for (const char* journal : {"-journal", "-recent-journal"}) {
        const std::string name = SuperJournalNamedBy(path + journal);
        if (!name.empty()) {
            named.push_back(fs::path(name).filename().string());
        }
    }
    const fs::path db(path);
    const std::string prefix = db.filename().string() + "-mj";
    for (const auto& entry : fs::directory_iterator(db.parent_path(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && std::find(named.begin(), named.end(), name) == named.end()) {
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

namespace {

// True when no file can be made in the folder of `path` (read-only media, a write-protected
// folder).
bool InFolderThatCannotBeWritten(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return access(folder.empty() ? "." : folder.c_str(), W_OK) != 0;
}

// `path` as a URI that opens the file as it stands, with no lock and no log (immutable).
std::string ImmutableUri(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : std::filesystem::absolute(path).string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            uri += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return uri + "?immutable=1";
}

}  // namespace

void OpenHistoryDbForReading(CSqliteDb& db, const std::string& path)
{
    db.Open(path, SQLITE_OPEN_READONLY);
    if (!InFolderThatCannotBeWritten(path)) {
        return;
    }
    try {
        db.ExecScalar("SELECT COUNT(*) FROM sqlite_master;");
    } catch (const CSqliteException& e) {
        // A file that keeps a write-ahead log is read with the log's index beside it, which
        // cannot be made there; with no log beside it, nothing can change the file.
        if (e.Code() != SQLITE_CANTOPEN || std::filesystem::exists(path + "-wal")) {
            throw;
        }
        db.Open(ImmutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    }
}

void OpenHistoryDbFile(CSqliteDb& db, const std::string& path)
{
    const int64_t now = std::time(nullptr);
    try {
        db.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.SetBusyTimeout(kOpenBusyTimeoutMs);
        PrepareSchema(db, now);
        db.SetBusyTimeout(kHistoryDbBusyTimeoutMs);
    } catch (const std::exception&) {
        db.Close();
        throw;
    }
}

namespace {

std::atomic<bool> g_readOnly{false};

// The owner's open: the file made ready for logging, what a killed import or run left put right.
void OpenOwned(const std::string& path, bool firstTaken)
{
    if (firstTaken) {
        RecoverInterruptedImports();
    }
    OpenHistoryDbFile(g_HistoryDb, path);
    UseWriteAheadLog(g_HistoryDb);
    // What a run that ended without closing left: folded by the logging writer, the one
    // writer of that file (a running one is left to it).
    GetSQLTaskPool().FoldRecentRows();
    RemoveStaleSuperJournals(path);
}

}  // namespace

HistoryDbOpening OpenHistoryDbAs(std::string* error)
{
    const std::string path = GetDatabasePath();
    std::unique_lock connection(HistoryDbConnectionLock());
    g_bHistoryDbOpen = false;
    g_readOnly = false;
    g_HistoryDb.Close();
    DropKeptOwnersFileReads();
    // A write-protected folder (whether or not it holds the lock) still opens for reading; the
    // writer refuses to log there.
    bool heldByOther = false;
    std::string ownerError;
    const bool wasOwner = OwnsHistoryDb(path);
    RemoveKilledBackupParts();
    const bool owner = TakeHistoryDbOwnership(path, &ownerError, &heldByOther);
    try {
        if (heldByOther) {
            // Reads only; every read takes the owner's rows not yet folded with it.
            OpenHistoryDbForReading(g_HistoryDb, path);
            g_HistoryDb.SetBusyTimeout(kHistoryDbBusyTimeoutMs);
            g_readOnly = true;
            g_bHistoryDbOpen = true;
            if (error) {
                *error = NotOwnerText(path);
            }
            return HistoryDbOpening::ReadOnly;
        }
        if (owner && !InFolderThatCannotBeWritten(path)) {
            OpenOwned(path, !wasOwner);
        } else {
            OpenHistoryDbForReading(g_HistoryDb, path);
            g_HistoryDb.SetBusyTimeout(kHistoryDbBusyTimeoutMs);
        }
    } catch (const std::exception& e) {
        g_HistoryDb.Close();
        if (error) {
            *error = FailureText("历史数据库 " + path + " 无法打开", e);
        }
        return owner && IsBusyError(e) ? HistoryDbOpening::Busy : HistoryDbOpening::Failed;
    }
    g_bHistoryDbOpen = true;
    return HistoryDbOpening::Owned;
}

bool OpenHistoryDb(std::string* error, bool* inUse)
{
    const HistoryDbOpening opening = OpenHistoryDbAs(error);
    if (inUse) {
        *inUse = opening == HistoryDbOpening::ReadOnly || opening == HistoryDbOpening::Busy;
    }
    return opening == HistoryDbOpening::Owned || opening == HistoryDbOpening::ReadOnly;
}

bool HistoryDbIsReadOnly()
{
    return g_readOnly;
}

void CloseHistoryDb()
{
    CancelHistoryJobs();
    std::unique_lock connection(HistoryDbConnectionLock());
    // Rows a stopped writer could not fold go into this file, not into one opened later.
    if (g_HistoryDb.IsOpen() && OwnsHistoryDb(GetDatabasePath())) {
        GetSQLTaskPool().FoldRecentRows();
        GiveTheLogBack(g_HistoryDb);
    }
    g_HistoryDb.Close();
    g_bHistoryDbOpen = false;
    g_readOnly = false;
    DropKeptOwnersFileReads();
}

std::string HistoryDbFile()
{
    const std::string path = GetDatabasePath();
    std::string target;
    int code = 0;
    return ResolveSaveTarget(path, target, code) ? target : path;
}

namespace {

std::mutex g_failureLock;
std::string g_lastFailure;

}  // namespace

std::string LastHistoryDbFailure()
{
    std::lock_guard lock(g_failureLock);
    return g_lastFailure;
}

void NoteHistoryDbFailure(const std::string& why)
{
    std::lock_guard lock(g_failureLock);
    g_lastFailure = why;
}

void InterruptHistoryDb(std::thread::id thread)
{
    g_HistoryDb.InterruptThread(thread);
}

void ResumeHistoryDb()
{
    g_HistoryDb.ClearInterrupt();
}
