#include "shell/ChartViewMessages.h"

#include "framework/Messages.h"
#include "model/Project.h"

uintptr_t DeviceMessageId(const CDevice* device)
{
    return reinterpret_cast<uintptr_t>(device);
}

intptr_t ChannelMessageId(const ChannelRef& channel)
{
    return channel ? static_cast<intptr_t>(channel.index) + 1 : 0;
}

std::shared_ptr<CDevice> FindMessageDevice(uintptr_t id)
{
    if (id == 0) {
        return nullptr;
    }
    for (const std::shared_ptr<CDevice>& device : g_Project.Devices()) {
        if (DeviceMessageId(device.get()) == id) {
            return device;
        }
    }
    return nullptr;
}

ChannelRef FindMessageChannel(const std::shared_ptr<CDevice>& device, intptr_t id)
{
    if (!device || id < 1 || id > static_cast<intptr_t>(kMaxChannels)) {
        return {};
    }
    return ChannelRef{device, static_cast<uint32_t>(id - 1)};
}

unsigned SampleBeatMessage(SampleBeat beat)
{
    switch (beat) {
    case SampleBeat::History:
        return WM_HISTORY_TICK;
    case SampleBeat::Alarm:
        return WM_ALARM_TICK;
    case SampleBeat::Refresh:
        break;
    }
    return WM_SAMPLE_TICK;
}
