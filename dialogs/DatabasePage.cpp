/*
 * Collects what the database page shows and holds the backup naming rules. ReadDatabaseInfo fills
 * path, size, disk space, both record counts and the read-only note in one pass, and leaves a
 * count unset where it fails.
 */
#include "dialogs/DatabasePage.h"

#include "framework/StringTable.h"
#include "history/HistoryDb.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryMaintenance.h"
#include "model/ChartSettings.h"
#include "model/TextHelpers.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

DatabaseInfo ReadDatabaseInfo()
{
    DatabaseInfo info;
    info.path = GetDatabasePath();
    GetHistoryDbSize(info.sizeText);
    // Paths of two characters or fewer are not measured, so hasDiskSpace stays false.
    if (info.path.size() > 2) {
        info.hasDiskSpace = true;
        GetDiskSpaceText(fs::path(info.path).parent_path().string(), info.diskFreeText, info.diskTotalText);
    }
    int64_t count = 0;
    if (CountHistoryRecords(count, &info.countProblem)) {
        info.historyCount = count;
    }
    // The alarm count writes its problem only when the history count left none, so the first
    // reason is the one kept.
    if (CountAlarmRecords(count, info.countProblem.empty() ? &info.countProblem : nullptr)) {
        info.alarmCount = count;
    }
    info.readOnlyText = ChangeRefusal();
    return info;
}

std::string ChangeRefusal()
{
    return HistoryDbIsReadOnly() ? NotOwnerText(GetDatabasePath()) : std::string();
}

std::string DefaultBackupFileName(const std::tm& local)
{
    char name[64];
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted before formatting: tm_mon 0
    // gives month 1.
    std::snprintf(name, sizeof name, LoadString(10466).c_str(), local.tm_year + 1900u, local.tm_mon + 1u,
                  static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                  static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
    return name;
}

std::string WithDb3Extension(const std::string& path)
{
    // Any extension is kept as it is, so "backup" becomes "backup.db3" while "backup.bak" stays
    // unchanged.
    return fs::path(path).has_extension() ? path : path + ".db3";
}
