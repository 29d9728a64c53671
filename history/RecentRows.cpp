#include "history/RecentRows.h"

#include "history/HistoryDbOwner.h"
#include "history/HistoryNotices.h"
#include "history/SetAsideRows.h"
#include "history/SqliteDb.h"
#include "history/SqliteException.h"
#include "history/SqliteTransaction.h"
#include "model/ChartSettings.h"
#include "platform/AtomicFile.h"

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

std::string QuotedSql(const std::string& text)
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

namespace {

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

std::string WithoutAutoincrement(std::string definition)
{
    for (size_t at; (at = definition.find(" AUTOINCREMENT")) != std::string::npos;) {
        definition.erase(at, 14);
    }
    return definition;
}

void RemoveRecentRowsFile(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    for (const char* suffix : kCompanionSuffixes) {
        std::filesystem::remove(path + suffix, ignored);
    }
}

bool IsCompanionPath(const std::string& path)
{
    return std::any_of(kCompanionSuffixes.begin(), kCompanionSuffixes.end(),
                       [&](const char* suffix) { return path.ends_with(suffix); });
}

bool RenameWithCompanions(const std::string& path, const std::string& to, std::error_code& code)
{
    std::filesystem::rename(path, to, code);
    if (code) {
        return false;
    }
    std::error_code ignored;
    std::filesystem::rename(path + "-journal", to + "-journal", ignored);
    std::filesystem::rename(path + "-wal", to + "-wal", ignored);
    std::filesystem::remove(path + "-shm", ignored);
    return true;
}

std::string RecentRowsPath()
{
    return GetDatabasePath() + "-recent";
}

std::string OwnersRecentRowsPath()
{
    const std::string name = RecordedRecentFileName(GetDatabasePath());
    if (name.empty()) {
        return RecentRowsPath();
    }
    const std::string path = (std::filesystem::path(RecentRowsPath()).parent_path() / name).string();
    return IsDatedRecentRowsPath(path) ? path : RecentRowsPath();
}

bool IsDatedRecentRowsPath(const std::string& path)
{
    const std::string prefix = RecentRowsPath() + "-";
    return path.size() > prefix.size() && path.starts_with(prefix) &&
           std::isdigit(static_cast<unsigned char>(path[prefix.size()])) && !IsCompanionPath(path);
}

namespace {

RecentFileLayout g_layout;

constexpr char kDatabaseMagic[] = "SQLite format 3";
constexpr uint32_t kLogMagic = 0x377f0682;  // the lowest bit tells the checksums' byte order

// The first `size` bytes of the file at `path` (fewer when it is shorter).
std::string HeadOf(const std::string& path, size_t size)
{
    std::string head(size, '\0');
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return {};
    }
    head.resize(std::fread(head.data(), 1, size, file));
    std::fclose(file);
    return head;
}

// True when a file at `path` holds at least a byte.
bool HoldsBytes(const std::string& path)
{
    std::error_code missing;
    const uintmax_t size = std::filesystem::file_size(path, missing);
    return !missing && size > 0;
}

uint32_t BigEndianAt(const std::string& bytes, size_t at, size_t length)
{
    uint32_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// What a database file's header says of its layout.
struct DatabaseHeader {
    bool database = false;  // the header starts as a database's
    uint32_t pageSize = 0;
    bool logMode = false;  // the file is in a write-ahead log's mode
};

DatabaseHeader HeaderOf(const std::string& path)
{
    const std::string head = HeadOf(path, 100);
    DatabaseHeader header;
    if (head.size() < 100 || head.compare(0, sizeof kDatabaseMagic, kDatabaseMagic, sizeof kDatabaseMagic) != 0) {
        return header;
    }
    header.database = true;
    const uint32_t size = BigEndianAt(head, 16, 2);
    header.pageSize = size == 1 ? 65536 : size;
    header.logMode = head[18] == 2 && head[19] == 2;
    return header;
}

// The page size of the write-ahead log at `path`; 0 when there is none or it is no log.
uint32_t LogPageSize(const std::string& path)
{
    const std::string head = HeadOf(path, 32);
    if (head.size() < 32 || (BigEndianAt(head, 0, 4) & ~1u) != kLogMagic) {
        return 0;
    }
    return BigEndianAt(head, 8, 4);
}

}  // namespace

bool RecentFileWrittenOver(const std::string& path)
{
    const DatabaseHeader header = HeaderOf(path);
    if (!header.database) {
        return HoldsBytes(path);
    }
    const uint32_t logPageSize = LogPageSize(path + "-wal");
    const bool logLayout = std::string_view(g_layout.journalMode) == "WAL";
    return header.logMode != logLayout || (logPageSize != 0 && logPageSize != header.pageSize);
}

std::string SetAsideForeignLog(const std::string& path)
{
    const uint32_t logPageSize = LogPageSize(path + "-wal");
    const DatabaseHeader header = HeaderOf(path);
    if (logPageSize == 0 || !header.database || (header.logMode && header.pageSize == logPageSize)) {
        return {};
    }
    const std::string aside = NewSetAsidePath(SetAsideKind::Damaged);
    std::error_code code;
    std::filesystem::rename(path + "-wal", aside, code);
    if (code) {
        throw std::runtime_error(FolderText(code.message()));
    }
    std::filesystem::remove(path + "-shm", code);
    return aside;
}

namespace {

// A file that cannot serve as the file of recent rows whatever is retried: damaged, not a
// database, or tables of other columns.
class UnusableFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A sound database that is not a file of recent rows: it is kept, never folded.
class ForeignFile : public UnusableFile {
public:
    using UnusableFile::UnusableFile;
};

bool IsUnusable(const std::exception& e)
{
    if (dynamic_cast<const UnusableFile*>(&e)) {
        return true;
    }
    const auto* engine = dynamic_cast<const CSqliteException*>(&e);
    return engine && (engine->Code() == SQLITE_CORRUPT || engine->Code() == SQLITE_NOTADB);
}

// The database's definition of `table` for the attached file (without AUTOINCREMENT in the
// program's layout).
std::string RecentDefinition(CSqliteDb& db, const char* table)
{
    const std::string definition = MirroredDefinition(db, table);
    return g_layout.autoincrement ? definition : WithoutAutoincrement(definition);
}

// A file of recent rows holds no table but `history` and `alarm` (and the engine's own).
void RefuseOtherTables(CSqliteDb& db, const std::string& schema)
{
    CSqliteStatement others = db.Prepare("SELECT name FROM " + schema + ".sqlite_master WHERE type = 'table' AND "
                                         "name NOT IN ('history', 'alarm') AND name NOT LIKE 'sqlite%';");
    if (others.Step()) {
        throw ForeignFile("foreign table " + others.ColumnText(0));
    }
}

// Attaches the file as it is; raises when it cannot serve: UnusableFile (or the engine's
// corruption) for a damaged file or a foreign one, the engine's error otherwise.
void AttachUsable(CSqliteDb& db, const std::string& path)
{
    // The engine would read the pages of the file's log over a head that is no database's.
    if (!HeaderOf(path).database && HoldsBytes(path)) {
        throw UnusableFile("file is not a database");
    }
    db.ExecDml("ATTACH DATABASE " + QuotedSql(path) + " AS recent;");
    if (db.IsReadOnly("recent")) {
        throw CSqliteException("ATTACH", SQLITE_READONLY, "attempt to write a readonly database");
    }
    db.ExecDml("PRAGMA recent.page_size = " + std::to_string(g_layout.pageSize) + ";");
    db.ExecDml(std::string("PRAGMA recent.journal_mode = ") + g_layout.journalMode + ";");
    // A committed row survives a crash of the machine: the log is synced at each commit.
    db.ExecDml("PRAGMA recent.synchronous = FULL;");
    db.ExecDml("PRAGMA recent.journal_size_limit = 65536;");
    RefuseOtherTables(db, "recent");
    for (const RecentTable& table : kRecentTables) {
        db.ExecDml(RecentDefinition(db, table.name));
        try {
            db.Prepare(std::string("SELECT id, ") + table.columns + " FROM recent." + table.name + " LIMIT 0;");
        } catch (const CSqliteException& e) {
            if (e.Code() != SQLITE_ERROR) {
                throw;
            }
            throw ForeignFile(std::string("foreign table ") + table.name + ": " + e.what());
        }
    }
    CSqliteStatement check = db.Prepare("PRAGMA recent.quick_check;");
    if (!check.Step() || check.ColumnText(0) != "ok") {
        throw UnusableFile("database disk image is malformed: " + check.ColumnText(0));
    }
}

void DetachQuietly(CSqliteDb& db)
{
    try {
        db.ExecDml("DETACH DATABASE recent;");
    } catch (const std::exception&) {
    }
}

// Puts the unusable file (and its journal) aside under a dated name and tells the user once:
// a database of other tables is kept as it is; of a damaged file, what can be read goes into
// the database now, or with a later fold when the database is busy.
void SetAside(CSqliteDb& db, const std::string& path, const std::string& why, bool foreign, const std::string& rescued)
{
    namespace fs = std::filesystem;
    const std::string aside = NewSetAsidePath(foreign ? SetAsideKind::Foreign : SetAsideKind::Damaged);
    std::error_code code;
    if (!RenameWithCompanions(path, aside, code)) {
        if (code != std::errc::no_such_file_or_directory) {
            throw std::runtime_error(FolderText(code.message()));
        }
        return;  // nothing was there to set aside
    }
    std::error_code ignored;
    const std::string file = "历史数据库旁的近期记录文件无法使用，已移至 " + aside;
    if (foreign) {
        TellHistoryNotice(FailureText(file + "；它不是本程序的记录文件，未作改动" + rescued + "，记录照常进行。", why));
        return;
    }
    try {
        const size_t saved = FoldSetAsideFile(db, aside);
        // A file that gave rows is removed; one that gave none stays for the user.
        const std::string rows = fs::exists(aside, ignored) ? "；其中读不出任何记录，该文件保留未动"
                                 : saved > 0 ? "；其中读出的 " + std::to_string(saved) + " 条记录已并入数据库，该文件已删除"
                                             : "；其中的记录数据库中都已有，该文件已删除";
        TellHistoryNotice(FailureText(file + rows + rescued + "，记录照常进行。", why));
    } catch (const std::exception& e) {
        TellHistoryNotice(FailureText(file + "；其中的记录将在数据库空闲时并入（" + std::string(e.what()) + "）" +
                                          rescued + "，记录照常进行。",
                                      why));
    }
}

}  // namespace

void SetRecentFileLayout(const RecentFileLayout& layout)
{
    g_layout = layout;
}

std::string FolderText(const std::string& cause)
{
    const std::string folder = std::filesystem::path(GetDatabasePath()).parent_path().string();
    return FailureText("数据库目录 " + folder + " 无法写入，历史数据无法记录", cause);
}

namespace {

// Why the file of recent rows at `path` cannot be used now, naming the folder or the file at
// fault; a file that refuses writes in a folder that can take a new one raises
// RecentFileRefusesWrites.
std::string CannotUseText(const std::string& path, const std::exception& e)
{
    namespace fs = std::filesystem;
    const std::string folder = fs::path(path).parent_path().string();
    if (access(folder.c_str(), W_OK) != 0) {
        return FolderText(std::error_code(errno, std::generic_category()).message());
    }
    std::error_code ignored;
    if (fs::exists(path, ignored) && access(path.c_str(), W_OK) != 0) {
        const std::string cause = std::error_code(errno, std::generic_category()).message();
        throw RecentFileRefusesWrites(FailureText("近期记录文件 " + path + " 无法写入", cause), cause);
    }
    return FailureText("近期记录文件 " + path + " 暂时无法使用，历史数据稍后再记录", e);
}

}  // namespace

void AttachRecentRows(CSqliteDb& db, const std::string& path, const std::string& rescued)
{
    try {
        AttachUsable(db, path);
        return;
    } catch (const std::exception& e) {
        DetachQuietly(db);
        if (IsBusyError(e)) {
            throw;  // the engine's own error: the caller waits and tries again
        }
        if (!IsUnusable(e)) {
            throw std::runtime_error(CannotUseText(path, e));
        }
        SetAside(db, path, e.what(), dynamic_cast<const ForeignFile*>(&e) != nullptr, rescued);
    }
    try {
        AttachUsable(db, path);
    } catch (const std::exception& e) {
        DetachQuietly(db);
        if (IsBusyError(e)) {
            throw;
        }
        throw std::runtime_error(CannotUseText(path, e));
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

bool PlanUsesIndex(CSqliteDb& db, const std::string& sql)
{
    CSqliteStatement plan = db.Prepare("EXPLAIN QUERY PLAN " + sql);
    while (plan.Step()) {
        if (plan.ColumnText(3).find("INDEX") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The statement that moves the rows of recent.`table` (alias r) whose key the database does not
// hold yet, to be ended with an ORDER BY or a narrower condition: each row a seek of the
// database's index where it has one, else one pass over its rows from the file's first second on.
std::string MoveOfNewRows(CSqliteDb& db, const RecentTable& table)
{
    const std::string columns = table.columns;
    const std::string head = std::string("INSERT INTO main.") + table.name + " (" + columns + ") SELECT " + columns +
                             " FROM recent." + table.name + " AS r WHERE ";
    const std::string seek =
        "NOT EXISTS (SELECT 1 FROM main." + std::string(table.name) + " AS m WHERE " + table.sameKey + ")";
    const std::string key = table.key;
    if (PlanUsesIndex(db, head + seek)) {
        return head + seek;
    }
    const std::string recent = std::string("recent.") + table.name;
    return head + "(" + key + ") IN (SELECT " + key + " FROM " + recent + " EXCEPT SELECT " + key + " FROM main." +
           table.name + " WHERE stime >= (SELECT MIN(stime) FROM " + recent + "))";
}

// The rows one by one, each refused row left out; on a refusal of the whole move.
void MoveRowByRow(CSqliteDb& db, const RecentTable& table, const std::string& move, FoldResult& result)
{
    CSqliteStatement ids = db.Prepare(std::string("SELECT id FROM recent.") + table.name + " ORDER BY id;");
    while (ids.Step()) {
        try {
            const std::string one = move + " AND r.id = " + std::to_string(ids.ColumnInt64(0)) + ";";
            result.moved += static_cast<size_t>(db.ExecDml(one));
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
    // Another program's write lock on either file makes the fold fail here, before it writes
    // anything; readers of both read on beside it.
    CSqliteTransaction transaction(db, TransactionLock::Exclusive);
    FoldResult result;
    for (const RecentTable& table : kRecentTables) {
        const std::string move = MoveOfNewRows(db, table);
        try {
            result.moved += static_cast<size_t>(db.ExecDml(move + " ORDER BY r.id;"));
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

bool RecentFileIsUnusable(const std::string& path)
{
    try {
        CSqliteDb file;
        file.Open(path, SQLITE_OPEN_READONLY);
        file.SetBusyTimeout(200);
        CSqliteStatement check = file.Prepare("PRAGMA quick_check;");
        if (!check.Step() || check.ColumnText(0) != "ok") {
            return true;
        }
        RefuseOtherTables(file, "main");
        for (const RecentTable& table : kRecentTables) {
            // A table not made yet is made by the attach (a file whose log was lost before its
            // first checkpoint holds none).
            if (file.ExecScalar(std::string("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '") +
                                table.name + "';") > 0) {
                file.Prepare(std::string("SELECT id, ") + table.columns + " FROM " + table.name + " LIMIT 0;");
            }
        }
        return false;
    } catch (const std::exception& e) {
        const auto* engine = dynamic_cast<const CSqliteException*>(&e);
        return IsUnusable(e) || (engine && engine->Code() == SQLITE_ERROR);
    }
}

bool IsWriteRefusal(const std::exception& e)
{
    const auto* engine = dynamic_cast<const CSqliteException*>(&e);
    if (!engine) {
        return false;
    }
    switch (engine->Code()) {
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

void ReadRecentRows(CSqliteDb& db, std::vector<HistorySample>& history, std::vector<AlarmEntry>& alarms)
{
    CSqliteStatement historyRows =
        db.Prepare("SELECT stime, station, deviceid, channelid, pv FROM recent.history ORDER BY id;");
    auto sampleOf = [](const CSqliteStatement& row, int valueColumn) {
        HistorySample sample;
        sample.stime = row.ColumnInt64(0);
        sample.station = static_cast<uint32_t>(row.ColumnInt64(1));
        sample.deviceId = static_cast<uint32_t>(row.ColumnInt64(2));
        sample.channelId = static_cast<uint32_t>(row.ColumnInt64(3));
        sample.pv = row.ColumnDouble(valueColumn);
        sample.decimals = kValueAsStored;
        return sample;
    };
    while (historyRows.Step()) {
        history.push_back(sampleOf(historyRows, 4));
    }
    CSqliteStatement alarmRows =
        db.Prepare("SELECT stime, station, deviceid, channelid, val, type FROM recent.alarm ORDER BY id;");
    while (alarmRows.Step()) {
        alarms.push_back(AlarmEntry{static_cast<uint32_t>(alarmRows.ColumnInt64(5)), sampleOf(alarmRows, 4)});
    }
}

void CompactRecentFile(CSqliteDb& db)
{
    try {
        if (db.ExecScalar("PRAGMA recent.freelist_count;") > 0) {
            db.ExecDml("VACUUM recent;");
        }
    } catch (const std::exception&) {
        // a reader holds it: the free pages go with a later fold
    }
}
