#pragma once
#include "history/HistorySample.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CDevice;
class CMainUnitTable;

// How recent a device's values must be to be logged: read within the second before the beat.
inline constexpr std::chrono::milliseconds kLoggedValuesMaxAge{1000};

// One sample for every used channel (at most 8) of every online device that the main unit's
// `table` serves and whose values were read at or after `readSince`, in list order, all with
// the time `stime`. A device whose values were not read since (its cycles stalled) has none:
// its last values are not taken for new measurements.
std::vector<HistorySample> SnapshotOnlineChannels(
    const std::vector<std::shared_ptr<CDevice>>& devices, const CMainUnitTable& table, int64_t stime,
    std::chrono::steady_clock::time_point readSince = std::chrono::steady_clock::now() - kLoggedValuesMaxAge);

// One alarm row for every set alarm bit (0..6 -> type 1..7) of every sample, in order.
std::vector<AlarmEntry> AlarmEntriesOf(std::span<const HistorySample> samples);
