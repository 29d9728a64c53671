/*
 * Loads and saves the [Chart] section of setting.ini into g_ChartSettings and hands out the
 * database path. Each key is loaded through LoadKey, which parses it, lets a per-key rule pick the
 * value and writes the key straight back, so a bad key is replaced in the file on each load.
 * Saving converts values back to the file's units: minutes, a format index, whole seconds and the
 * capture size.
 */
#include "model/ChartSettings.h"

#include "platform/ModuleDir.h"
#include "platform/PathJoin.h"
#include "platform/PrivateProfile.h"
#include "platform/Win32Number.h"

#include <cstdint>
#include <filesystem>
#include <mutex>

ChartSettings g_ChartSettings;

// The index order is the ShowStyle number, and index 0 doubles as the fallback for an unknown
// format.
const char* const g_TimeLabelFormats[kTimeLabelFormatCount] = {"%H:%M:%S", "%H:%M", "%H:00", "%d %b"};

namespace {

constexpr const char* kSection = "Chart";
// Upper bounds that keep a hand-edited file from causing overflow or huge windows.
constexpr int kMaxSpanMinutes = 1440;
// 2147483 seconds times 1000 is 2147483000, still below the int maximum of 2147483647, so the
// millisecond periods cannot overflow; 1440 minutes is one day.
constexpr int kMaxRecordPeriodSeconds = 2147483;

std::mutex g_databasePathMutex;
std::string g_strDatabasePath;

// Reads a key, lets `repair` decide its value, and writes the key back at once: as read
// when it was kept, as the repaired number otherwise.
template <typename Repair>
int LoadKey(const std::string& path, const char* key, Repair repair)
{
    const std::string text = GetPrivateProfileString(kSection, key, "", path);
    const int value = AtoI32(text.c_str());
    const int repaired = repair(text, value);
    // Example: ShowSecond text "0" parses to 0 and is repaired to 1, so "1" is written; text "30"
    // is written back unchanged.
    const bool kept = !text.empty() && repaired == value;
    WritePrivateProfileString(kSection, key, kept ? text : std::to_string(repaired), path);
    return repaired;
}

auto AtLeastOne(int fallback, int maximum)
{
    return [fallback, maximum](const std::string& text, int value) {
        // Values below 1 take the fallback rather than 1, and larger ones are capped: for
        // HisAlarm, 0 gives 2 and 3000000 gives 2147483.
        if (text.empty() || value < 1) {
            return fallback;
        }
        return value > maximum ? maximum : value;
    };
}

auto Clamped(uint32_t minimum, uint32_t maximum)
{
    return [minimum, maximum](const std::string& text, int value) {
        // The cast to unsigned sends negative numbers above any maximum, so -5 for CapWidth
        // becomes 9600, not 800.
        const uint32_t unsignedValue = static_cast<uint32_t>(value);
        if (text.empty() || unsignedValue < minimum) {
            return static_cast<int>(minimum);
        }
        return static_cast<int>(unsignedValue > maximum ? maximum : unsignedValue);
    };
}

}  // namespace

int FindTimeFormatIndex(const std::string& format)
{
    for (int i = 0; i < kTimeLabelFormatCount; ++i) {
        if (format == g_TimeLabelFormats[i]) {
            return i;
        }
    }
    // An unknown format maps to 0, so saving one writes ShowStyle 0.
    return 0;
}

std::string GetSettingsPath()
{
    return JoinPath(GetModuleDir(), "setting.ini");
}

void LoadChartSettings()
{
    const std::string path = GetSettingsPath();
    // ShowSecond holds the span in minutes: 5 gives spanMinutes 5 and spanSeconds 300.
    const int span = LoadKey(path, "ShowSecond", AtLeastOne(1, kMaxSpanMinutes));
    const int style = LoadKey(path, "ShowStyle", [](const std::string& text, int value) {
        return text.empty() || value < 0 || value >= kTimeLabelFormatCount ? 0 : value;
    });
    const int history = LoadKey(path, "HisChannel", AtLeastOne(1, kMaxRecordPeriodSeconds));
    const int alarm = LoadKey(path, "HisAlarm", AtLeastOne(2, kMaxRecordPeriodSeconds));
    const int width = LoadKey(path, "CapWidth", Clamped(800, 9600));
    const int height = LoadKey(path, "CapHeigh", Clamped(500, 5400));

    g_ChartSettings.spanMinutes = span;
    g_ChartSettings.spanSeconds = span * 60;
    g_ChartSettings.timeLabelFormat = g_TimeLabelFormats[style];
    g_ChartSettings.channelRecordPeriodMs = history * 1000;
    g_ChartSettings.alarmRecordPeriodMs = alarm * 1000;
    // The capture rectangle starts at the origin, so its right and bottom are the width and height
    // that SaveChartSettings writes back.
    SetCaptureRect(Rect{0, 0, width, height});
}

void SaveChartSettings()
{
    const std::string path = GetSettingsPath();
    const ChartSettings& s = g_ChartSettings;
    // All six keys are written in one call, and the periods go back from milliseconds to whole
    // seconds, so 2500 ms would save as 2.
    WritePrivateProfileStrings(
        kSection,
        {{"ShowSecond", std::to_string(s.spanMinutes.load())},
         {"ShowStyle", std::to_string(FindTimeFormatIndex(s.timeLabelFormat))},
         {"HisChannel", std::to_string(static_cast<uint32_t>(s.channelRecordPeriodMs.load()) / 1000)},
         {"HisAlarm", std::to_string(static_cast<uint32_t>(s.alarmRecordPeriodMs.load()) / 1000)},
         {"CapWidth", std::to_string(s.captureRect.right)},
         {"CapHeigh", std::to_string(s.captureRect.bottom)}},
        path);
}

std::string GetTimeLabelFormat()
{
    return g_ChartSettings.timeLabelFormat;
}

void SetCaptureRect(const Rect& rect)
{
    if (!rect.IsEmpty()) {
        g_ChartSettings.captureRect = rect;
    }
}

std::string GetDatabasePath()
{
    std::lock_guard lock(g_databasePathMutex);
    if (g_strDatabasePath.empty()) {
        const std::string folder = JoinPath(GetModuleDir(), "db");
        std::error_code ignored;  // a folder that cannot be made shows up as a failed open
        if (!std::filesystem::exists(folder, ignored)) {
            // create_directory makes only the last level, so this relies on the executable's
            // folder existing.
            std::filesystem::create_directory(folder, ignored);
        }
        g_strDatabasePath = JoinPath(folder, "db_qm6.db3");
    }
    return g_strDatabasePath;
}

void ResetDatabasePathForTests()
{
    std::lock_guard lock(g_databasePathMutex);
    g_strDatabasePath.clear();
}
