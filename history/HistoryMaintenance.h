#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Size of the database file as a size text ("1024.00KB"); false (text empty) when it cannot
// be measured. Works also while the database is closed.
bool GetHistoryDbSize(std::string& sizeText);

// Row counts of `history` and `alarm`; false (count untouched) while closed or on an error.
bool CountHistoryRecords(int64_t& count);
bool CountAlarmRecords(int64_t& count);

// Deletes every row of "history" or "alarm" and restarts its row numbers, all or nothing;
// false for any other name, while closed or on an error. The file keeps its size.
bool ClearHistoryTable(std::string_view table);

// True when `path` is a history database of this system that may be imported: the three
// tables, an `author` row equal to our maker tag (ignoring case), no triggers or views. The
// file is only read, never created or changed; `error` says why a file is refused.
bool ValidateHistoryDbFile(const std::string& path, std::string* error = nullptr);

// Closes the database, puts a copy of the file at `path` in its place and opens it again.
// When the copy fails or is no database of ours, the database file is untouched and opened
// again, and the result is false with `error` saying why.
bool ReplaceHistoryDb(const std::string& path, std::string* error = nullptr);
