#pragma once
#include "model/Device.h"
#include "model/Project.h"

#include <memory>
#include <vector>

// Replaces the project's devices with `count` online devices of 8 channels, numbered from 1,
// and the main unit's table with theirs, as a connect has read it.
inline void UseOnlineDevices(int count)
{
    g_Project.ClearDevices();
    for (int number = 1; number <= count; ++number) {
        auto device = std::make_shared<CDevice>();
        device->m_nDeviceId = number;
        device->SetChannelCount(8);
        device->m_nDptAddr = CMainUnitTable::RegisterBaseOf(number) + 0x10;
        device->m_bOnline = true;
        g_Project.AddDevice(device);
    }
    g_Project.m_table.Set(std::vector<MainUnitEntry>(static_cast<size_t>(count), MainUnitEntry{0x0608, 8, 0}));
}
