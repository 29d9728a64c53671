#include "history/RecentRows.h"

#include "history/HistoryNotices.h"
#include "history/SqliteDb.h"
#include "history/SqliteException.h"
#include "history/SqliteTransaction.h"
#include "model/ChartSettings.h"

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <system_error>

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

}  // namespace

void RemoveRecentRowsFile()
{
    std::error_code ignored;
    for (const char* suffix : {"", "-journal"}) {
        std::filesystem::remove(RecentRowsPath() + suffix, ignored);
    }
}

std::string RecentRowsPath()
{
    return GetDatabasePath() + "-recent";
}

namespace {

// Attaches the file as it is; raises when it cannot serve: not a database, damaged, tables of
// other columns, or a file the engine opened for reading only.
void AttachUsable(CSqliteDb& db)
{
    db.ExecDml("ATTACH DATABASE " + Quoted(RecentRowsPath()) + " AS recent;");
    if (db.IsReadOnly("recent")) {
        throw std::runtime_error("attempt to write a readonly database");
    }
    // Small pages: a second's commit journals and rewrites only the little it touches.
    db.ExecDml("PRAGMA recent.page_size = 1024;");
    for (const RecentTable& table : kRecentTables) {
        db.ExecDml(MirroredDefinition(db, table.name));
        db.Prepare(std::string("SELECT id, ") + table.columns + " FROM recent." + table.name + " LIMIT 0;");
    }
    CSqliteStatement check = db.Prepare("PRAGMA recent.quick_check;");
    if (!check.Step() || check.ColumnText(0) != "ok") {
        throw std::runtime_error("database disk image is malformed: " + check.ColumnText(0));
    }
}

void DetachQuietly(CSqliteDb& db)
{
    try {
        db.ExecDml("DETACH DATABASE recent;");
    } catch (const std::exception&) {
    }
}

std::string DatedAsideName()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return RecentRowsPath() + "-damaged-" + stamp;
}

// Copies what can be read of `table` in the file at `path` into the database of `db`; the
// rows read up to the first unreadable page.
size_t SalvageTable(CSqliteDb& db, const std::string& path, const RecentTable& table)
{
    CSqliteDb damaged;
    damaged.Open(path, SQLITE_OPEN_READONLY);
    // Lets the engine read a file shorter than its header says, up to where it ends.
    damaged.ExecDml("PRAGMA writable_schema = ON;");
    CSqliteStatement read = damaged.Prepare(std::string("SELECT ") + table.columns + " FROM " + table.name +
                                            " ORDER BY rowid;");
    const std::string columns = table.columns;
    const int count = static_cast<int>(std::count(columns.begin(), columns.end(), ',')) + 1;
    std::string places = "?";
    for (int i = 1; i < count; ++i) {
        places += ", ?";
    }
    CSqliteStatement insert =
        db.Prepare(std::string("INSERT INTO main.") + table.name + " (" + columns + ") VALUES (" + places + ");");
    size_t saved = 0;
    try {
        while (read.Step()) {
            insert.Reset();
            for (int i = 0; i < count; ++i) {
                insert.BindValue(i + 1, read, i);
            }
            insert.StepOnce();
            ++saved;
        }
    } catch (const CSqliteException& e) {
        if (IsBusyError(e)) {
            throw;
        }
    }
    return saved;
}

// The rows that can be read from the file set aside at `path`, into the database at once.
size_t SalvageRows(CSqliteDb& db, const std::string& path)
{
    size_t saved = 0;
    try {
        CSqliteTransaction transaction(db);
        for (const RecentTable& table : kRecentTables) {
            try {
                saved += SalvageTable(db, path, table);
            } catch (const std::exception& e) {
                if (IsBusyError(e)) {
                    throw;
                }
            }
        }
        transaction.Commit();
    } catch (const std::exception&) {
        return 0;
    }
    return saved;
}

// Puts the unusable file (and its journal) aside under a dated name, folds what can be read
// of it and tells the user once.
void SetAside(CSqliteDb& db, const std::string& why)
{
    namespace fs = std::filesystem;
    const std::string aside = DatedAsideName();
    std::error_code code;
    fs::rename(RecentRowsPath(), aside, code);
    if (code && code != std::errc::no_such_file_or_directory) {
        throw std::runtime_error(FolderText(code.message()));
    }
    std::error_code ignored;
    fs::rename(RecentRowsPath() + "-journal", aside + "-journal", ignored);
    if (code) {
        return;  // nothing was there to set aside
    }
    const size_t saved = SalvageRows(db, aside);
    TellHistoryNotice(FailureText("历史数据库旁的近期记录文件无法使用，已移至 " + aside + "；其中读出的 " +
                                      std::to_string(saved) + " 条记录已并入数据库，记录照常进行。",
                                  why));
}

}  // namespace

std::string FolderText(const std::string& cause)
{
    const std::string folder = std::filesystem::path(GetDatabasePath()).parent_path().string();
    return FailureText("数据库目录 " + folder + " 无法写入，历史数据无法记录", cause);
}

void AttachRecentRows(CSqliteDb& db)
{
    try {
        AttachUsable(db);
        return;
    } catch (const std::exception& e) {
        DetachQuietly(db);
        if (IsBusyError(e)) {
            throw;
        }
        if (access(std::filesystem::path(RecentRowsPath()).parent_path().c_str(), W_OK) != 0) {
            throw std::runtime_error(FolderText(std::error_code(errno, std::generic_category()).message()));
        }
        SetAside(db, e.what());
    }
    try {
        AttachUsable(db);
    } catch (const std::exception& e) {
        DetachQuietly(db);
        throw std::runtime_error(FolderText(e.what()));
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
        RemoveRecentRowsFile();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "history rows left in %s: %s\n", RecentRowsPath().c_str(), e.what());
        try {
            db.ExecDml("DETACH DATABASE recent;");
        } catch (const std::exception&) {
        }
    }
}
