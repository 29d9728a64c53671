/*
 * Reads a device's parameters two ways: one channel's used word items, one register per request
 * from the channel's own station after a poll, or one parameter of every channel per request from
 * the main unit's station, with the shared register read last. Both keep their place in a
 * ParamReadState, the caller's or a local one, so a caller that gives way to a monitoring cycle
 * can run the read again and it goes on from `next`. A failed single read marks the channel, while
 * a failed batch read takes the whole device offline.
 */
#include "comm/DeviceOps.h"

#include "comm/CommNotifyTarget.h"
#include "comm/DeviceOpsPort.h"
#include "comm/SerialCommandPool.h"
#include "framework/Messages.h"
#include "model/Device.h"

#include <array>

namespace {

// A channel goes offline only when its error count, once incremented, is above this (from 3 to 4,
// say); the shown code never resets that count.
constexpr int kOfflineAfterErrors = 3;
// The pause between batch requests when the read is not paced by monitoring cycles.
constexpr std::chrono::milliseconds kBatchReadPause{100};

// A success stores the register as a signed value and marks the channel online and error-free. A
// failure leaves the online flag alone until the error count passes kOfflineAfterErrors, and
// clears the status high byte.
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
    // The address comes from channel 0's item, and the channels' values sit in consecutive
    // registers from it: with index 16 and 4 channels, channel k's item 16 + k takes value k.
    const ParamItem& first = device.m_channels[0].m_wordItems[index];
    std::array<uint16_t, kMaxChannels> values{};
    // An unusable port gives COMM_PORT_BUSY here, with no bus traffic.
    const COMM_RESULT result = ReadRegistersIfUsable(kMainUnitStation, first.addr,
                                                     static_cast<uint16_t>(channels), values.data(), COMM_PORT_BUSY);
    if (result != COMM_OK) {
        device.m_bOnline = false;
        return result;
    }
    for (uint32_t k = 0; k < channels; ++k) {
        // Items that WordItem cannot give are skipped, so their values stay as they were.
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
    // Unlike the per-parameter read, an unusable port gives COMM_READ_ERROR here.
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

COMM_RESULT ReadChannelParamsAfterPoll(CDevice* device, CDeviceChannel* channel, ParamReadState* state)
{
    // Without a caller's state, this local one makes the read run to its end in one call, since it
    // only gives way when a state was passed in.
    ParamReadState whole;
    ParamReadState& at = state != nullptr ? *state : whole;
    if (device == nullptr || channel == nullptr) {
        at.done = true;
        return COMM_PORT_BUSY;
    }
    CSerialCommandPool& pool = GetSerialCommandPool();
    // The poll runs only on the first call. A resumed read skips it, and a failed poll ends the
    // read with its code.
    if (!at.started) {
        at.started = true;
        at.result = PollDevices(device);
        if (at.result != COMM_OK) {
            at.done = true;
            return at.result;
        }
    }
    const auto station = static_cast<uint8_t>(channel->m_nStation);
    // `next` is advanced before the read, so a resumed read never repeats the item it gave way
    // after.
    while (at.next < kParamTableSize && !pool.IsSerialAbortRequested()) {
        ParamItem& item = channel->m_wordItems[at.next++];
        if (!item.used) {
            continue;
        }
        uint16_t value = 0;
        // An unusable port counts as a failed read (COMM_READ_ERROR) and the loop goes on to the
        // next item.
        at.result = ReadRegistersIfUsable(station, item.addr, 1, &value, COMM_READ_ERROR);
        RecordItemRead(*channel, item, at.result, value);
        if (at.result == COMM_TIMEOUT) {
            break;  // the instrument does not answer: one time-out, not one per parameter
        }
        // Giving way leaves `done` false, and `next` already points past the item just read.
        if (state != nullptr && MonitoringCycleDue()) {
            return at.result;
        }
    }
    at.done = true;
    return at.result;
}

COMM_RESULT ReadAllDeviceParams(CDevice* device, CommNotifyTarget* notify, ParamReadState* state)
{
    ParamReadState whole;
    ParamReadState& at = state != nullptr ? *state : whole;
    if (device == nullptr) {
        at.done = true;
        return COMM_PORT_BUSY;
    }
    CSerialCommandPool& pool = GetSerialCommandPool();
    CommProgress progress;
    progress.overallRange = kParamTableSize;
    progress.stepRange = kParamTableSize;
    progress.station = kMainUnitStation;
    // The range messages go out once per read, not again on each resume.
    if (!at.started) {
        at.started = true;
        CommProgress ranges;
        ranges.overallRange = kParamTableSize;
        PostProgress(notify, WM_PROGRESS_OVERALL_RANGE, ranges);
        PostProgress(notify, WM_PROGRESS_STEP_RANGE, progress);
    }

    const uint32_t channels = ChannelsOf(*device);
    // An instrument that does not answer ends the read: one time-out, not one per parameter.
    while (at.next < kParamTableSize && at.result != COMM_TIMEOUT && !pool.IsSerialAbortRequested()) {
        const int i = at.next++;
        const ParamItem& item = device->m_channels[0].m_wordItems[i];
        progress.address = item.addr;
        progress.stepPos = i;
        PostProgress(notify, WM_PROGRESS_STEP_POS, progress);
        progress.overallPos = i;
        PostProgress(notify, WM_PROGRESS_OVERALL_POS, progress);
        PostProgress(notify, WM_PROGRESS_TEXT, progress, kProgressTextReading);
        // The shared register is left out of the per-parameter loop and read once after it.
        if (item.used && i != kSharedParamOffset) {
            at.result = ReadParameterOfAllChannels(*device, i, channels);
            // Without a state, the read pauses 100 ms between requests even while monitoring.
            if (state != nullptr && pool.IsWatchEnabled()) {
                // While monitoring, the cycles pace the read: it takes the bus time they leave.
                if (MonitoringCycleDue()) {
                    return at.result;
                }
            } else {
                pool.PauseBus(kBatchReadPause);
            }
        }
    }
    // The shared register is also read after an abort, but not after a time-out.
    if (at.result != COMM_TIMEOUT && device->m_channels[0].m_wordItems[kSharedParamOffset].used) {
        at.result = ReadSharedParameter(*device, channels);
    }
    // Every channel is marked loaded, even when reads failed or the read was aborted.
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
    at.done = true;
    return at.result;
}
