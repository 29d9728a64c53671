/*
 * Builds a device for each table entry into a separate project and only then swaps the devices and
 * the table into the global project.
 */
#include "comm/DeviceOps.h"

#include "comm/SerialCommandPool.h"
#include "model/Device.h"
#include "model/DeviceProfile.h"
#include "model/Project.h"

COMM_RESULT ScanMainDevices(TableReport* report)
{
    std::vector<MainUnitEntry> entries;
    // Any failed read returns COMM_READ_ERROR, whatever code the read gave.
    if (ReadMainUnitTable(entries, report) != COMM_OK) {
        GetSerialCommandPool().SetStatusValid(false);
        return COMM_READ_ERROR;
    }
    // Built aside, so that a table that cannot be read to its end changes nothing.
    CProject scanned;
    for (size_t place = 0; place < entries.size(); ++place) {
        const MainUnitEntry& entry = entries[place];
        // An entry with no channels gets no device, but its place still sets the device numbers:
        // place p becomes device p + 1.
        if (entry.channels == 0) {
            continue;
        }
        auto device = CreateDeviceFromProfile(static_cast<uint32_t>(place + 1), scanned, entry.modelCode, entry.channels);
        if (device) {
            device->m_nLastResult = static_cast<int16_t>(entry.word);
        }
    }
    g_Project.ReplaceDevices(scanned.Devices(), std::move(entries));
    if (scanned.m_bLoaded) {
        g_Project.m_bLoaded = true;
        g_Project.m_bModified = true;
    }
    return COMM_OK;
}
