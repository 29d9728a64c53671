#pragma once
#include "model/Device.h"

#include <cstdint>
#include <memory>

// A channel of a device, held through its device so it stays valid while used.
struct ChannelRef {
    std::shared_ptr<CDevice> device;
    uint32_t index = 0;

    CDeviceChannel* get() const { return device && index < kMaxChannels ? &device->m_channels[index] : nullptr; }
    CDeviceChannel* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
};

// The device and channel that the tree, both pages, the status bar and the device and
// channel commands act on. UI thread only. They are set separately: nothing forces the
// channel to belong to the device.
extern std::shared_ptr<CDevice> g_pCurDevice;
extern ChannelRef g_pCurChannel;
