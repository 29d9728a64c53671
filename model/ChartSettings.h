#pragma once
#include "platform/Rect.h"

#include <atomic>
#include <string>

// The [Chart] settings of "setting.ini": live-curve span, time-label format, logging periods
// and the size of saved pictures. Values read by other threads than the UI are atomic.
struct ChartSettings {
    std::atomic<int> spanMinutes{2};
    std::atomic<int> spanSeconds{120};  // samples per channel window, one a second
    std::string timeLabelFormat = "%H:%M:%S";
    std::atomic<int> channelRecordPeriodMs{1000};
    std::atomic<int> alarmRecordPeriodMs{3000};
    Rect captureRect{0, 0, 800, 500};
};

extern ChartSettings g_ChartSettings;

// Time-label formats indexed by the "ShowStyle" key.
constexpr int kTimeLabelFormatCount = 4;
extern const char* const g_TimeLabelFormats[kTimeLabelFormatCount];
// Index of a format in g_TimeLabelFormats, 0 when it is none of them.
int FindTimeFormatIndex(const std::string& format);

// "setting.ini" beside the executable.
std::string GetSettingsPath();

// Reads the [Chart] keys, repairing missing or unusable values and writing the repairs back at once.
void LoadChartSettings();
// Writes the six [Chart] keys back.
void SaveChartSettings();
std::string GetTimeLabelFormat();
// Ignores an empty rectangle.
void SetCaptureRect(const Rect& rect);

// "db/db_qm6.db3" beside the executable; the folder is created on the first call, later
// calls return the kept path.
std::string GetDatabasePath();
// Forgets the kept database path so that the next call looks again (tests move the
// executable's folder).
void ResetDatabasePathForTests();
