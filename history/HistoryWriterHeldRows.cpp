/*
 * Keeps committed rows in memory as compact Row records: Keep appends and trims to m_maxRows,
 * History and Alarms rebuild copies for a rescue file, and Clear empties both.
 */
#include "history/HistoryWriterHeldRows.h"

void CHistoryWriterHeldRows::Keep(std::span<const HistorySample> history, std::span<const AlarmEntry> alarms)
{
    for (const HistorySample& sample : history) {
        Row row{sample.stime,
                sample.pv,
                sample.station,
                sample.deviceId,
                static_cast<uint16_t>(sample.channelId),
                static_cast<int16_t>(sample.decimals)};
        // Each nonzero status sets bit `bit`; History turns it back into 0 or 1, so any other
        // nonzero status returns as 1.
        for (size_t bit = 0; bit < sample.alarmBits.size(); ++bit) {
            row.alarmBits |= sample.alarmBits[bit] != 0 ? 1u << bit : 0u;
        }
        m_history.push_back(row);
    }
    m_alarms.insert(m_alarms.end(), alarms.begin(), alarms.end());
    // Folds that failed for longer than a fold period: the oldest rows stay in the file alone.
    while (m_history.size() + m_alarms.size() > m_maxRows && !m_history.empty()) {
        m_history.pop_front();
    }
    while (m_history.size() + m_alarms.size() > m_maxRows) {
        m_alarms.pop_front();
    }
}

std::vector<HistorySample> CHistoryWriterHeldRows::History() const
{
    std::vector<HistorySample> samples;
    samples.reserve(m_history.size());
    for (const Row& row : m_history) {
        HistorySample sample;
        sample.stime = row.stime;
        sample.station = row.station;
        sample.deviceId = row.deviceId;
        sample.channelId = row.channelId;
        sample.pv = row.pv;
        sample.decimals = row.decimals;
        for (size_t bit = 0; bit < sample.alarmBits.size(); ++bit) {
            sample.alarmBits[bit] = (row.alarmBits >> bit) & 1;
        }
        samples.push_back(sample);
    }
    return samples;
}

std::vector<AlarmEntry> CHistoryWriterHeldRows::Alarms() const
{
    // A copy, oldest first.
    return {m_alarms.begin(), m_alarms.end()};
}

void CHistoryWriterHeldRows::Clear()
{
    m_history.clear();
    m_alarms.clear();
}
