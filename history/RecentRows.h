#pragma once
#include "history/HistorySample.h"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

class CSqliteDb;

// The logging worker commits each second's rows into a small file beside the database
// (its name with "-recent"), whose tables mirror `history` and `alarm`, and moves them into
// the database in batches: a second's commit then writes a page or two instead of a page of
// the series index for every channel, and it goes on while an index build holds the
// database. Readers, backups, imports and a close see every row once the rows are folded in.

std::string RecentRowsPath();
// The file of recent rows the database's owner logs into: the usual one, or the dated one
// (RecentRowsPath() + "-YYYYmmdd-HHMMSS") it moved to when the usual one refused writes, as
// recorded in its lock file (HistoryDbOwner.h).
std::string OwnersRecentRowsPath();
// True when `path` is a dated file of recent rows (not one set aside, nor a companion).
bool IsDatedRecentRowsPath(const std::string& path);
// The files the engine keeps beside a database: a rollback journal, a write-ahead log and its
// index, the name of the database with the suffix after it.
inline constexpr std::array<const char*, 3> kCompanionSuffixes{"-journal", "-wal", "-shm"};
// True when `path` names such a companion.
bool IsCompanionPath(const std::string& path);
// Renames the file at `path` to `to` with its companions (an index of a log is removed: it is
// made again); false with `code` set when the file itself could not be renamed.
bool RenameWithCompanions(const std::string& path, const std::string& to, std::error_code& code);

// How a new file of recent rows is laid out. The program's, the cheapest at the disk of those
// measured (bench_history_WriteCost_bench): small pages (a second's commit rewrites little), a
// write-ahead log (a commit appends its pages and syncs once; readers of other connections
// never hold a commit up, nor it them), and row numbers without AUTOINCREMENT (no counter page
// written with every commit; the file's row numbers only keep the order of its rows).
struct RecentFileLayout {
    int pageSize = 1024;
    const char* journalMode = "WAL";
    bool autoincrement = false;
};
// Benchmarks compare layouts; the program keeps the default.
void SetRecentFileLayout(const RecentFileLayout& layout);

// The two tables of logged rows, their columns after `id`, and those that tell a logged row
// (a second of a device's channel of a main unit's station has one history row and one alarm
// row of each type), also as the condition that a row `m` has the key of a row `r`.
struct RecentTable {
    const char* name;
    const char* columns;
    const char* key;
    const char* sameKey;
};
inline constexpr std::array<RecentTable, 2> kRecentTables{{
    {"history", "stime, station, deviceid, channelid, pv", "stime, station, deviceid, channelid",
     "m.deviceid = r.deviceid AND m.channelid = r.channelid AND m.stime = r.stime AND m.station = r.station"},
    {"alarm", "stime, station, deviceid, channelid, type, val", "stime, station, deviceid, channelid, type",
     "m.deviceid = r.deviceid AND m.stime = r.stime AND m.channelid = r.channelid AND m.type = r.type AND "
     "m.station = r.station"},
}};
// True when the file of recent rows at `path`, attached with the program's layout, no longer
// has the header the attach left (another file written over it in place, or its head
// damaged): the engine takes a file in a write-ahead log's mode from the log and its cache,
// and would not see it.
bool RecentFileWrittenOver(const std::string& path);
// A write-ahead log beside the file at `path` that another database file left there (the file
// is a database whose header does not match the log): it is put aside as a damaged file of
// its own, for a fold to take its rows (they were this program's), before any connection opens
// the file and reads the log into it. The path it went to, empty when none was there.
std::string SetAsideForeignLog(const std::string& path);
// A table's definition with its row numbers made without AUTOINCREMENT.
std::string WithoutAutoincrement(std::string definition);
// `text` as an SQL string literal.
std::string QuotedSql(const std::string& text);

// A sound file of recent rows that refuses writes (write-protected, read-only) in a folder
// that can take a new one.
class RecentFileRefusesWrites : public std::runtime_error {
public:
    RecentFileRefusesWrites(const std::string& text, std::string cause)
        : std::runtime_error(text), m_cause(std::move(cause))
    {
    }
    const std::string& Cause() const { return m_cause; }

private:
    std::string m_cause;
};

// Attaches the file at `path` as "recent" to `db` (an open connection to the database) and
// makes its tables with the database's own definitions, constraints included. A file that
// cannot serve (not a database, damaged, other tables) is put aside under a dated name
// (SetAsideRows.h), what can be read of a damaged one goes into the database, the user is told
// once (HistoryNotices.h, `rescued` added to the text) and a new file is attached. Raises
// RecentFileRefusesWrites for a file that refuses writes; raises, in Chinese, when the
// database's folder cannot be written; a busy file raises the engine's error.
void AttachRecentRows(CSqliteDb& db, const std::string& path, const std::string& rescued = {});
// "The database's folder cannot be written", naming it, with `cause` after it.
std::string FolderText(const std::string& cause);
// The rows waiting in the attached file.
size_t RecentRowCount(CSqliteDb& db);

struct FoldResult {
    size_t moved = 0;
    size_t refused = 0;  // rows the database refused (a trigger or constraint of its own): dropped
    std::string error;   // why the first of them was refused
};
// Moves every row of the attached file into the database and empties the file, in one
// transaction over both files, which commit one after the other (each keeps a write-ahead
// log): a row whose second, device and channel (and type, for an alarm) the
// database holds already is left out, so a kill between the two commits, or rows the database
// took from a file set aside, add no row twice.
FoldResult FoldRecentRows(CSqliteDb& db);
// True when the file of recent rows at `path` is no database, damaged or one of other tables
// (looked at on a connection of its own); false when it is sound, missing or cannot be looked
// at now.
bool RecentFileIsUnusable(const std::string& path);
// True for an engine failure to write a file that is not busy and not full (write-protected,
// read-only, an I/O error): a new file may take the rows.
bool IsWriteRefusal(const std::exception& e);
// The rows of the attached file, in their order (what a connection can still read of a file
// deleted or replaced under it).
void ReadRecentRows(CSqliteDb& db, std::vector<HistorySample>& history, std::vector<AlarmEntry>& alarms);
// Gives the attached file's free pages back (after a fold or a clear), so it holds only rows
// not yet folded; a busy file stays as it is.
void CompactRecentFile(CSqliteDb& db);
// Removes the file at `path` and its companions (rows in it are lost: an empty file, or a reset).
void RemoveRecentRowsFile(const std::string& path);
