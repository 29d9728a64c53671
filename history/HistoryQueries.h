#pragma once
#include "history/HistorySeries.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// One logged channel of the history table.
struct HistoryChannel {
    uint32_t deviceId = 0;
    uint32_t channelId = 0;
    bool operator==(const HistoryChannel&) const = default;
};

// How finely a history query draws a series: the time range is cut into at most `columns`
// equal slices, and each slice gives its lowest and highest value, so that no peak is lost
// however many rows a slice holds; the series' lines break where logging paused
// (HistorySlices.h). `cancel`, when given and set, ends the query between two statements with
// false.
struct HistoryDrawing {
    static constexpr unsigned kDefaultColumns = 4000;
    unsigned columns = kDefaultColumns;
    const std::atomic<bool>* cancel = nullptr;
};

// The device numbers logged in `history` / `alarm`, ascending, found with one index seek
// each. While the database is closed the list is left untouched; on an engine error the
// numbers read so far stay.
bool ListHistoryDevices(std::vector<int>& deviceIds);
bool ListAlarmDevices(std::vector<int>& deviceIds);
// The channels logged for a device (0: for every device), by device and channel, one index
// seek each. The list is replaced.
bool ListHistoryChannels(uint32_t deviceId, std::vector<HistoryChannel>& channels);

// Draws the matching `history` rows of the series (see HistoryDrawing) in time order and
// counts them in `rows`; its lines break where logging paused (see HistorySlices.h). The time
// range applies when `start` is not 0 (seconds since 1970, both ends included). No match: true
// with the series unchanged. A series of one device and channel reads only its rows of the
// range, through the index.
bool QueryHistorySeries(HistorySeries& series, int64_t start, int64_t end, const HistoryDrawing& drawing = {});
// Queries every series in order, or all of them in one pass over the table where the index
// cannot seek the range of two or more of them; the result is that of the last one queried (an
// empty list: true; only empty entries: false). A cancel or an error ends the list at once with
// false.
bool QueryHistorySeriesList(HistorySeriesList& list, int64_t start, int64_t end,
                            const HistoryDrawing& drawing = {});

// The logged rows themselves, for an export: the earliest `limit` rows of all the series
// together in time order, the rows of one time in list order; `row` gets the series, the time
// (seconds since 1970) and the value.
using HistoryRowSink = std::function<void(const HistorySeries& series, int64_t stime, double pv)>;
bool ReadHistoryRows(const HistorySeriesList& list, int64_t start, int64_t end, size_t limit,
                     const HistoryRowSink& row);
