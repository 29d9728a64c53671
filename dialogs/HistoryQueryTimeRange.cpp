/*
 * Reads and writes a history dialog's last time range as two keys of a section of the settings
 * file given by GetSettingsPath.
 */
#include "dialogs/HistoryQueryTimeRange.h"

#include "model/ChartSettings.h"
#include "platform/PrivateProfile.h"
#include "platform/Win32Number.h"

namespace {

int64_t ReadSeconds(const std::string& section, const char* key)
{
    return AtoI64(GetPrivateProfileString(section, key, "", GetSettingsPath()).c_str());
}

}  // namespace

QueryTimeRange LoadQueryTimeRange(const std::string& section)
{
    return {ReadSeconds(section, "TimeStart"), ReadSeconds(section, "TimeEnd")};
}

void SaveQueryTimeRange(const std::string& section, const QueryTimeRange& range)
{
    // Both keys go in a single write call.
    WritePrivateProfileStringsLater(
        section, {{"TimeStart", std::to_string(range.start)}, {"TimeEnd", std::to_string(range.end)}},
        GetSettingsPath());
}
