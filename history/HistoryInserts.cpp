/*
 * Builds and runs the INSERT statements for history and alarm rows. One column list serves both
 * the statements on the attached recent schema and those straight into the main tables. BindSample
 * fills parameters 1–4, and the single-row writers add the value text (and the alarm type) before
 * one step. The bulk writers prepare one statement and reuse it for every row; WriteRowsStraight
 * wraps both in a single committed transaction on the shared writer connection, and LogRows passes
 * the rows to the SQL task pool.
 */
#include "history/HistoryInserts.h"

#include "history/HistoryDbAccess.h"
#include "history/SQLTaskPool.h"
#include "history/SqliteDb.h"
#include "history/SqliteTransaction.h"

#include <charconv>

namespace {

// Only the part after "INSERT INTO ", so the same text follows either "INSERT INTO " or "INSERT
// INTO recent.".
constexpr const char* kHistoryColumns = "history (stime, station, deviceid, channelid, pv) VALUES(?, ?, ?, ?, ?);";
constexpr const char* kAlarmColumns =
    "alarm (stime, station, deviceid, channelid, type, val) VALUES(?, ?, ?, ?, ?, ?);";

// Binds the columns before the value. The value itself is bound as its value text: the
// column's numeric affinity then stores the very number the text says.
void BindSample(CSqliteStatement& statement, const HistorySample& s)
{
    // Parameters follow the column order stime, station, deviceid, channelid; the value, and the
    // type for alarms, are left to the caller.
    statement.BindInt64(1, s.stime);
    statement.BindInt64(2, s.station);
    statement.BindInt64(3, s.deviceId);
    statement.BindInt64(4, s.channelId);
}

}  // namespace

std::string FormatValueText(double value, int decimals)
{
    if (decimals == 0) {
        // The cast truncates toward zero: -12.9 gives "-12".
        return std::to_string(static_cast<long long>(value));
    }
    char text[512];
    // std::to_chars ignores the locale, so the point is a dot; fixed with 1 place turns 25.34 into
    // "25.3".
    const auto result = decimals == kValueAsStored
                            ? std::to_chars(text, text + sizeof text, value)
                            : std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // When the text does not fit the buffer, "0" is stored instead.
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0");
}

std::string RecentHistoryInsert()
{
    return std::string("INSERT INTO recent.") + kHistoryColumns;
}

std::string RecentAlarmInsert()
{
    return std::string("INSERT INTO recent.") + kAlarmColumns;
}

void WriteHistoryRow(CSqliteStatement& insert, const HistorySample& s)
{
    BindSample(insert, s);
    insert.BindText(5, FormatValueText(s.pv, s.decimals));
    insert.StepOnce();
}

void WriteAlarmRow(CSqliteStatement& insert, const AlarmEntry& e)
{
    BindSample(insert, e.sample);
    insert.BindInt64(5, e.type);
    // Alarms put their type at parameter 5, which shifts the value text to parameter 6.
    insert.BindText(6, FormatValueText(e.sample.pv, e.sample.decimals));
    insert.StepOnce();
}

void WriteHistoryRows(CSqliteDb& db, std::span<const HistorySample> samples)
{
    // Prepared once for the whole span and reused for each row.
    CSqliteStatement insert = db.Prepare(std::string("INSERT INTO ") + kHistoryColumns);
    for (const HistorySample& s : samples) {
        WriteHistoryRow(insert, s);
    }
}

void WriteAlarmRows(CSqliteDb& db, std::span<const AlarmEntry> entries)
{
    CSqliteStatement insert = db.Prepare(std::string("INSERT INTO ") + kAlarmColumns);
    for (const AlarmEntry& e : entries) {
        WriteAlarmRow(insert, e);
    }
}

bool WriteRowsStraight(std::span<const HistorySample> history, std::span<const AlarmEntry> alarms)
{
    return WithHistoryDbWriter([&](CSqliteDb& db) {
        CSqliteTransaction transaction(db);
        WriteHistoryRows(db, history);
        WriteAlarmRows(db, alarms);
        // Commit comes only after every row went in; a row that throws leaves the transaction
        // uncommitted.
        transaction.Commit();
        return true;
    });
}

bool LogRows(std::span<const HistorySample> history, std::span<const AlarmEntry> alarms)
{
    return GetSQLTaskPool().LogRows(history, alarms);
}
