#include "history/ChannelSnapshot.h"

#include "history/BeatStamp.h"
#include "model/Device.h"
#include "model/MainUnitTable.h"

#include <algorithm>
#include <limits>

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
                                                  std::chrono::steady_clock::time_point readSince,
                                                  CBeatStamp* stamp)
{
    std::vector<HistorySample> samples;
    for (const auto& device : devices) {
        if (!device || !device->m_bOnline) {
            continue;
        }
        const int number = device->m_nDeviceId;
        const uint32_t channels = table.ServedChannels(number, std::min(device->m_nChannelCount, kMaxChannels));
        auto lastTaken = std::numeric_limits<std::chrono::steady_clock::rep>::min();
        for (uint32_t index = 0; index < channels; ++index) {
            // The serial worker forgets values before it stores a new scale: a sample taken
            // while the channel's reading changed may pair an old value with new decimals, so
            // it is taken again from the reading in force now.
            for (;;) {
                const auto readAt = device->ChannelReadAt(index);
                if (readAt < readSince.time_since_epoch().count() ||
                    (stamp && !stamp->IsNewReading(number, readAt))) {
                    break;
                }
                HistorySample sample = SampleOf(*device, index, stime);
                if (device->ChannelReadAt(index) == readAt) {
                    samples.push_back(sample);
                    lastTaken = std::max(lastTaken, readAt);
                    break;
                }
            }
        }
        if (stamp) {
            stamp->NoteLogged(number, lastTaken);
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
