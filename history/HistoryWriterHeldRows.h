#pragma once
#include "history/HistorySample.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

// The rows the writer committed into the file of recent rows and has not folded yet, kept in
// memory so a file lost, overwritten or damaged under it costs none of them: the newest
// `maxRows`, the oldest going first. A fold period of the whole bus is 72,000 history rows, so
// each is kept as what the database stores of it, in 32 bytes instead of a sample's 72.
class CHistoryWriterHeldRows {
public:
    explicit CHistoryWriterHeldRows(size_t maxRows) : m_maxRows(maxRows) {}

    void Keep(std::span<const HistorySample> history, std::span<const AlarmEntry> alarms);
    std::vector<HistorySample> History() const;
    std::vector<AlarmEntry> Alarms() const;
    void Clear();
    void ClearHistory() { m_history.clear(); }
    void ClearAlarms() { m_alarms.clear(); }

private:
    struct Row {
        int64_t stime = 0;
        double pv = 0;
        uint32_t station = 0;
        uint32_t deviceId = 0;
        uint16_t channelId = 0;
        int16_t decimals = 0;
        uint8_t alarmBits = 0;  // bit i: alarm status bit i
    };

    const size_t m_maxRows;
    std::deque<Row> m_history;
    std::deque<AlarmEntry> m_alarms;
};
