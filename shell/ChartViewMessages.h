#pragma once
#include "history/SampleBeats.h"
#include "model/Device.h"
#include "shell/CurrentSelection.h"

#include <cstdint>
#include <memory>

// Posted messages name a device by its address and a channel by its number within that
// device (1..8, 0 = none). The receiver looks both up in the project on arrival, so a
// message about a device that has been freed in between finds nothing.
uintptr_t DeviceMessageId(const CDevice* device);
intptr_t ChannelMessageId(const ChannelRef& channel);

// The project's device with that id; null for 0 or a device no longer in the project.
std::shared_ptr<CDevice> FindMessageDevice(uintptr_t id);
// The channel of that number of the device; empty for 0, a null device or a number above 8.
ChannelRef FindMessageChannel(const std::shared_ptr<CDevice>& device, intptr_t id);

// The view's message for a beat of the sampling clock.
unsigned SampleBeatMessage(SampleBeat beat);
