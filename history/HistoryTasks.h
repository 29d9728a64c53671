#pragma once
#include "history/HistorySample.h"

#include <vector>

// A logging job run by the logging worker.
class CHistoryTask {
public:
    virtual ~CHistoryTask() = default;
    virtual void Run() = 0;
    // Rows are gathered and committed with the snapshots queued with them; any other task
    // runs once the rows before it are in the database's tables.
    virtual bool AddsRows() const { return false; }
};

// Writes the `history` rows of one snapshot, taken at its beat: one row per channel of
// every online device, all with the beat's time.
class CAddHisChannelTask final : public CHistoryTask {
public:
    explicit CAddHisChannelTask(std::vector<HistorySample> samples) : m_samples(std::move(samples)) {}
    void Run() override;
    bool AddsRows() const override { return true; }

private:
    std::vector<HistorySample> m_samples;
};

// Writes the `alarm` rows of one snapshot, taken at its beat: one row per set alarm bit of
// every channel of every online device.
class CAddHisAlarmTask final : public CHistoryTask {
public:
    explicit CAddHisAlarmTask(std::vector<AlarmEntry> entries) : m_entries(std::move(entries)) {}
    void Run() override;
    bool AddsRows() const override { return true; }

private:
    std::vector<AlarmEntry> m_entries;
};
