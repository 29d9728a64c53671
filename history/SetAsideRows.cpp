/*
 * Keeps rows that could not stay in the database in separate SQLite files, and later merges them
 * back into it. SpillRows writes a whole file under a .part name and then renames it, trying each
 * folder from SpillPrefixes in turn; RemoveUnfinishedSpills deletes what a killed spill left
 * behind. FoldSetAsideFiles first clears stray companions, then takes the list from
 * SetAsideFilesToFold and hands each path to FoldSetAsideFile. That function salvages rows from
 * the raw bytes of the file and its log, stages them in temp tables, copies only the keys the
 * database lacks, and deletes the file after commit. Every dated name comes from NewDatedPath,
 * which never hands out a path whose file or .part already exists.
 */
#include "history/SetAsideRows.h"

#include "history/SetAsideRowsFolders.h"

#include "history/HistoryInserts.h"
#include "history/HistoryNotices.h"
#include "history/HistorySchema.h"
#include "history/RecentRows.h"
#include "history/RecentRowsSalvage.h"
#include "history/SqliteDb.h"
#include "history/SqliteException.h"
#include "history/SqliteTransaction.h"
#include "history/StepProbe.h"
#include "platform/AtomicFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Marks a file still being written. The rename drops this suffix once the file is complete, so a
// name that carries it never counts as a whole file.
constexpr const char* kPartSuffix = ".part";

// The word that sits inside a set-aside name. Any value outside the three kinds reads as damaged.
const char* KindWord(SetAsideKind kind)
{
    switch (kind) {
    case SetAsideKind::Damaged: return "damaged";
    case SetAsideKind::Spilled: return "spill";
    case SetAsideKind::Foreign: return "foreign";
    }
    return "damaged";
}

// The start of a name of that kind as it appears inside the database's folder, with no folder
// part. For a recent-rows file named x, the spilled kind gives "x-spill-".
std::string KindPrefix(SetAsideKind kind)
{
    return fs::path(RecentRowsPath()).filename().string() + "-" + KindWord(kind) + "-";
}

// A name counts as taken when either the file or its .part twin exists. So a spill still being
// written keeps its final name from being handed out again.
bool Taken(const std::string& path)
{
    std::error_code ignored;
    return fs::exists(path, ignored) || fs::exists(path + kPartSuffix, ignored);
}

// The rows read from a file go through these tables, which keep one row per key, then into
// the database's tables where it does not hold the key yet.
constexpr const char* kStagingTables[] = {
    "CREATE TEMP TABLE IF NOT EXISTS aside_history (stime INTEGER, station INTEGER, deviceid INTEGER, "
    "channelid INTEGER, pv DOUBLE, UNIQUE (stime, deviceid, channelid));",
    "CREATE TEMP TABLE IF NOT EXISTS aside_alarm (stime INTEGER, station INTEGER, deviceid INTEGER, "
    "channelid INTEGER, type INTEGER, val DOUBLE, UNIQUE (stime, deviceid, channelid, type));",
};

// The temp tables live as long as the connection. They are emptied both before staging and after
// moving, so no rows of one file are folded again with the next.
void EmptyStagingTables(CSqliteDb& db)
{
    db.ExecDml("DELETE FROM temp.aside_history;");
    db.ExecDml("DELETE FROM temp.aside_alarm;");
}
// Copies staged history rows whose second, device and channel the database lacks. ORDER BY rowid
// keeps the order the rows had in the file.
constexpr const char* kMoveNewHistory =
    "INSERT INTO main.history (stime, station, deviceid, channelid, pv) "
    "SELECT stime, station, deviceid, channelid, pv FROM temp.aside_history AS a WHERE NOT EXISTS "
    "(SELECT 1 FROM main.history AS h WHERE h.deviceid = a.deviceid AND h.channelid = a.channelid "
    "AND h.stime = a.stime) ORDER BY a.rowid;";
