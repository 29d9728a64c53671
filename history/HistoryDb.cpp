#include "history/HistoryDb.h"

#include "history/HistoryDbAccess.h"
#include "history/HistorySchema.h"
#include "history/SqliteTransaction.h"
#include "model/ChartSettings.h"
#include "platform/OleDate.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>

CSqliteDb g_HistoryDb;
std::atomic<bool> g_bHistoryDbOpen{false};

namespace {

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

// Creates the missing tables (the identification rows only with a new `authorize` table) and
// the indexes, all or nothing.
void PrepareSchema(CSqliteDb& db, int64_t now)
{
    CSqliteTransaction transaction(db);
    bool authorizeCreated = false;
    for (const HistoryTable& table : kHistoryTables) {
        if (db.ExecScalar(TableExistsQuery(table.name)) <= 0) {
            db.ExecDml(table.createStatement);
            authorizeCreated = authorizeCreated || std::string_view(table.name) == "authorize";
        }
    }
    if (authorizeCreated) {
        InsertAuthorizeRows(db, now);
    }
    for (const char* index : kHistoryIndexes) {
        db.ExecDml(index);
    }
    transaction.Commit();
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

bool OpenHistoryDb(std::string* error)
{
    const int64_t now = std::time(nullptr);
    const std::string path = GetDatabasePath();
    std::unique_lock connection(HistoryDbConnectionLock());
    g_bHistoryDbOpen = false;
    try {
        g_HistoryDb.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        g_HistoryDb.SetBusyTimeout(kHistoryDbBusyTimeoutMs);
        PrepareSchema(g_HistoryDb, now);
    } catch (const std::exception& e) {
        g_HistoryDb.Close();
        if (error) {
            *error = path + ": " + e.what();
        }
        return false;
    }
    g_bHistoryDbOpen = true;
    return true;
}

void CloseHistoryDb()
{
    std::unique_lock connection(HistoryDbConnectionLock());
    g_HistoryDb.Close();
    g_bHistoryDbOpen = false;
}

void InterruptHistoryDb()
{
    std::shared_lock connection(HistoryDbConnectionLock());
    if (g_bHistoryDbOpen) {
        g_HistoryDb.Interrupt();
    }
}

void ResumeHistoryDb()
{
    g_HistoryDb.ClearInterrupt();
}
