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

// Opens or creates the database file with its tables; false (the connection then closed,
// `error` saying why) when the file cannot be opened or is not a database, and `inUse` set
// when another program holds it locked: the open waits for that only a moment.
bool OpenHistoryDb(std::string* error = nullptr, bool* inUse = nullptr);
// The same open on a connection of the caller's: `db` is left open with the busy time-out of
// kHistoryDbBusyTimeoutMs, or closed when the open raises CSqliteException.
void OpenHistoryDbFile(CSqliteDb& db, const std::string& path);
void CloseHistoryDb();

// The file that the database path names: the end of its chain of symbolic links, or the path
// itself. Whatever replaces or deletes the database works on this file, so a link stays.
std::string HistoryDbFile();
