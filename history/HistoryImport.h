#pragma once
#include <string>

// Importing a database file in place of the history database. The user's file is only read:
// it is copied with its write-ahead log and journal into a private folder beside the
// database, where the engine's online backup takes its committed state into a
// rollback-journal file that is checked before anything is replaced.

// True when the file at `path` can be imported: a history database of this system (the three
// tables, an `author` row equal to our maker tag ignoring case, no triggers or views) that is
// undamaged (quick_check), whose tables have the columns of the program's own, that opens as
// the program opens its database and takes one row of each of the program's inserts.
// `error` says why a file is refused.
bool ValidateHistoryDbFile(const std::string& path, std::string* error = nullptr);

// Checks the file as above, then closes the database, puts the checked copy in its place and
// opens it. The old database file is kept aside until the new one is open; when the file is
// refused or the new one cannot be opened, the old one is in place and open again, and the
// result is false with `error` saying why.
bool ReplaceHistoryDb(const std::string& path, std::string* error = nullptr);
