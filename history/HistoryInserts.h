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

// How the rows of one snapshot were written.
struct RowsWritten {
    size_t written = 0;
    size_t refused = 0;
    std::string error;  // why the first refused row was refused
};

// Write `history` and `alarm` rows in one transaction, each row on its own: a row that the
// engine refuses (a constraint) or that has time 0 is left out and the others are written.
// When the file takes no row at all (closed, read-only, locked beyond the busy time-out,
// full) nothing is written and every row counts as refused.
RowsWritten WriteHistorySnapshot(std::span<const HistorySample> samples);
RowsWritten WriteAlarmSnapshot(std::span<const AlarmEntry> entries);

// The same; true when every row was written.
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
