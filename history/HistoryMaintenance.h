#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Size of the database file as a size text ("1024.00KB"); false (text empty) when it cannot
// be measured. Works also while the database is closed.
bool GetHistoryDbSize(std::string& sizeText);

// Row counts of `history` and `alarm`, the rows not yet folded included; false (count
// untouched, why in Chinese in `error`) while closed or on an error.
bool CountHistoryRecords(int64_t& count, std::string* error = nullptr);
bool CountAlarmRecords(int64_t& count, std::string* error = nullptr);

// Deletes every row of "history" or "alarm", the rows logging has not folded in yet too, and
// restarts its row numbers, all or nothing; false for any other name, while closed or on an
// error (in Chinese, in `error`). The file keeps its size.
bool ClearHistoryTable(std::string_view table, std::string* error = nullptr);
