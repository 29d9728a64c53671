/*
 * Converts device and channel record addresses into message ids and back. The lookups search the
 * project's current devices and one device's own channel records, so an id resolves only while its
 * record is still held there.
 */
#include "shell/ChartViewMessages.h"

#include "framework/Messages.h"
#include "model/Project.h"

uintptr_t DeviceMessageId(const CDevice* device)
{
    return reinterpret_cast<uintptr_t>(device);
}

intptr_t ChannelMessageId(const ChannelRef& channel)
{
    return reinterpret_cast<intptr_t>(channel.get());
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
    if (!device || id == 0) {
        return {};
    }
    for (uint32_t index = 0; index < kMaxChannels; ++index) {
        // A channel's id is compared with the address of each of the device's m_channels records,
        // from index 0 up to kMaxChannels.
        if (reinterpret_cast<intptr_t>(&device->m_channels[index]) == id) {
            return ChannelRef{device, index};
        }
    }
    return {};
}
