#pragma once
#include <string>

// Backup and reset of the history database: steps that close it for a moment, so they are
// the store's, never a window's.

// How a step that closes the database for a moment went.
struct DatabaseStep {
    bool done = false;      // the copy or the deletion happened
    bool reopened = false;  // the database is open again after the step
    std::string reason;     // why the step was not done
};

// Closes the database, copies its file to `target` (a temporary file beside the file that
// `target` names, renamed over it once complete; an existing target is untouched when the
// copy fails) and opens the database again.
DatabaseStep BackupHistoryDb(const std::string& target);

// Closes the database, deletes its file (the file a link names; the link stays) and opens the
// database again: a new, empty one, or the old file when it could not be deleted, when the
// reason is the system's.
DatabaseStep ResetHistoryDb();
