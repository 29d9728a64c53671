#pragma once
#include "history/HistorySeries.h"

#include <cstdint>
#include <vector>

// The device numbers logged in `history` / `alarm`, ascending. While the database is closed
// the list is left untouched; on an engine error the numbers read so far stay.
bool ListHistoryDevices(std::vector<int>& deviceIds);
bool ListAlarmDevices(std::vector<int>& deviceIds);

// Fills the series with every matching `history` row in the order written. The time range
// applies when `start` is not 0 (seconds since 1970, both ends included). No match: true with
// the series unchanged. On an engine error the points read so far stay.
bool QueryHistorySeries(HistorySeries& series, int64_t start, int64_t end);
// Queries every series in order; the result is that of the last one queried (an empty list:
// true; only empty entries: false).
bool QueryHistorySeriesList(HistorySeriesList& list, int64_t start, int64_t end);
