#include "history/RecentRows.h"

#include "history/SqliteDb.h"
#include "history/SqliteException.h"
#include "history/SqliteTransaction.h"
#include "model/ChartSettings.h"

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <filesystem>

namespace {

struct RecentTable {
    const char* name;
    const char* columns;
};
constexpr std::array<RecentTable, 2> kRecentTables{{
    {"history", "stime, station, deviceid, channelid, pv"},
    {"alarm", "stime, station, deviceid, channelid, type, val"},
}};

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c;
        if (c == '\'') {
            quoted += '\'';
        }
    }
    return quoted + "'";
}

// The database's definition of `table` made for the attached file.
std::string MirroredDefinition(CSqliteDb& db, const char* table)
{
    CSqliteStatement query =
        db.Prepare(std::string("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = '") + table + "';");
    if (!query.Step()) {
        throw std::runtime_error(std::string("no table ") + table);
    }
    const std::string sql = query.ColumnText(0);
    const size_t columns = sql.find('(');
    if (columns == std::string::npos) {
        throw std::runtime_error(std::string("unreadable definition of ") + table);
    }
    return std::string("CREATE TABLE IF NOT EXISTS recent.") + table + " " + sql.substr(columns) + ";";
}

void RemoveRecentFiles()
{
    std::error_code ignored;
    for (const char* suffix : {"", "-journal"}) {
        std::filesystem::remove(RecentRowsPath() + suffix, ignored);
    }
}

}  // namespace

std::string RecentRowsPath()
{
    return GetDatabasePath() + "-recent";
}

void AttachRecentRows(CSqliteDb& db)
{
    db.ExecDml("ATTACH DATABASE " + Quoted(RecentRowsPath()) + " AS recent;");
    // Small pages: a second's commit journals and rewrites only the little it touches.
    db.ExecDml("PRAGMA recent.page_size = 1024;");
    for (const RecentTable& table : kRecentTables) {
        db.ExecDml(MirroredDefinition(db, table.name));
    }
}

size_t RecentRowCount(CSqliteDb& db)
{
    size_t rows = 0;
    for (const RecentTable& table : kRecentTables) {
        rows += static_cast<size_t>(db.ExecScalar(std::string("SELECT COUNT(*) FROM recent.") + table.name + ";"));
    }
    return rows;
}

namespace {

// The rows one by one, each refused row left out; on a refusal of the whole move.
void MoveRowByRow(CSqliteDb& db, const RecentTable& table, const std::string& move, FoldResult& result)
{
    CSqliteStatement ids = db.Prepare(std::string("SELECT id FROM recent.") + table.name + " ORDER BY id;");
    CSqliteStatement one = db.Prepare(move + " WHERE id = ?;");
    while (ids.Step()) {
        one.BindInt64(1, ids.ColumnInt64(0));
        try {
            one.StepOnce();
            ++result.moved;
        } catch (const CSqliteException& e) {
            if (e.Code() != SQLITE_CONSTRAINT || !db.InTransaction()) {
                throw;
            }
            ++result.refused;
            if (result.error.empty()) {
                result.error = e.what();
            }
        }
    }
}

}  // namespace

FoldResult FoldRecentRows(CSqliteDb& db)
{
    CSqliteTransaction transaction(db);
    FoldResult result;
    for (const RecentTable& table : kRecentTables) {
        const std::string columns = table.columns;
        const std::string move = std::string("INSERT INTO main.") + table.name + " (" + columns + ") SELECT " +
                                 columns + " FROM recent." + table.name;
        try {
            result.moved += static_cast<size_t>(db.ExecDml(move + " ORDER BY id;"));
        } catch (const CSqliteException& e) {
            if (e.Code() != SQLITE_CONSTRAINT || !db.InTransaction()) {
                throw;
            }
            MoveRowByRow(db, table, move, result);
        }
        db.ExecDml(std::string("DELETE FROM recent.") + table.name + ";");
    }
    transaction.Commit();
    return result;
}

void FoldLeftoverRecentRows(CSqliteDb& db)
{
    if (!std::filesystem::exists(RecentRowsPath())) {
        return;
    }
    try {
        AttachRecentRows(db);
        FoldRecentRows(db);
        db.ExecDml("DETACH DATABASE recent;");
        RemoveRecentFiles();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "history rows left in %s: %s\n", RecentRowsPath().c_str(), e.what());
        try {
            db.ExecDml("DETACH DATABASE recent;");
        } catch (const std::exception&) {
        }
    }
}
