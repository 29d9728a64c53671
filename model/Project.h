#pragma once
#include "model/Device.h"
#include "model/MainUnitTable.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The project of the running program: its devices in bus order, the file it came from,
// the header values read from it and the serial settings as text. The device list is
// shared by the UI thread, the serial worker and the logging worker, so it is guarded;
// readers take a snapshot, which also keeps a device alive while a command uses it. The
// loaded and modified flags are set by a bus scan on the serial worker and read by the UI.
class CProject {
public:
    CProject() { SetDefaultPortSettings(); }
    CProject(const CProject&) = delete;
    CProject& operator=(const CProject&) = delete;

    void SetDefaultPortSettings();
    std::string GetPath() const { return m_strPath; }

    std::vector<std::shared_ptr<CDevice>> Devices() const;
    std::shared_ptr<CDevice> GetDevice(size_t index) const;
    size_t DeviceCount() const;
    void AddDevice(std::shared_ptr<CDevice> device);
    // Removes and releases one of the project's devices and renumbers the rest; false for
    // a device that is not in the list.
    bool RemoveDevice(const CDevice* device);
    // Each device's m_nIndex becomes its place; returns the number of devices.
    size_t RenumberDevices();
    // Puts the devices of a bus scan in place of the list and keeps the main unit's table
    // they came from.
    void ReplaceDevices(std::vector<std::shared_ptr<CDevice>> devices, std::vector<MainUnitEntry> table);
    // How many of the device's channels the main unit serves (see CMainUnitTable): the
    // channels past them are never read, so they are neither shown nor logged.
    uint32_t ServedChannelsOf(const CDevice& device) const;
    void NewProject();
    // Empties the device list; the main unit's table is unknown again.
    void ClearDevices();

    std::atomic<bool> m_bLoaded{false};
    std::string m_strPath;
    std::string m_strAuthor;
    int m_nVersion = 0;
    int m_nPort = 0;
    std::string m_strBaud;
    std::string m_strDataBits;
    std::string m_strParity;
    std::string m_strStopBits;
    std::atomic<bool> m_bModified{false};
    // The main unit's table as last read; unknown until a scan or a connect read it.
    CMainUnitTable m_table;

private:
    size_t RenumberLocked();

    mutable std::mutex m_devicesMutex;
    std::vector<std::shared_ptr<CDevice>> m_devices;
};

extern CProject g_Project;
