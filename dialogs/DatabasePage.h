#pragma once
#include <cstdint>
#include <ctime>
#include <string>

// What the database page shows about the history database.
struct DatabaseInfo {
    std::string path;
    std::string sizeText;         // empty when the file cannot be measured
    bool hasDiskSpace = false;    // false: the disk-space line keeps its text
    std::string diskFreeText;
    std::string diskTotalText;
    int64_t historyCount = 0;     // 0 when the count fails
    int64_t alarmCount = 0;
};
DatabaseInfo ReadDatabaseInfo();

// The suggested backup name "db_YYYY-MM-DD_hhmmss.db3" for a local calendar time.
std::string DefaultBackupFileName(const std::tm& local);
// A chosen file name without an extension gets ".db3".
std::string WithDb3Extension(const std::string& path);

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
