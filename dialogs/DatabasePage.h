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
