#pragma once
#include <string>

// One program owns the history database of a folder: it holds an advisory lock on a file
// beside the database ("-owner") from its first open until it ends or opens another path.
// A second program in the same folder cannot take it, so it never writes, folds or removes
// the first one's files of recent rows.

// Takes the lock for the database at `dbPath` (releasing one held for another path); true
// when this process holds it. `error` says why not: another program holds it, or the folder
// cannot be written.
bool TakeHistoryDbOwnership(const std::string& dbPath, std::string* error = nullptr, bool* heldByOther = nullptr);
// True when this process holds the lock for `dbPath`.
bool OwnsHistoryDb(const std::string& dbPath);
// Why a program that does not own the database at `dbPath` refuses to change it.
std::string NotOwnerText(const std::string& dbPath);
// The owner writes into the lock file the name of the file of recent rows it logs into, when
// that is not the usual one (RecentRows.h): an empty name gives the usual one back. False when
// the lock file cannot be written.
bool RecordRecentFileName(const std::string& name);
// The name the owner of the database at `dbPath` recorded; empty when none (the usual file).
std::string RecordedRecentFileName(const std::string& dbPath);
// Lets the lock go (tests that play a second program in one process).
void ReleaseHistoryDbOwnership();
