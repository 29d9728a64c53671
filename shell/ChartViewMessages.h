#pragma once
#include "dialogs/CurrentSelection.h"
#include "model/Device.h"

#include <cstdint>
#include <memory>

// Posted messages name a device and a channel by the addresses of their records (0 = none).
// The receiver only compares them with the project's devices and their channels on
// arrival, so a message about a device that has been freed in between finds nothing.
uintptr_t DeviceMessageId(const CDevice* device);
intptr_t ChannelMessageId(const ChannelRef& channel);

// The project's device with that id; null for 0 or a device no longer in the project.
std::shared_ptr<CDevice> FindMessageDevice(uintptr_t id);
// The device's channel with that id; empty for 0, a null device or another device's channel.
ChannelRef FindMessageChannel(const std::shared_ptr<CDevice>& device, intptr_t id);
