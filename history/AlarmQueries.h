#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// One `alarm` row of a query result.
struct AlarmRecord {
    int64_t stime = 0;  // seconds since 1970 (UTC)
    uint32_t station = 0;
    uint32_t deviceId = 0;
    uint32_t channelId = 0;
    uint32_t type = 0;  // 1..7
    double value = 0;
};

// Which rows of the alarm log to read: every row, those of a station, of a device, or of one
// channel of a device.
struct AlarmCondition {
    enum class Kind { Any, Station, Device, DeviceChannel };
    Kind kind = Kind::Any;
    uint32_t station = 0;
    uint32_t deviceId = 0;
    uint32_t channelId = 0;
};

// " type = 1 OR type = 7 " for {1, 7}; empty for no types.
std::string BuildAlarmTypeFilter(const std::vector<uint32_t>& types);

// Appends the matching `alarm` rows, in the order written, at most `limit` of them. The time
// range (both ends included) applies when `start` or `end` is not 0; no types means every
// type. On an engine error the records read so far stay.
bool QueryAlarmRecords(std::vector<AlarmRecord>& records, const AlarmCondition& condition, int64_t start,
                       int64_t end, const std::vector<uint32_t>& types,
                       size_t limit = std::numeric_limits<size_t>::max());
// The number of rows QueryAlarmRecords would read without a limit.
bool CountAlarmRecords(const AlarmCondition& condition, int64_t start, int64_t end,
                       const std::vector<uint32_t>& types, uint64_t& count);
