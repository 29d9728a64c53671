#include "comm/DeviceOps.h"

#include "comm/DeviceOpsPort.h"
#include "comm/ModbusMaster.h"
#include "comm/SerialCommandPool.h"
#include "framework/Messages.h"
#include "model/Device.h"
#include "model/Project.h"

#include <vector>

namespace {

// One device's block of the bulk reply: PV at 2k, SV at 16 + 2k, status at 32 + 2k
// (alarm byte first), each big-endian.
constexpr std::chrono::milliseconds kOnlineCheckPause{10};

uint16_t BigEndianWord(const uint8_t* bytes)
{
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

void StoreBlock(CDevice& device, const uint8_t* block, uint32_t channels)
{
    for (uint32_t k = 0; k < channels; ++k) {
        CDeviceChannel& channel = device.m_channels[k];
        channel.m_nPV = static_cast<int16_t>(BigEndianWord(block + 2 * k));
        channel.m_nSV = static_cast<int16_t>(BigEndianWord(block + 16 + 2 * k));
        channel.m_wStatusHigh = block[32 + 2 * k];
        channel.m_wStatusLow = block[33 + 2 * k];
    }
}

// Devices that a failed cycle took offline; the next good cycle brings them back. Only the
// serial worker runs cycles.
std::vector<std::weak_ptr<CDevice>> g_heldOffline;

void TakeOnlineDevicesOffline()
{
    for (const auto& device : g_Project.Devices()) {
        if (device->m_bOnline.exchange(false)) {
            g_heldOffline.push_back(device);
        }
    }
}

bool WasHeldOffline(const CDevice* device)
{
    for (const auto& held : g_heldOffline) {
        if (held.lock().get() == device) {
            return true;
        }
    }
    return false;
}

COMM_RESULT FailStatusCycle(COMM_RESULT result)
{
    g_Project.m_table.MarkStale();
    TakeOnlineDevicesOffline();
    GetSerialCommandPool().SetStatusValid(false);
    return result;
}

} // namespace

COMM_RESULT ReadAllStatusBlock(TableReport* report)
{
    if (!IsCommPortUsable()) {
        return FailStatusCycle(COMM_PORT_BUSY);
    }
    if (!g_Project.m_table.IsCurrent()) {
        const COMM_RESULT result = ConnectMainUnitTable(report);
        if (result != COMM_OK) {
            return FailStatusCycle(result);
        }
    }
    const int tableSize = g_Project.m_table.Size();
    std::vector<uint8_t> blocks(CMainUnitTable::kBlockSize * static_cast<size_t>(tableSize));
    // Values that a late or lost reply left behind are not shown or logged while the line
    // is waited out.
    const COMM_RESULT result =
        ModbusReadAllDevices(static_cast<uint16_t>(tableSize), blocks.data(), TakeOnlineDevicesOffline);
    if (result != COMM_OK) {
        return FailStatusCycle(result);
    }
    for (const auto& device : g_Project.Devices()) {
        if ((!device->m_bOnline && !WasHeldOffline(device.get())) || device->m_nChannelCount == 0) {
            continue;
        }
        const uint32_t served = g_Project.ServedChannelsOf(*device);
        if (served == 0) {
            device->m_bOnline = false;  // no block of the main unit's table is its own
            continue;
        }
        StoreBlock(*device, blocks.data() + CMainUnitTable::BlockOffsetOf(device->m_nDeviceId), served);
        device->m_bOnline = true;
    }
    g_heldOffline.clear();
    return COMM_OK;
}

COMM_RESULT ReadAllStatusCycle(TableReport* report)
{
    const COMM_RESULT result = ReadAllStatusBlock(report);
    GetSerialCommandPool().SetStatusValid(result == COMM_OK);
    return result;
}

COMM_RESULT CheckAllDevicesOnline(TableReport* report, CommNotifyTarget* notify)
{
    g_heldOffline.clear();
    const auto devices = g_Project.Devices();
    if (devices.empty()) {
        return COMM_PORT_BUSY;
    }
    if (ConnectMainUnitTable(report) != COMM_OK) {
        for (const auto& device : devices) {
            device->m_bOnline = false;
        }
        return COMM_READ_ERROR;
    }
    CSerialCommandPool& pool = GetSerialCommandPool();
    COMM_RESULT result = COMM_PORT_BUSY;
    size_t checked = 0;
    for (const auto& device : devices) {
        if (pool.IsSerialAbortRequested()) {
            return COMM_PORT_BUSY;
        }
        ++checked;
        if (notify != nullptr) {
            notify->Post(WM_CONNECT_PROGRESS, checked, static_cast<intptr_t>(devices.size()));
        }
        if (g_Project.ServedChannelsOf(*device) == 0) {
            continue;  // already taken offline by the table
        }
        result = ReadDeviceDecimals(device.get());
        device->m_bOnline = result == COMM_OK;
        pool.PauseBus(kOnlineCheckPause);
    }
    return result;
}
