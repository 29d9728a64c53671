/*
 * Turns online devices' fresh channel readings into history samples that share one time, then
 * splits each sample's set alarm bits into alarm rows. SampleOf copies a reading's scaled values,
 * decimals and bits with the channel's station and ids.
 */
#include "history/ChannelSnapshot.h"

#include "model/ChannelReading.h"
#include "model/Device.h"
#include "model/MainUnitTable.h"

#include <algorithm>

namespace {

HistorySample SampleOf(const CDevice& device, uint32_t index, const ChannelReading& reading, int64_t stime)
{
    const CDeviceChannel& channel = device.m_channels[index];
    HistorySample sample;
    sample.stime = stime;
    sample.station = channel.m_nStation;
    sample.deviceId = static_cast<uint32_t>(device.m_nDeviceId);
    sample.channelId = channel.m_nChannelNo;
    sample.pv = reading.ScaledPV();
    sample.sv = reading.ScaledSV();
    // Unpacks the reading's alarm word, bit n into alarmBits[n]; higher bits are dropped.
    for (size_t bit = 0; bit < sample.alarmBits.size(); ++bit) {
        sample.alarmBits[bit] = (reading.alarmBits >> bit) & 1;
    }
    sample.decimals = reading.decimals;
    return sample;
}

}  // namespace

std::vector<HistorySample> SnapshotOnlineChannels(const std::vector<std::shared_ptr<CDevice>>& devices,
                                                  const CMainUnitTable& table, int64_t stime,
                                                  std::chrono::steady_clock::time_point readSince)
{
    std::vector<HistorySample> samples;
    for (const auto& device : devices) {
        if (!device || !device->m_bOnline) {
            continue;
        }
        // The device's channel count is capped at kMaxChannels before the table decides how many
        // it serves.
        const uint32_t channels =
            table.ServedChannels(device->m_nDeviceId, std::min(device->m_nChannelCount, kMaxChannels));
        for (uint32_t index = 0; index < channels; ++index) {
            const std::optional<ChannelReading> reading = TakeChannelReading(*device, index);
            // readAt is compared with readSince's raw tick count, so both must count from the same
            // clock in the same unit.
            if (reading && reading->readAt >= readSince.time_since_epoch().count()) {
                samples.push_back(SampleOf(*device, index, *reading, stime));
            }
        }
    }
    return samples;
}

std::vector<AlarmEntry> AlarmEntriesOf(std::span<const HistorySample> samples)
{
    std::vector<AlarmEntry> entries;
    for (const HistorySample& sample : samples) {
        for (size_t bit = 0; bit < sample.alarmBits.size(); ++bit) {
            if (sample.alarmBits[bit]) {
                // Bit index 0 is alarm type 1: bits 0 and 2 set give rows of types 1 and 3.
                entries.push_back(AlarmEntry{static_cast<uint32_t>(bit + 1), sample});
            }
        }
    }
    return entries;
}
