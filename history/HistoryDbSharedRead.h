#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSqliteDb;

// Every read of the history database, by its owner (HistoryDbOwner.h) or by a second program.
// The owner commits each second's rows into its file of recent rows and folds them in later; a
// read sees both files at one moment: a connection of its own copies the owner's rows not yet
// folded in a short read of the other file, then holds a read transaction over the database;
// both files keep a write-ahead log, so that neither a fold nor the logging waits for the
// read, nor the read for them; a row folded in between is read once. `history` and `alarm` read the rows of both.

// Which of the owner's rows not yet folded a read needs: the `history` rows that match
// `historyCondition` (SQL over its columns; empty: all of them), or, with `keysOnly`, one row of
// each device and channel (for lists of devices and channels). Only those are copied, so the
// copy stays short however many rows the owner holds; `alarm` rows are copied whole.
// With `countOnly`, none is copied: OwnersRowCount tells how many there are.
struct OwnersRowsNeed {
    std::string historyCondition;
    bool keysOnly = false;
    bool countOnly = false;
};

// Runs `work(db)` on such a connection; false when it raises or cannot start, with the
// Chinese text of why in `error`.
bool ReadWithOwnersRows(const std::function<bool(CSqliteDb&)>& work, std::string* error = nullptr,
                        const OwnersRowsNeed& need = {});

// Writes the database with the owner's rows not yet folded (as a fold would add them) to
// `copyPath`, a new file; raises the engine's error.
void CopyWithOwnersRows(const std::string& copyPath);

// How many of the owner's rows not yet folded `table` has, as counted by a read of `countOnly`
// on such a connection; 0 on any other.
int64_t OwnersRowCount(CSqliteDb& db, const std::string& table);

// The tables that `table` reads on such a connection (the database's and the copy of the
// owner's rows), or `table` itself on any other.
std::vector<std::string> TablesBehind(CSqliteDb& db, const std::string& table);
