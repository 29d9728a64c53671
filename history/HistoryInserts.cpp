#include "history/HistoryInserts.h"

#include "history/HistoryDbAccess.h"
#include "history/SqliteTransaction.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr const char* kInsertHistory =
    "INSERT INTO history (stime, station, deviceid, channelid, pv) VALUES(?, ?, ?, ?, ?);";
constexpr const char* kInsertAlarm =
    "INSERT INTO alarm (stime, station, deviceid, channelid, type, val) VALUES(?, ?, ?, ?, ?, ?);";

// Binds the columns before the value. The value itself is bound as its value text: the
// column's numeric affinity then stores the very number the text says.
void BindSample(CSqliteStatement& statement, const HistorySample& s)
{
    statement.BindInt64(1, s.stime);
    statement.BindInt64(2, s.station);
    statement.BindInt64(3, s.deviceId);
    statement.BindInt64(4, s.channelId);
}

}  // namespace

std::string FormatValueText(double value, int decimals)
{
    if (decimals == 0) {
        return std::to_string(static_cast<long long>(value));
    }
    char text[512];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0");
}

void WriteHistoryRows(CSqliteDb& db, std::span<const HistorySample> samples)
{
    CSqliteStatement insert = db.Prepare(kInsertHistory);
    for (const HistorySample& s : samples) {
        BindSample(insert, s);
        insert.BindText(5, FormatValueText(s.pv, s.decimals));
        insert.Step();
        insert.Reset();
    }
}

void WriteAlarmRows(CSqliteDb& db, std::span<const AlarmEntry> entries)
{
    CSqliteStatement insert = db.Prepare(kInsertAlarm);
    for (const AlarmEntry& e : entries) {
        BindSample(insert, e.sample);
        insert.BindInt64(5, e.type);
        insert.BindText(6, FormatValueText(e.sample.pv, e.sample.decimals));
        insert.Step();
        insert.Reset();
    }
}

bool InsertHistoryRecords(std::span<const HistorySample> samples)
{
    if (std::any_of(samples.begin(), samples.end(), [](const HistorySample& s) { return s.stime == 0; })) {
        return false;
    }
    if (samples.empty()) {
        return WithHistoryDb([](CSqliteDb&) { return true; });
    }
    return WithHistoryDbWriter([&](CSqliteDb& db) {
        CSqliteTransaction transaction(db);
        WriteHistoryRows(db, samples);
        transaction.Commit();
        return true;
    });
}

bool InsertAlarmRecords(std::span<const AlarmEntry> entries)
{
    if (std::any_of(entries.begin(), entries.end(), [](const AlarmEntry& e) { return e.sample.stime == 0; })) {
        return false;
    }
    if (entries.empty()) {
        return WithHistoryDb([](CSqliteDb&) { return true; });
    }
    return WithHistoryDbWriter([&](CSqliteDb& db) {
        CSqliteTransaction transaction(db);
        WriteAlarmRows(db, entries);
        transaction.Commit();
        return true;
    });
}

bool InsertHistoryRecord(const HistorySample& sample)
{
    return InsertHistoryRecords(std::span(&sample, 1));
}

bool InsertAlarmRecord(uint32_t alarmType, const HistorySample& sample)
{
    const AlarmEntry entry{alarmType, sample};
    return InsertAlarmRecords(std::span(&entry, 1));
}
