#include "history/ChannelSnapshot.h"

#include "model/Device.h"
#include "model/MainUnitTable.h"

#include <algorithm>

namespace {

HistorySample SampleOf(const CDevice& device, uint32_t index, int64_t stime)
{
    const CDeviceChannel& channel = device.m_channels[index];
    HistorySample sample;
    sample.stime = stime;
    sample.station = channel.m_nStation;
    sample.deviceId = static_cast<uint32_t>(device.m_nDeviceId);
    sample.channelId = channel.m_nChannelNo;
    sample.pv = device.GetChannelPV(index);
    sample.sv = device.GetChannelSV(index);
    const uint16_t alarmStatus = channel.m_wStatusHigh;
    for (size_t bit = 0; bit < sample.alarmBits.size(); ++bit) {
        sample.alarmBits[bit] = (alarmStatus >> bit) & 1;
    }
    sample.decimals = device.m_decimals[index];
    return sample;
}

}  // namespace

std::vector<HistorySample> SnapshotOnlineChannels(const std::vector<std::shared_ptr<CDevice>>& devices,
                                                  const CMainUnitTable& table, int64_t stime,
                                                  std::chrono::steady_clock::time_point readSince)
{
    std::vector<HistorySample> samples;
    for (const auto& device : devices) {
        if (!device || !device->m_bOnline || !device->ValuesReadSince(readSince)) {
            continue;
        }
        const uint32_t channels =
            table.ServedChannels(device->m_nDeviceId, std::min(device->m_nChannelCount, kMaxChannels));
        for (uint32_t index = 0; index < channels; ++index) {
            samples.push_back(SampleOf(*device, index, stime));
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
                entries.push_back(AlarmEntry{static_cast<uint32_t>(bit + 1), sample});
            }
        }
    }
    return entries;
}
