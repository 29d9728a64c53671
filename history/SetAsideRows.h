#pragma once
#include "history/HistorySample.h"

#include <span>
#include <string>
#include <vector>

class CSqliteDb;

// Files of rows beside the database that the owner folds in when it can, in the layout of the
// file of recent rows under a dated name: a file of recent rows that stopped being usable
// ("-recent-damaged-"), and rows that could not reach the file of recent rows before they had
// to leave memory ("-recent-spill-"); so is a file of recent rows the owner no longer logs into
// (OwnersRecentRowsPath(), RecentRows.h). A database of another kind found in the place of the
// file of recent rows is kept as "-recent-foreign-" and never folded.

enum class SetAsideKind { Damaged, Spilled, Foreign };

// A new dated path of that kind beside the database; no file has it yet.
std::string NewSetAsidePath(SetAsideKind kind);
// A new dated path for a file of recent rows (RecentRowsPath() + "-YYYYmmdd-HHMMSS").
std::string NewDatedRecentRowsPath();
// The files waiting to be folded: damaged and spilled ones (wherever a spill went), oldest
// first, then files of recent rows the owner logs into no more (one that refused writes, one left by a kill).
std::vector<std::string> SetAsideFilesToFold();

// Folds the rows that can be read from the file at `path` into the database on `db` (the
// owner's writer connection) in one transaction and then removes the file with its journal.
// A row whose second, device and channel (and type, for an alarm) the database holds already
// is left out, so a file folded twice adds nothing the second time. A file that gives no row
// is kept. Raises the engine's error (a busy database: the file waits for a later try).
size_t FoldSetAsideFile(CSqliteDb& db, const std::string& path);
// What a fold of the waiting files took in: files removed and the rows they added.
struct SetAsideFold {
    size_t files = 0;
    size_t rows = 0;
};
// Folds every waiting file; false, with why in Chinese, when one of them has to wait.
bool FoldSetAsideFiles(CSqliteDb& db, std::string* why = nullptr, SetAsideFold* folded = nullptr);

// Writes the rows into a new spilled file, complete or not at all, in the first folder that
// takes it (SetAsideRowsFolders.h); its path. Raises, in Chinese, when none can.
std::string SpillRows(std::span<const HistorySample> history, std::span<const AlarmEntry> alarms);
// Removes what a spill killed midway left ("-recent-spill-...part", in every folder a spill may
// go to): its rows died with it.
void RemoveUnfinishedSpills();