constexpr const char* kMoveNewAlarms =
    "INSERT INTO main.alarm (stime, station, deviceid, channelid, type, val) "
    "SELECT stime, station, deviceid, channelid, type, val FROM temp.aside_alarm AS a WHERE NOT EXISTS "
    "(SELECT 1 FROM main.alarm AS h WHERE h.deviceid = a.deviceid AND h.stime = a.stime "
    "AND h.channelid = a.channelid AND h.type = a.type) ORDER BY a.rowid;";

// Creates the staging tables when this connection has none yet, then inserts each row into the
// table its alarm flag picks. Every value but the last is bound as an integer and the last as a
// double. For example, a five-value history row binds stime, station, deviceid and channelid as
// integers and pv as a double. INSERT OR IGNORE keeps the first row seen for a key and drops later
// rows with that key from the same file.
void StageRows(CSqliteDb& db, const std::vector<SalvagedRow>& rows)
{
    for (const char* table : kStagingTables) {
        db.ExecDml(table);
    }
    EmptyStagingTables(db);
    CSqliteStatement history = db.Prepare("INSERT OR IGNORE INTO temp.aside_history VALUES (?, ?, ?, ?, ?);");
    CSqliteStatement alarm = db.Prepare("INSERT OR IGNORE INTO temp.aside_alarm VALUES (?, ?, ?, ?, ?, ?);");
    for (const SalvagedRow& row : rows) {
        CSqliteStatement& insert = row.alarm ? alarm : history;
        const size_t last = row.values.size() - 1;
        for (size_t i = 0; i < last; ++i) {
            insert.BindInt64(static_cast<int>(i + 1), static_cast<int64_t>(row.values[i]));
        }
        insert.BindDouble(static_cast<int>(last + 1), row.values[last]);
        // StepOnce resets the statement, so the same prepared insert serves the next row.
        insert.StepOnce();
    }
}

// The file first: a kill before its companions go leaves no file that a fold would find empty
// of the rows its log held.
void RemoveWithCompanions(const std::string& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
    for (const char* suffix : kCompanionSuffixes) {
        fs::remove(path + suffix, ignored);
    }
}

}  // namespace

namespace {

// `prefix` and the time now, with "-2", "-3"... after it when that path is taken.
std::string NewDatedPath(const std::string& prefix)
{
    // Local time to the second, so two calls in one second give the same stamp. The loop below
    // then tries stamp-2, stamp-3 and so on, until neither that name nor its .part exists.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string dated = prefix + stamp;
    std::string path = dated;
    for (int n = 2; Taken(path); ++n) {
        path = dated + "-" + std::to_string(n);
    }
    return path;
}

// A whole file is one that IsCompanionPath rejects and whose name does not end in .part.
bool IsWholeFile(const std::string& name)
{
    return !IsCompanionPath(name) && !name.ends_with(kPartSuffix);
}

// The files in the folder of `prefix` whose names start as its name does; with `parts`, the
// unfinished ones only, else the whole ones.
std::vector<std::string> FilesOfPrefix(const std::string& prefix, bool parts)
{
    // A folder that cannot be read yields no files, because the iterator's error is ignored.
    const fs::path folder = fs::path(prefix).parent_path();
    const std::string start = fs::path(prefix).filename().string();
    std::vector<std::string> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        // Unfinished files are matched by .part anywhere in the name, so the companions a killed
        // spill left beside its .part are matched too.
        if (name.starts_with(start) && (parts ? name.find(kPartSuffix) != std::string::npos : IsWholeFile(name))) {
            files.push_back(entry.path().string());
        }
    }
    return files;
}

