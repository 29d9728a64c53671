#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

// What the database page shows about the history database.
struct DatabaseInfo {
    std::string path;
    std::string sizeText;         // empty when the file cannot be measured
    bool hasDiskSpace = false;    // false: the disk-space line keeps its text
    std::string diskFreeText;
    std::string diskTotalText;
    std::optional<int64_t> historyCount;  // none when it cannot be counted
    std::optional<int64_t> alarmCount;
    std::string countProblem;             // why not, in Chinese
    std::string readOnlyText;             // another program owns the database: this one only reads
};
DatabaseInfo ReadDatabaseInfo();

// Why this program may not change the database (another program owns it); empty when it may.
std::string ChangeRefusal();

// The suggested backup name "db_YYYY-MM-DD_hhmmss.db3" for a local calendar time.
std::string DefaultBackupFileName(const std::tm& local);
// A chosen file name without an extension gets ".db3".
std::string WithDb3Extension(const std::string& path);
