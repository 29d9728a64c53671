#include "comm/DeviceOps.h"

#include "comm/CommNotifyTarget.h"
#include "comm/DeviceOpsPort.h"
#include "comm/SerialCommandPool.h"
#include "framework/Messages.h"
#include "model/Device.h"

#include <array>

namespace {

constexpr int kOfflineAfterErrors = 3;
constexpr std::chrono::milliseconds kBatchReadPause{100};

void RecordItemRead(CDeviceChannel& channel, ParamItem& item, COMM_RESULT result, uint16_t value)
{
    if (result == COMM_OK) {
        item.value = static_cast<int16_t>(value);
        channel.m_bCommError = false;
        channel.m_bOnline = true;
        return;
    }
    channel.m_bCommError = true;
    if (++channel.m_nErrorCount > kOfflineAfterErrors) {
        channel.m_bOnline = false;
    }
    channel.m_wStatusHigh = 0;
    item.value.Hold(0);  // not what the instrument holds: shown as not read
}

// Posts one progress message with a copy of the record as it stands.
void PostProgress(CommNotifyTarget* notify, unsigned message, const CommProgress& progress,
                  intptr_t lParam = kProgressTextReading)
{
    if (notify != nullptr) {
        notify->PostProgress(message, progress, lParam);
    }
}

// One request of `channels` registers at channel 0's item `index`: the parameter of every
// channel, stored in channel k's item index + k (which the table has up to 255).
COMM_RESULT ReadParameterOfAllChannels(CDevice& device, int index, uint32_t channels)
{
    const ParamItem& first = device.m_channels[0].m_wordItems[index];
    std::array<uint16_t, kMaxChannels> values{};
    const COMM_RESULT result = ReadRegistersIfUsable(kMainUnitStation, first.addr,
                                                     static_cast<uint16_t>(channels), values.data(), COMM_PORT_BUSY);
    if (result != COMM_OK) {
        device.m_bOnline = false;
        return result;
    }
    for (uint32_t k = 0; k < channels; ++k) {
        if (ParamItem* item = device.m_channels[k].WordItem(index + static_cast<int>(k))) {
            item->value = static_cast<int16_t>(values[k]);
        }
    }
    return result;
}

// The one register all channels share, stored in every channel's item.
COMM_RESULT ReadSharedParameter(CDevice& device, uint32_t channels)
{
    const ParamItem& first = device.m_channels[0].m_wordItems[kSharedParamOffset];
    uint16_t value = 0;
    const COMM_RESULT result = ReadRegistersIfUsable(kMainUnitStation, first.addr, 1, &value, COMM_READ_ERROR);
    if (result != COMM_OK) {
        device.m_bOnline = false;
        return result;
    }
    for (uint32_t k = 0; k < channels; ++k) {
        device.m_channels[k].m_wordItems[kSharedParamOffset].value = static_cast<int16_t>(value);
    }
    return result;
}

} // namespace

COMM_RESULT ReadChannelParamsAfterPoll(CDevice* device, CDeviceChannel* channel)
{
    if (device == nullptr || channel == nullptr) {
        return COMM_PORT_BUSY;
    }
    CSerialCommandPool& pool = GetSerialCommandPool();
    COMM_RESULT result = PollDevices(device);
    if (result != COMM_OK) {
        return result;
    }
    const auto station = static_cast<uint8_t>(channel->m_nStation);
    for (ParamItem& item : channel->m_wordItems) {
        if (pool.IsSerialAbortRequested()) {
            break;
        }
        if (!item.used) {
            continue;
        }
        uint16_t value = 0;
        result = ReadRegistersIfUsable(station, item.addr, 1, &value, COMM_READ_ERROR);
        RecordItemRead(*channel, item, result, value);
    }
    return result;
}

COMM_RESULT ReadAllDeviceParams(CDevice* device, CommNotifyTarget* notify)
{
    if (device == nullptr) {
        return COMM_PORT_BUSY;
    }
    CSerialCommandPool& pool = GetSerialCommandPool();
    CommProgress progress;
    progress.overallRange = kParamTableSize;
    PostProgress(notify, WM_PROGRESS_OVERALL_RANGE, progress);
    progress.stepRange = kParamTableSize;
    progress.station = kMainUnitStation;
    PostProgress(notify, WM_PROGRESS_STEP_RANGE, progress);

    const uint32_t channels = ChannelsOf(*device);
    COMM_RESULT result = COMM_PORT_BUSY;
    for (int i = 0; i < kParamTableSize; ++i) {
        if (pool.IsSerialAbortRequested()) {
            break;
        }
        const ParamItem& item = device->m_channels[0].m_wordItems[i];
        progress.address = item.addr;
        progress.stepPos = i;
        PostProgress(notify, WM_PROGRESS_STEP_POS, progress);
        progress.overallPos = i;
        PostProgress(notify, WM_PROGRESS_OVERALL_POS, progress);
        PostProgress(notify, WM_PROGRESS_TEXT, progress, kProgressTextReading);
        if (item.used && i != kSharedParamOffset) {
            result = ReadParameterOfAllChannels(*device, i, channels);
            pool.PauseBus(kBatchReadPause);
        }
    }
    if (device->m_channels[0].m_wordItems[kSharedParamOffset].used) {
        result = ReadSharedParameter(*device, channels);
    }
    for (uint32_t k = 0; k < channels; ++k) {
        device->m_channels[k].m_bParamsLoaded = true;
    }

    progress.stepPos = kParamTableSize;
    PostProgress(notify, WM_PROGRESS_STEP_POS, progress);
    progress.overallPos = kParamTableSize;
    PostProgress(notify, WM_PROGRESS_OVERALL_POS, progress);
    if (notify != nullptr) {
        notify->Post(WM_PROGRESS_DONE, 1, 0);
    }
    return result;
}
