#include "comm/DeviceOps.h"

#include "comm/DeviceOpsPort.h"
#include "comm/ModbusMaster.h"
#include "comm/SerialCommandPool.h"
#include "framework/Messages.h"
#include "model/Device.h"
#include "model/Project.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <vector>

namespace {

constexpr std::chrono::milliseconds kOnlineCheckPause{10};

uint16_t BigEndianWord(const uint8_t* bytes)
{
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

// One device's block of the bulk reply: PV at 2k, SV at 16 + 2k, status at 32 + 2k
// (alarm byte first), each big-endian.
void StoreBlock(CDevice& device, const uint8_t* block, uint32_t channels)
{
    for (uint32_t k = 0; k < channels; ++k) {
        CDeviceChannel& channel = device.m_channels[k];
        const auto pv = static_cast<int16_t>(BigEndianWord(block + 2 * k));
        const auto sv = static_cast<int16_t>(BigEndianWord(block + 16 + 2 * k));
        channel.m_nPV = pv;
        channel.m_nSV = sv;
        // The parameter list's PV and SV rows show what the cycle read.
        channel.WordItem(static_cast<int>(k))->value = pv;
        channel.WordItem(static_cast<int>(kMaxChannels + k))->value = sv;
        channel.m_wStatusHigh = block[32 + 2 * k];
        channel.m_wStatusLow = block[33 + 2 * k];
    }
}

void TakeOnlineDevicesOffline()
{
    for (const auto& device : g_Project.Devices()) {
        device->m_bOnline = false;
    }
}

// What the cycles last read of the table, kept by the serial worker, which alone runs them:
// when, and the devices whose decimal points could not be read with it (their values would
// be shown on a scale that may be stale).
std::optional<std::chrono::steady_clock::time_point> g_tableReadAt;
std::vector<int> g_unscaledDevices;

bool Contains(const std::vector<int>& numbers, int number)
{
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

std::vector<int> ServedDeviceNumbers(const std::vector<std::shared_ptr<CDevice>>& devices)
{
    std::vector<int> numbers;
    for (const auto& device : devices) {
        if (g_Project.ServedChannelsOf(*device) > 0) {
            numbers.push_back(device->m_nDeviceId);
        }
    }
    return numbers;
}

std::array<uint16_t, kMaxChannels> DecimalsOf(const CDevice& device)
{
    std::array<uint16_t, kMaxChannels> decimals{};
    for (uint32_t k = 0; k < kMaxChannels; ++k) {
        decimals[k] = device.m_decimals[k];
    }
    return decimals;
}

bool TableRefreshDue(std::chrono::steady_clock::time_point now)
{
    return !g_Project.m_table.IsCurrent() || !g_tableReadAt ||
           now - *g_tableReadAt >= GetSerialCommandPool().TableRefreshPeriod();
}

// The table, then the decimal points of every device it serves. Devices it lists again are
// put into the report. A table that serves none of the project's devices fails the cycle.
COMM_RESULT RefreshTableAndScales(TableReport* report, std::chrono::steady_clock::time_point now)
{
    const auto devices = g_Project.Devices();
    const std::vector<int> servedBefore = ServedDeviceNumbers(devices);
    const COMM_RESULT result = ConnectMainUnitTable(report);
    if (result != COMM_OK) {
        return result;
    }
    g_tableReadAt = now;
    g_unscaledDevices.clear();
    const std::vector<int> served = ServedDeviceNumbers(devices);
    for (const auto& device : devices) {
        const int number = device->m_nDeviceId;
        if (!Contains(served, number)) {
            continue;
        }
        const auto scaleBefore = DecimalsOf(*device);
        if (ReadDeviceDecimals(device.get()) != COMM_OK) {
            g_unscaledDevices.push_back(number);
            continue;
        }
        if (DecimalsOf(*device) != scaleBefore) {
            device->ForgetValuesRead();  // the values held are on the old scale
        }
        if (report != nullptr && !Contains(servedBefore, number)) {
            report->relisted.push_back(number);
        }
    }
    return served.empty() ? COMM_READ_ERROR : COMM_OK;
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
    if (const auto now = std::chrono::steady_clock::now(); TableRefreshDue(now)) {
        const COMM_RESULT result = RefreshTableAndScales(report, now);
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
    const auto readAt = std::chrono::steady_clock::now();
    for (const auto& device : g_Project.Devices()) {
        const uint32_t served = g_Project.ServedChannelsOf(*device);
        if (served == 0 || Contains(g_unscaledDevices, device->m_nDeviceId)) {
            device->m_bOnline = false;  // no block of the table is its own, or its scale is unknown
            continue;
        }
        StoreBlock(*device, blocks.data() + CMainUnitTable::BlockOffsetOf(device->m_nDeviceId), served);
        device->NoteValuesRead(readAt);
        device->m_bOnline = true;
    }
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
    g_tableReadAt.reset();  // the next cycle reads the table and the scales with the devices found now
    const auto devices = g_Project.Devices();
    if (devices.empty()) {
        return COMM_PORT_BUSY;
    }
    COMM_RESULT tableRead = ConnectMainUnitTable(report);
    if (tableRead != COMM_OK && !(report != nullptr && report->IsRefused())) {
        tableRead = ConnectMainUnitTable(report);  // one lost or damaged reply is retried
    }
    if (tableRead != COMM_OK) {
        for (const auto& device : devices) {
            device->m_bOnline = false;
        }
        if (report != nullptr) {
            report->readFailed = true;
        }
        return tableRead;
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
