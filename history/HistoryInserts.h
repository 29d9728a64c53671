#pragma once
#include "history/HistorySample.h"

#include <span>
#include <string>

class CSqliteDb;

// The value as stored: with `decimals` places when that is not 0, else truncated toward zero
// ("25.3" for 25.34 with 1, "-12" for -12.9 with 0). The decimal point is always a dot.
std::string FormatValueText(double value, int decimals);

// Write `history` and `alarm` rows, each call in one transaction: every row or none. False
// while the database is closed, when a sample has time 0 (nothing is written) or when the
// engine refuses (full disk, locked file beyond the busy time-out).
bool InsertHistoryRecords(std::span<const HistorySample> samples);
bool InsertAlarmRecords(std::span<const AlarmEntry> entries);

// One row, committed on its own.
bool InsertHistoryRecord(const HistorySample& sample);
bool InsertAlarmRecord(uint32_t alarmType, const HistorySample& sample);

// The statements of the inserts above on a connection of the caller's, with no transaction
// of their own; the engine's errors raise CSqliteException.
void WriteHistoryRows(CSqliteDb& db, std::span<const HistorySample> samples);
void WriteAlarmRows(CSqliteDb& db, std::span<const AlarmEntry> entries);
