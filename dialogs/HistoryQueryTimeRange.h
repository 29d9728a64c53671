#pragma once
#include <cstdint>
#include <string>

// The last time range of a history dialog, kept as "TimeStart" and "TimeEnd" (seconds since
// 1970) in a section of "setting.ini": "History" for the curve, "Alarm" for the alarm log.
struct QueryTimeRange {
    int64_t start = 0;  // 0: not stored, the picker keeps its time
    int64_t end = 0;
};

QueryTimeRange LoadQueryTimeRange(const std::string& section);
// Saved in one save that the caller does not wait for (PrivateProfileSaves.h); a save that
// fails keeps the previous file.
void SaveQueryTimeRange(const std::string& section, const QueryTimeRange& range);
