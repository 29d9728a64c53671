#pragma once
#include "history/SqliteDb.h"

#include <atomic>
#include <string>

// The one connection of the process to the history database ("db/db_qm6.db3" beside the
// executable) and its open flag. Every operation on it fails while the flag is clear.
extern CSqliteDb g_HistoryDb;
extern std::atomic<bool> g_bHistoryDbOpen;

// The maker tag of the `author` row; an imported file must carry the same.
inline constexpr const char* kHistoryDbAuthorTag = "tvana";

// How an open of the database came out.
enum class HistoryDbOpening {
    Owned,     // this program owns the folder's database: it logs, folds and maintains it
    ReadOnly,  // another program owns it: this one reads it (with that program's rows not yet
               // folded) and changes nothing
    Busy,      // this program owns it, but another holds the file locked: open again shortly
    Failed,    // the file cannot be opened or is not a database
};

// Opens or creates the database file with its tables; `error` says why when it is not owned.
// The open waits for a locked file only a moment.
HistoryDbOpening OpenHistoryDbAs(std::string* error = nullptr);
// The same; true when the database is open (owned or read-only), `inUse` set when another
// program owns it or holds it locked.
bool OpenHistoryDb(std::string* error = nullptr, bool* inUse = nullptr);
// True while the database is open for reading only: another program owns it.
bool HistoryDbIsReadOnly();
// The same open on a connection of the caller's: `db` is left open with the busy time-out of
// kHistoryDbBusyTimeoutMs, or closed when the open raises CSqliteException.
void OpenHistoryDbFile(CSqliteDb& db, const std::string& path);
// Opens `db` for reading the database file at `path`. A file that keeps a write-ahead log in a
// folder that cannot be written (read-only media, a write-protected folder) is read as it
// stands when no log is beside it. Raises the engine's error.
void OpenHistoryDbForReading(CSqliteDb& db, const std::string& path);
void CloseHistoryDb();

// The file that the database path names: the end of its chain of symbolic links, or the path
// itself. Whatever replaces or deletes the database works on this file, so a link stays.
std::string HistoryDbFile();
