#pragma once
// A project for the communication tests: the device profile copied into a temporary
// program folder, an empty device list and the pool's flags at rest.
#include "comm/SerialCommandPool.h"
#include "model/Device.h"
#include "model/DeviceProfile.h"
#include "model/Project.h"
#include "platform/ModuleDir.h"
#include "TempDir.h"

#include <filesystem>
#include <memory>

class CommTestProject {
public:
    CommTestProject()
    {
        std::filesystem::create_directories(m_dir.File("devices"));
        std::filesystem::copy_file(std::string(TERVANA_SOURCE_DIR) + "/resources/devices/QM-6.xml",
                                   m_dir.File("devices/QM-6.xml"));
        SetModuleDirOverride(m_dir.Path());
        g_Project.ClearDevices();
        CSerialCommandPool& pool = GetSerialCommandPool();
        pool.ClearSerialAbort();
        pool.SetSerialBusy(false);
        pool.SetWatchEnabled(false);
        pool.SetLinkOnline(false);
        pool.SetStatusValid(false);
    }
    ~CommTestProject()
    {
        g_Project.ClearDevices();
        SetModuleDirOverride("");
    }

    // Builds device `number` from the profile and appends it to the project.
    std::shared_ptr<CDevice> AddDevice(uint32_t number, uint16_t channels, bool online = true)
    {
        auto device = CreateDeviceFromProfile(number, g_Project, 0x0608, channels);
        if (device) {
            device->m_bOnline = online;
        }
        return device;
    }

private:
    TempDir m_dir;
};

// Marks exactly the given word items of a channel as used, at the device's register base.
inline void UseOnlyItems(CDevice& device, uint32_t channel, std::initializer_list<int> indices)
{
    for (auto& item : device.m_channels[channel].m_wordItems) {
        item.Clear();
    }
    for (int index : indices) {
        ParamItem& item = device.m_channels[channel].m_wordItems[index];
        item.used = true;
        item.kind = kParamKindWord;
        item.addr = static_cast<uint16_t>(device.m_nAddrBase + index);
    }
}
