#include "history/HistoryDbSharedRead.h"

#include "history/HistoryJobConnection.h"
#include "history/HistoryNotices.h"
#include "history/HistorySchema.h"
#include "history/RecentRows.h"
#include "history/SqliteDb.h"
#include "history/SqliteException.h"
#include "history/SqliteTransaction.h"
#include "model/ChartSettings.h"

#include <sqlite3.h>

#include <vector>

namespace {

// Opens the database for reading with the file of recent rows beside it (when there is one)
// and starts the read transaction over both: the database first, as a fold locks it first.
// Returns the tables of logged rows that the file of recent rows holds.
std::vector<RecentTable> BeginSharedRead(CSqliteDb& db)
{
    db.Open(GetDatabasePath(), SQLITE_OPEN_READONLY);
    db.SetBusyTimeout(kHistoryDbBusyTimeoutMs);
    if (const std::atomic<bool>* cancel = JobCancelFlag()) {
        db.SetCancelFlag(cancel);
    }
    bool attached = true;
    try {
        // A connection for reading attaches for reading: a missing file stays missing.
        db.ExecDml("ATTACH DATABASE " + QuotedSql(RecentRowsPath()) + " AS recent;");
    } catch (const CSqliteException& e) {
        if (e.Code() != SQLITE_CANTOPEN) {
            throw;
        }
        attached = false;  // no file: every row is folded
    }
    db.ExecDml("BEGIN;");
    db.ExecScalar("SELECT COUNT(*) FROM main.sqlite_master;");
    std::vector<RecentTable> tables;
    for (const RecentTable& table : kRecentTables) {
        if (attached && db.ExecScalar(std::string("SELECT COUNT(*) FROM recent.sqlite_master WHERE type = 'table' "
                                                  "AND name = '") + table.name + "';") > 0) {
            tables.push_back(table);
        }
    }
    return tables;
}

// `history` and `alarm` as the rows of both files, those of the file of recent rows numbered
// after the database's as a fold numbers them.
void ShowBothFiles(CSqliteDb& db, const std::vector<RecentTable>& tables)
{
    for (const RecentTable& table : tables) {
        const std::string name = table.name;
        const std::string columns = table.columns;
        db.ExecDml("CREATE TEMP VIEW " + name + " AS SELECT id, " + columns + " FROM main." + name +
                   " UNION ALL SELECT id + (SELECT IFNULL(MAX(id), 0) FROM main." + name + "), " + columns +
                   " FROM recent." + name + ";");
    }
}

}  // namespace

bool ReadWithOwnersRows(const std::function<bool(CSqliteDb&)>& work, std::string* error)
{
    try {
        CSqliteDb db;
        ShowBothFiles(db, BeginSharedRead(db));
        const bool done = work(db);
        db.ExecDml("COMMIT;");
        return done;
    } catch (const std::exception& e) {
        if (error) {
            *error = FailureText("读取历史数据库失败", e);
        }
        return false;
    }
}

void CopyWithOwnersRows(const std::string& copyPath)
{
    CSqliteDb source;
    const std::vector<RecentTable> tables = BeginSharedRead(source);
    CSqliteDb copy;
    copy.Open(copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    source.BackupTo(copy);
    CSqliteTransaction transaction(copy);
    for (const RecentTable& table : tables) {
        const std::string columns = table.columns;
        CSqliteStatement read =
            source.Prepare("SELECT " + columns + " FROM recent." + table.name + " ORDER BY id;");
        const int count = read.ColumnCount();
        std::string places = "?";
        for (int i = 1; i < count; ++i) {
            places += ", ?";
        }
        CSqliteStatement insert =
            copy.Prepare(std::string("INSERT INTO ") + table.name + " (" + columns + ") VALUES (" + places + ");");
        while (read.Step()) {
            for (int i = 0; i < count; ++i) {
                insert.BindValue(i + 1, read, i);
            }
            insert.StepOnce();
        }
    }
    transaction.Commit();
}
