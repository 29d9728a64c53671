#pragma once
#include <string>

// Backup and reset of the history database: steps that close it for a moment, so they are
// the store's, never a window's.

// How a step that closes the database for a moment went.
struct DatabaseStep {
    bool done = false;      // the copy or the deletion happened
    bool reopened = false;  // the database is open again after the step (a backup leaves it open)
    bool cancelled = false; // the user cancelled the step (its job's cancel); nothing failed
    std::string reason;     // why the step was not done
};

// Copies the database, with every logged row not yet folded, to `target` (a temporary file
// beside the file that `target` names, renamed over it once complete; an existing target is
// untouched when the copy fails). The database stays open; also a program that does not own
// it backs it up whole.
DatabaseStep BackupHistoryDb(const std::string& target);

// Only the owner of the database: closes it, deletes its file (the file a link names; the link stays) and opens the
// database again: a new, empty one, or the old file when it could not be deleted, when the
// reason is the system's.
DatabaseStep ResetHistoryDb();
