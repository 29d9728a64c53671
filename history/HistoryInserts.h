#pragma once
#include "history/HistorySample.h"

#include <cstddef>
#include <span>
#include <string>

class CSqliteDb;
class CSqliteStatement;

// The value as stored: with `decimals` places when that is not 0, else truncated toward zero
// ("25.3" for 25.34 with 1, "-12" for -12.9 with 0); kValueAsStored gives the shortest text
// that reads back as the same number. The decimal point is always a dot.
std::string FormatValueText(double value, int decimals);

// How the rows of a group were written by the logging writer.
struct RowsWritten {
    size_t written = 0;
    size_t refused = 0;
    std::string error;  // why the first refused row was refused
    std::string held;   // why rows wait that is no passing lock (told, as a refusal is)
};

// The logging worker's inserts into the file of recent rows (RecentRows.h), prepared once,
// and one row through such a statement (or one made from the statements below).
std::string RecentHistoryInsert();
std::string RecentAlarmInsert();
void WriteHistoryRow(CSqliteStatement& insert, const HistorySample& sample);
void WriteAlarmRow(CSqliteStatement& insert, const AlarmEntry& entry);

// The same rows straight into the tables of the database on `db`, in the caller's
// transaction (an import's check that a file takes the program's rows); the engine's errors
// raise CSqliteException.
void WriteHistoryRows(CSqliteDb& db, std::span<const HistorySample> samples);
void WriteAlarmRows(CSqliteDb& db, std::span<const AlarmEntry> entries);

// The bulk form of the statements above: the rows straight into the database's tables on the
// shared connection, all in one transaction, without the file of recent rows (large fills, and
// benchmarks of writing straight into the tables). False when the database is closed or
// refuses a row.
bool WriteRowsStraight(std::span<const HistorySample> history, std::span<const AlarmEntry> alarms = {});

// Logs the rows as monitoring does: one group committed by the logging pool's writer (opened
// for the call while logging is off) and folded into the database. True when every row is in
// the database's tables.
bool LogRows(std::span<const HistorySample> history, std::span<const AlarmEntry> alarms = {});
