#include "history/HistoryDbSharedRead.h"

#include "history/HistoryDb.h"
#include "history/HistoryDbSharedReadOwnersFile.h"
#include "history/HistoryJobConnection.h"
#include "history/HistoryNotices.h"
#include "history/HistorySchema.h"
#include "history/OwnersRecentKeys.h"
#include "history/RecentRows.h"
#include "history/SqliteDb.h"
#include "history/SqliteException.h"
#include "history/SqliteTransaction.h"
#include "history/StepProbe.h"
#include "model/ChartSettings.h"

#include <sqlite3.h>

#include <map>
#include <vector>

namespace {

// The copy of the owner's unfolded rows of `table` on the reading connection.
std::string OwnersRowsCopy(const char* table)
{
    return std::string("owners_") + table;
}

// The statement that reads the owner's rows of `table` that `need` asks for (but the devices
// and channels of `history`, see OwnersRecentKeys.h).
std::string OwnersRowsSql(const RecentTable& table, const OwnersRowsNeed& need)
{
    const std::string columns = table.columns;
    const bool narrowed = std::string(table.name) == "history" && !need.historyCondition.empty();
    return "SELECT id, " + columns + " FROM " + table.name + (narrowed ? " WHERE " + need.historyCondition : "") +
           " ORDER BY id;";
}

// Inserts every row of `read` into `copy`, a temporary table of `db` of as many columns.
void CopyRows(CSqliteStatement& read, CSqliteDb& db, const std::string& copy)
{
    const int count = read.ColumnCount();
    std::string places = "?";
    for (int i = 1; i < count; ++i) {
        places += ", ?";
    }
    CSqliteStatement insert = db.Prepare("INSERT INTO temp." + copy + " VALUES (" + places + ");");
    while (read.Step()) {
        for (int i = 0; i < count; ++i) {
            insert.BindValue(i + 1, read, i);
        }
        insert.StepOnce();
    }
}

// The tables of logged rows that the owner's file holds.
std::vector<RecentTable> OwnersTables(CSqliteDb& recent)
{
    std::vector<RecentTable> tables;
    for (const RecentTable& table : kRecentTables) {
        if (recent.ExecScalar(std::string("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '") +
                              table.name + "';") > 0) {
            tables.push_back(table);
        }
    }
    return tables;
}

// Notes on `db` how many rows `table` of the owner's file (read on `recent`) holds.
void NoteOwnersRowCount(CSqliteDb& recent, CSqliteDb& db, const RecentTable& table)
{
    db.ExecDml("CREATE TEMP TABLE IF NOT EXISTS owners_counts (name TEXT PRIMARY KEY, rows INTEGER);");
    db.ExecDml("INSERT OR REPLACE INTO temp.owners_counts VALUES (" + QuotedSql(table.name) + ", " +
               std::to_string(recent.ExecScalar(std::string("SELECT COUNT(*) FROM ") + table.name + ";")) + ");");
}

// Copies the owner's rows not yet folded that `need` asks for into temporary tables of `db`, in
// a short read of the file of recent rows at `recentPath` on a connection of its own (the
// owner's commits go on beside it: the file keeps a write-ahead log). Returns the tables copied.
std::vector<RecentTable> CopyOwnersRecentRowsOnce(CSqliteDb& db, const OwnersRowsNeed& need,
                                                  const std::string& recentPath)
{
    OwnersFileRead read;
    if (!read.Begin(recentPath)) {
        return {};  // no file: every row is folded
    }
    CSqliteDb& recent = read.Db();
    std::vector<RecentTable> tables;
    for (const RecentTable& table : OwnersTables(recent)) {
        const std::string copy = OwnersRowsCopy(table.name);
        db.ExecDml("CREATE TEMP TABLE " + copy + " AS SELECT id, " + table.columns + " FROM main." + table.name +
                   " LIMIT 0;");
        if (need.countOnly) {
            NoteOwnersRowCount(recent, db, table);
        } else if (need.keysOnly && std::string(table.name) == "history") {
            CopyOwnersHistoryKeys(recent, recentPath, db, copy);
        } else {
            CSqliteStatement read = recent.Prepare(OwnersRowsSql(table, need));
            CopyRows(read, db, copy);
        }
        tables.push_back(table);
    }
    read.End();
    return tables;
}

// Drops the copies a failed attempt left on `db`.
void DropOwnersRowsCopies(CSqliteDb& db)
{
    for (const RecentTable& table : kRecentTables) {
        db.ExecDml("DROP TABLE IF EXISTS temp." + OwnersRowsCopy(table.name) + ";");
    }
    db.ExecDml("DROP TABLE IF EXISTS temp.owners_counts;");
}

// CopyOwnersRecentRowsOnce, tried again when the owner removed or replaced the file or its log
// while it was read (a fold that moved its rows into the database, or a new file after one): the
// engine then fails the read with an I/O error, and the next attempt reads what is there now.
std::vector<RecentTable> CopyOwnersRecentRows(CSqliteDb& db, const OwnersRowsNeed& need)
{
    constexpr int kAttempts = 3;
    const std::string recentPath = OwnersRecentRowsPath();
    for (int attempt = 1;; ++attempt) {
        const OwnersFileRead::Files before = OwnersFileRead::Files::At(recentPath);
        try {
            return CopyOwnersRecentRowsOnce(db, need, recentPath);
        } catch (const CSqliteException&) {
            if (attempt == kAttempts || OwnersFileRead::Files::At(recentPath) == before) {
                throw;
            }
            DropOwnersRowsCopies(db);
        }
    }
}

// The highest row number of each table of the database now: the rows a fold adds later get
// higher ones.
std::map<std::string, int64_t> LastRowIds(CSqliteDb& db)
{
    std::map<std::string, int64_t> ids;
    for (const RecentTable& table : kRecentTables) {
        ids[table.name] = db.ExecScalar(std::string("SELECT IFNULL(MAX(rowid), 0) FROM main.") + table.name + ";");
    }
    return ids;
}

// Leaves out of the copy the rows that a fold moved into the database between the copy and the
// read transaction: the read finds them in the database.
void DropRowsFoldedMeanwhile(CSqliteDb& db, const std::vector<RecentTable>& copied,
                             const std::map<std::string, int64_t>& lastIds)
{
    for (const RecentTable& table : copied) {
        const std::string key = table.key;
        db.ExecDml("DELETE FROM temp." + OwnersRowsCopy(table.name) + " WHERE (" + key + ") IN (SELECT " + key +
                   " FROM main." + table.name + " WHERE rowid > " + std::to_string(lastIds.at(table.name)) + ");");
    }
}

// Counts the owner's rows not yet folded again, after a fold moved some of the rows counted.
void CountOwnersRowsAgain(CSqliteDb& db)
{
    db.ExecDml("DELETE FROM temp.owners_counts;");
    OwnersFileRead read;
    if (read.Begin(OwnersRecentRowsPath())) {
        for (const RecentTable& table : OwnersTables(read.Db())) {
            NoteOwnersRowCount(read.Db(), db, table);
        }
        read.End();
    }
}

// Copies the owner's rows not yet folded, then opens a read transaction on `db`, open on the
// database: neither waits for a fold nor holds one up (the database keeps a write-ahead log),
// and a row that a fold moved in between is read once, from the database.
std::vector<RecentTable> BeginSharedRead(CSqliteDb& db, const OwnersRowsNeed& need)
{
    db.SetBusyTimeout(kHistoryDbBusyTimeoutMs);
    db.ExecDml("PRAGMA temp_store = MEMORY;");  // the copy needs no room on a full disk
    if (const std::atomic<bool>* cancel = JobCancelFlag()) {
        db.SetCancelFlag(cancel);
    }
    const std::map<std::string, int64_t> lastIds = LastRowIds(db);
    const std::vector<RecentTable> tables = CopyOwnersRecentRows(db, need);
    ReachStep();
    db.ExecDml("BEGIN;");
    db.ExecScalar("SELECT COUNT(*) FROM main.sqlite_master;");
    if (need.countOnly && LastRowIds(db) != lastIds) {
        CountOwnersRowsAgain(db);
    }
    DropRowsFoldedMeanwhile(db, tables, lastIds);
    return tables;
}

// `history` and `alarm` as the rows of the database and of the copy, those of the copy
// numbered after the database's as a fold numbers them.
void ShowBothFiles(CSqliteDb& db, const std::vector<RecentTable>& tables)
{
    for (const RecentTable& table : tables) {
        const std::string name = table.name;
        const std::string columns = table.columns;
        db.ExecDml("CREATE TEMP VIEW " + name + " AS SELECT id, " + columns + " FROM main." + name +
                   " UNION ALL SELECT id + (SELECT IFNULL(MAX(id), 0) FROM main." + name + "), " + columns +
                   " FROM temp." + OwnersRowsCopy(table.name) + ";");
    }
}

}  // namespace

