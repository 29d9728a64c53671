#pragma once
#include <functional>
#include <string>

class CSqliteDb;

// Reads of a program that does not own the history database (HistoryDbOwner.h). The owner
// commits each second's rows into its file of recent rows and folds them in later; such a
// read sees both files at one moment: a connection of its own holds a read transaction over
// the database and the file of recent rows, so no fold and no commit changes them meanwhile,
// and `history` and `alarm` read the rows of both.

// Runs `work(db)` on such a connection; false when it raises or cannot start, with the
// Chinese text of why in `error`.
bool ReadWithOwnersRows(const std::function<bool(CSqliteDb&)>& work, std::string* error = nullptr);

// Writes the database with the owner's rows not yet folded (as a fold would add them) to
// `copyPath`, a new file; raises the engine's error.
void CopyWithOwnersRows(const std::string& copyPath);