// Spills that found no room beside the database.
std::vector<std::string> SpillsOutsideDatabaseFolder()
{
    std::vector<std::string> files;
    const std::vector<std::string> prefixes = SpillPrefixes();
    // Index 0 is the prefix beside the database, which SetAsideFilesToFold already finds in its
    // own scan.
    for (size_t i = 1; i < prefixes.size(); ++i) {
        const std::vector<std::string> found = FilesOfPrefix(prefixes[i], false);
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// Writes the rows into a new spilled file of `prefix`, complete or not at all; its path.
std::string SpillRowsAt(const std::string& prefix, std::span<const HistorySample> history,
                        std::span<const AlarmEntry> alarms)
{
    // The file is built under the .part name, and only the rename gives it the name that folds
    // look for. A kill before the rename leaves a .part that RemoveUnfinishedSpills deletes.
    const std::string path = NewDatedPath(prefix);
    const std::string part = path + kPartSuffix;
    try {
        {
            CSqliteDb file;
            file.Open(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            // A new file that becomes the spill only by its rename: no journal is needed.
            file.ExecDml("PRAGMA page_size = 1024;");
            file.ExecDml("PRAGMA journal_mode = OFF;");
            ReachStep();
            CSqliteTransaction transaction(file);
            file.ExecDml(WithoutAutoincrement(kCreateHistoryTable));
            file.ExecDml(WithoutAutoincrement(kCreateAlarmTable));
            ReachStep();
            WriteHistoryRows(file, history);
            ReachStep();
            WriteAlarmRows(file, alarms);
            ReachStep();
            transaction.Commit();
            ReachStep();
        }
        ReachStep();
        fs::rename(part, path);
        ReachStep();
    } catch (const std::exception&) {
        // Any failure removes the .part with its companions and passes the error on.
        RemoveWithCompanions(part);
        throw;
    }
    return path;
}

}  // namespace

std::string NewSetAsidePath(SetAsideKind kind)
{
    return NewDatedPath(RecentRowsPath() + "-" + KindWord(kind) + "-");
}

std::string NewDatedRecentRowsPath()
{
    return NewDatedPath(RecentRowsPath() + "-");
}

// Scans the database's folder once, sorting names into two lists. Whole damaged and spilled files
// go to the first list. The plain recent-rows file, and dated recent-rows files other than the one
// the owner logs into now, go to the second. Foreign files match neither list and are never
// returned.
std::vector<std::string> SetAsideFilesToFold()
{
    const fs::path folder = fs::path(RecentRowsPath()).parent_path();
    const std::string damaged = KindPrefix(SetAsideKind::Damaged);
    const std::string spilled = KindPrefix(SetAsideKind::Spilled);
    const std::string current = OwnersRecentRowsPath();
    std::vector<std::string> files;
    std::vector<std::string> leftRecentFiles;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string path = entry.path().string();
        const std::string name = entry.path().filename().string();
        if ((name.starts_with(damaged) || name.starts_with(spilled)) && IsWholeFile(name)) {
            files.push_back(path);
        } else if (path != current && (path == RecentRowsPath() || IsDatedRecentRowsPath(path))) {
            leftRecentFiles.push_back(path);
        }
    }
    // Spills from the user and temporary folders join the first list before sorting. The sort
    // compares full paths, so files are grouped by folder first and ordered by stamp within one
    // folder and kind.
    const std::vector<std::string> elsewhere = SpillsOutsideDatabaseFolder();
    files.insert(files.end(), elsewhere.begin(), elsewhere.end());
    // Dated names: the oldest of a kind first.
    std::sort(files.begin(), files.end());
    std::sort(leftRecentFiles.begin(), leftRecentFiles.end());
    // Recent-rows files come after every damaged and spilled file.
    files.insert(files.end(), leftRecentFiles.begin(), leftRecentFiles.end());
    return files;
}

size_t FoldSetAsideFile(CSqliteDb& db, const std::string& path)
{
    // Reads the raw bytes instead of opening the file as a database, so a damaged file still gives
    // whatever rows can be salvaged.
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        throw std::runtime_error(
            FailureText("无法读取 " + path, std::error_code(errno, std::generic_category()).message()));
    }
    // Committed rows not yet copied back into the file wait in its write-ahead log.
    std::string log;
    std::error_code ignored;
    // A missing log is no error. A log that exists but cannot be read raises before anything is
    // folded.
    if (fs::exists(path + "-wal", ignored) && !ReadWholeFile(path + "-wal", log)) {
        throw std::runtime_error(
            FailureText("无法读取 " + path + "-wal", std::error_code(errno, std::generic_category()).message()));
    }
    const std::vector<SalvagedRow> rows = SalvageRowsFromBytes(bytes, log);
    if (rows.empty()) {
        // A sound file of recent rows that holds none has nothing to keep; of any other
        // nothing could be read: it stays for the user to look at.
        if ((path == RecentRowsPath() || IsDatedRecentRowsPath(path)) && !RecentFileIsUnusable(path)) {
            RemoveWithCompanions(path);
        }
        return 0;
    }
    size_t moved = 0;
    {
        // A deferred transaction takes the write lock only at the first write. If the database is
        // busy, the error leaves through here and the file stays in place for a later try.
        CSqliteTransaction transaction(db, TransactionLock::Deferred);
        StageRows(db, rows);
        // The result counts only the rows that were new to the database, not every row the file
        // held.
        moved += static_cast<size_t>(db.ExecDml(kMoveNewHistory));
        moved += static_cast<size_t>(db.ExecDml(kMoveNewAlarms));
        EmptyStagingTables(db);
        transaction.Commit();
    }
    // The file is removed only after commit. A failure anywhere above throws first and keeps both
    // the file and its log.
    RemoveWithCompanions(path);
    return moved;
}