int64_t OwnersRowCount(CSqliteDb& db, const std::string& table)
{
    if (db.ExecScalar("SELECT COUNT(*) FROM temp.sqlite_master WHERE name = 'owners_counts';") == 0) {
        return 0;
    }
    return db.ExecScalar("SELECT IFNULL((SELECT rows FROM temp.owners_counts WHERE name = " + QuotedSql(table) +
                         "), 0);");
}

std::vector<std::string> TablesBehind(CSqliteDb& db, const std::string& table)
{
    if (db.ExecScalar("SELECT COUNT(*) FROM temp.sqlite_master WHERE type = 'view' AND name = " + QuotedSql(table) +
                      ";") == 0) {
        return {table};
    }
    return {"main." + table, "temp." + OwnersRowsCopy(table.c_str())};
}

bool ReadWithOwnersRows(const std::function<bool(CSqliteDb&)>& work, std::string* error, const OwnersRowsNeed& need)
{
    // A job's thread reads on its own connection, kept between its reads; any other on a new one.
    HistoryJobConnection* kept = JobConnection();
    try {
        CSqliteDb fresh;
        CSqliteDb& db = kept ? kept->ForRead(GetDatabasePath()) : fresh;
        if (!kept) {
            OpenHistoryDbForReading(fresh, GetDatabasePath());
        }
        ShowBothFiles(db, BeginSharedRead(db, need));
        const bool done = work(db);
        db.ExecDml("COMMIT;");
        if (kept) {
            kept->AfterRead();
        }
        return done;
    } catch (const std::exception& e) {
        if (kept) {
            kept->Discard();
        }
        if (error) {
            *error = FailureText("读取历史数据库失败", e);
        }
        return false;
    }
}

void CopyWithOwnersRows(const std::string& copyPath)
{
    CSqliteDb source;
    OpenHistoryDbForReading(source, GetDatabasePath());
    const std::vector<RecentTable> tables = BeginSharedRead(source, {});
    ReachStep();
    CSqliteDb copy;
    copy.Open(copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    source.BackupTo(copy);
    // One file, whatever log the database keeps.
    copy.ExecDml("PRAGMA journal_mode = DELETE;");
    ReachStep();
    CSqliteTransaction transaction(copy);
    for (const RecentTable& table : tables) {
        const std::string columns = table.columns;
        CSqliteStatement read =
            source.Prepare("SELECT " + columns + " FROM temp." + OwnersRowsCopy(table.name) + " ORDER BY id;");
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
    ReachStep();
    transaction.Commit();
    ReachStep();
}
