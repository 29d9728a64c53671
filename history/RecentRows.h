#pragma once
#include "history/HistorySample.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class CSqliteDb;

// The logging worker commits each second's rows into a small file beside the database
// (its name with "-recent"), whose tables mirror `history` and `alarm`, and moves them into
// the database in batches: a second's commit then writes a page or two instead of a page of
// the series index for every channel, and it goes on while an index build holds the
// database. Readers, backups, imports and a close see every row once the rows are folded in.

std::string RecentRowsPath();

// How a new file of recent rows is laid out. The program's, the cheapest at the disk of those
// measured (bench_history_WriteCost_bench): small pages (a second's commit rewrites little), a
// journal emptied after each commit (not made and removed each second), and row numbers
// without AUTOINCREMENT (no counter page written with every commit; the file's row numbers
// only keep the order of its rows).
struct RecentFileLayout {
    int pageSize = 1024;
    const char* journalMode = "TRUNCATE";
    bool autoincrement = false;
};
// Benchmarks compare layouts; the program keeps the default.
void SetRecentFileLayout(const RecentFileLayout& layout);

// The two tables of logged rows and their columns after `id`.
struct RecentTable {
    const char* name;
    const char* columns;
};
inline constexpr std::array<RecentTable, 2> kRecentTables{{
    {"history", "stime, station, deviceid, channelid, pv"},
    {"alarm", "stime, station, deviceid, channelid, type, val"},
}};
// A table's definition with its row numbers made without AUTOINCREMENT.
std::string WithoutAutoincrement(std::string definition);
// `text` as an SQL string literal.
std::string QuotedSql(const std::string& text);

// Attaches the file as "recent" to `db` (an open connection to the database) and makes its
// tables with the database's own definitions, constraints included. A file that cannot serve
// (not a database, damaged, other tables) is put aside under a dated name (SetAsideRows.h),
// what can be read of a damaged one goes into the database, the user is told once
// (HistoryNotices.h) and a new file is attached. Raises, in Chinese, when the database's
// folder cannot be written; a busy file raises the engine's error.
void AttachRecentRows(CSqliteDb& db);
// "The database's folder cannot be written", naming it, with `cause` after it.
std::string FolderText(const std::string& cause);
// The rows waiting in the attached file.
size_t RecentRowCount(CSqliteDb& db);

struct FoldResult {
    size_t moved = 0;
    size_t refused = 0;  // rows the database refused (a trigger or constraint of its own): dropped
    std::string error;   // why the first of them was refused
};
// Moves every row of the attached file into the database in one transaction over both files,
// so a crash leaves each row in exactly one of them.
FoldResult FoldRecentRows(CSqliteDb& db);
// True when the file of recent rows is no database, damaged or one of other tables (looked at
// on a connection of its own); false when it is sound, missing or cannot be looked at now.
bool RecentFileIsUnusable();
// The rows of the attached file, in their order (what a connection can still read of a file
// deleted or replaced under it).
void ReadRecentRows(CSqliteDb& db, std::vector<HistorySample>& history, std::vector<AlarmEntry>& alarms);
// Gives the attached file's free pages back (after a fold or a clear), so it holds only rows
// not yet folded; a busy file stays as it is.
void CompactRecentFile(CSqliteDb& db);
// Removes the file and its journal (rows in it are lost: an empty file, or a reset).
void RemoveRecentRowsFile();
