/*
 * Holds the single project instance and guards its device list with one mutex. Every accessor
 * locks it and readers get copies of the shared pointers. Index renumbering and the swap of the
 * main unit's table run under the same lock, so they change together with the list.
 */
#include "model/Project.h"

#include <algorithm>

CProject g_Project;

// Also clears the modified flag, so resetting the serial text does not mark the project changed.
void CProject::SetDefaultPortSettings()
{
    m_strBaud = "9600";
    m_strDataBits = "8";
    m_strParity = "None";
    m_strStopBits = "1";
    m_bModified = false;
}

std::vector<std::shared_ptr<CDevice>> CProject::Devices() const
{
    std::lock_guard lock(m_devicesMutex);
    return m_devices;
}

std::shared_ptr<CDevice> CProject::GetDevice(size_t index) const
{
    std::lock_guard lock(m_devicesMutex);
    return index < m_devices.size() ? m_devices[index] : nullptr;
}

size_t CProject::DeviceCount() const
{
    std::lock_guard lock(m_devicesMutex);
    return m_devices.size();
}

void CProject::AddDevice(std::shared_ptr<CDevice> device)
{
    if (!device) {
        return;
    }
    std::lock_guard lock(m_devicesMutex);
    m_devices.push_back(std::move(device));
}

bool CProject::RemoveDevice(const CDevice* device)
{
    {
        std::lock_guard lock(m_devicesMutex);
        auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                  [device](const std::shared_ptr<CDevice>& d) { return d.get() == device; });
        // A null pointer or a device not in the list leaves the list unchanged.
        if (device == nullptr || found == m_devices.end()) {
            return false;
        }
        m_devices.erase(found);
        RenumberLocked();
    }
    // The flag is set after the lock is released; it is atomic on its own.
    m_bModified = true;
    return true;
}

size_t CProject::RenumberDevices()
{
    std::lock_guard lock(m_devicesMutex);
    return RenumberLocked();
}

// Callers must hold m_devicesMutex.
size_t CProject::RenumberLocked()
{
    for (size_t i = 0; i < m_devices.size(); ++i) {
        m_devices[i]->m_nIndex = static_cast<int>(i);
    }
    return m_devices.size();
}

void CProject::ReplaceDevices(std::vector<std::shared_ptr<CDevice>> devices, std::vector<MainUnitEntry> table)
{
    std::lock_guard lock(m_devicesMutex);
    m_devices = std::move(devices);
    m_table.Set(std::move(table));
    RenumberLocked();
}

uint32_t CProject::ServedChannelsOf(const CDevice& device) const
{
    // A channel count above kMaxChannels is clamped before the table is asked.
    return m_table.ServedChannels(device.m_nDeviceId, std::min(device.m_nChannelCount, kMaxChannels));
}

void CProject::NewProject()
{
    m_strPath.clear();
    m_bLoaded = false;
    ClearDevices();
}

void CProject::ClearDevices()
{
    std::lock_guard lock(m_devicesMutex);
    m_devices.clear();
    m_table.Forget();
}
