#pragma once
#include "history/HistorySample.h"

#include <cstddef>
#include <span>
#include <string>

class CSqliteDb;
class CSqliteStatement;

// The value as stored: with `decimals` places when that is not 0, else truncated toward zero
// ("25.3" for 25.34 with 1, "-12" for -12.9 with 0). The decimal point is always a dot.
std::string FormatValueText(double value, int decimals);

// How the rows of a group were written by the logging writer.
struct RowsWritten {
    size_t written = 0;
    size_t refused = 0;
    std::string error;  // why the first refused row was refused
};

// Writes `history` and `alarm` rows on the shared connection in one transaction, all or none
// (none when one has time 0); true when they were written. Logging writes through its own
// writer (HistoryWriter.h); these fill the database where that is not running.
bool InsertHistoryRecords(std::span<const HistorySample> samples);
bool InsertAlarmRecords(std::span<const AlarmEntry> entries);

// One row, committed on its own.
bool InsertHistoryRecord(const HistorySample& sample);
bool InsertAlarmRecord(uint32_t alarmType, const HistorySample& sample);

// The statements of the inserts above on a connection of the caller's, with no transaction
// of their own; the engine's errors raise CSqliteException.
void WriteHistoryRows(CSqliteDb& db, std::span<const HistorySample> samples);
void WriteAlarmRows(CSqliteDb& db, std::span<const AlarmEntry> entries);

// The logging worker's inserts into the file of recent rows (RecentRows.h), prepared once,
// and one row through such a statement (or one made from the statements above).
std::string RecentHistoryInsert();
std::string RecentAlarmInsert();
void WriteHistoryRow(CSqliteStatement& insert, const HistorySample& sample);
void WriteAlarmRow(CSqliteStatement& insert, const AlarmEntry& entry);