namespace {

// Removes the log, index or journal of a set-aside file that is gone: the file goes only after
// its rows were folded, its companions after it, so a kill between them leaves these behind.
void RemoveCompanionsOfRemovedFiles()
{
    const fs::path folder = fs::path(RecentRowsPath()).parent_path();
    const std::string damaged = KindPrefix(SetAsideKind::Damaged);
    const std::string spilled = KindPrefix(SetAsideKind::Spilled);
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string path = entry.path().string();
        const std::string name = entry.path().filename().string();
        if (!(name.starts_with(damaged) || name.starts_with(spilled)) || !IsCompanionPath(path)) {
            continue;
        }
        // A companion's file is its path cut at the last '-'. The companion is removed only when
        // that file no longer exists.
        const std::string file = path.substr(0, path.rfind('-'));
        if (!fs::exists(file, ignored)) {
            fs::remove(path, ignored);
        }
    }
}

}  // namespace

// Goes on past a file that fails, so one busy or unreadable file does not hold back the rest.
bool FoldSetAsideFiles(CSqliteDb& db, std::string* why, SetAsideFold* folded)
{
    RemoveCompanionsOfRemovedFiles();
    bool all = true;
    for (const std::string& path : SetAsideFilesToFold()) {
        try {
            const size_t rows = FoldSetAsideFile(db, path);
            std::error_code ignored;
            // A file still on disk after a normal return, such as one with no readable row, is not
            // counted as folded.
            if (folded && !fs::exists(path, ignored)) {
                folded->files += 1;
                folded->rows += rows;
            }
        } catch (const std::exception& e) {
            // Only the first failure's text is kept.
            if (all && why) {
                *why = FailureText("文件 " + path + " 中的记录暂时无法并入历史数据库", e);
            }
            all = false;
        }
    }
    return all;
}

std::string SpillRows(std::span<const HistorySample> history, std::span<const AlarmEntry> alarms)
{
    std::string besideDatabase;
    // Tries the folders in the order SpillPrefixes gives. A folder that cannot be made is skipped
    // without an error; a folder whose write raises has its message remembered, and the next
    // folder is tried.
    for (const std::string& prefix : SpillPrefixes()) {
        try {
            if (MakeSpillFolder(prefix)) {
                return SpillRowsAt(prefix, history, alarms);
            }
        } catch (const std::exception& e) {
            // Keeps the message of the first folder that raised.
            if (besideDatabase.empty()) {
                besideDatabase = e.what();
            }
        }
    }
    throw std::runtime_error(FolderText(besideDatabase + "；用户数据目录和临时目录也无法写入"));
}

void RemoveUnfinishedSpills()
{
    std::error_code ignored;
    // Covers every spill prefix: beside the database, the user folder and the temporary folder.
    for (const std::string& prefix : SpillPrefixes()) {
        for (const std::string& part : FilesOfPrefix(prefix, true)) {
            fs::remove(part, ignored);
        }
    }
}
