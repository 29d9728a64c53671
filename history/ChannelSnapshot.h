#pragma once
#include "history/HistorySample.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CDevice;
class CMainUnitTable;

// How recent a device's values must be to be logged. A reading's time is when its bulk reply
// began, and readings follow each other within 0.95 s: at a beat the newest may have begun
// that long plus its reply's time on the wire before (1.7 s for 15 devices at 9600 baud, the
// slowest line that gives a reading every second), and when the next one comes just after the
// beat, the one after that finds it a second older still (2.7 s). A stalled cycle's older
// values are not taken for new measurements.
inline constexpr std::chrono::milliseconds kLoggedValuesMaxAge{3000};

// One sample for every used channel (at most 8) of every online device that the main unit's
// `table` serves whose value was read at or after `readSince`, in list order, all with the
// time `stime`. A channel not read since (its cycles stalled, its scale or the table changed
// after its last read) has none: values carried over are not taken for new measurements. A
// reading an earlier beat logged is taken again when no newer one came in time for this beat
// (a cycle that ends just after it on a busy machine): the device answers, and its second
// gets its row.
std::vector<HistorySample> SnapshotOnlineChannels(
    const std::vector<std::shared_ptr<CDevice>>& devices, const CMainUnitTable& table, int64_t stime,
    std::chrono::steady_clock::time_point readSince = std::chrono::steady_clock::now() - kLoggedValuesMaxAge);

// One alarm row for every set alarm bit (0..6 -> type 1..7) of every sample, in order.
std::vector<AlarmEntry> AlarmEntriesOf(std::span<const HistorySample> samples);
