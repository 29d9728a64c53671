#pragma once
#include "history/HistorySample.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CDevice;
class CMainUnitTable;

// One sample for every used channel (at most 8) of every online device that the main unit's
// `table` serves, in list order, all with the time `stime`.
std::vector<HistorySample> SnapshotOnlineChannels(const std::vector<std::shared_ptr<CDevice>>& devices,
                                                  const CMainUnitTable& table, int64_t stime);

// One alarm row for every set alarm bit (0..6 -> type 1..7) of every sample, in order.
std::vector<AlarmEntry> AlarmEntriesOf(std::span<const HistorySample> samples);
