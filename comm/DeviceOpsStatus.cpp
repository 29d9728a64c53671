#include "comm/DeviceOps.h"

#include "comm/DeviceConfirmations.h"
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
        const auto pv = static_cast<int16_t>(BigEndianWord(block + kBulkPvOffset + 2 * k));
        const auto sv = static_cast<int16_t>(BigEndianWord(block + kBulkSvOffset + 2 * k));
        channel.m_nPV = pv;
        channel.m_nSV = sv;
        // The parameter list's PV and SV rows show what the cycle read.
        channel.WordItem(static_cast<int>(k))->value = pv;
        channel.WordItem(static_cast<int>(kMaxChannels + k))->value = sv;
        channel.m_wStatusHigh = block[kBulkStatusOffset + 2 * k];
        channel.m_wStatusLow = block[kBulkStatusOffset + 2 * k + 1];
    }
}

void TakeOnlineDevicesOffline()
{
    for (const auto& device : g_Project.Devices()) {
        device->m_bOnline = false;
    }
}

// Whether every word of the served channels in a device's block is zero: what a main unit
// sends for a device it has no values of, never what live instruments give.
bool IsBlank(const uint8_t* block, uint32_t channels)
{
    for (uint32_t k = 0; k < channels; ++k) {
        for (size_t word : {kBulkPvOffset, kBulkSvOffset, kBulkStatusOffset}) {
            if (BigEndianWord(block + word + 2 * k) != 0) {
                return false;
            }
        }
    }
    return true;
}

// Which devices' blocks the cycles trust, and when a bulk exchange last succeeded; kept by the
// serial worker, which alone runs the cycles.
CDeviceConfirmations g_confirmations;
std::optional<std::chrono::steady_clock::time_point> g_lastBulkAt;

// A cycle this long after the last bulk exchange ended (a command or a confirmation waited for its
// time-out meanwhile) leaves its confirmation to the next one, so that two time-outs never
// stand back to back between two bulk exchanges and every device's values are read each second.
constexpr std::chrono::milliseconds kStallBeforeConfirmation{400};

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

// A device's decimal points read directly: its confirmation. Values read on another scale
// than the one read now are not the instrument's.
COMM_RESULT ConfirmDevice(CDevice& device)
{
    const auto scaleBefore = DecimalsOf(device);
    const COMM_RESULT result = ReadDeviceDecimals(&device);
    if (result != COMM_OK) {
        g_confirmations.Failed(device.m_nDeviceId, std::chrono::steady_clock::now());
        return result;
    }
    if (DecimalsOf(device) != scaleBefore) {
        device.ForgetValuesRead();
    }
    g_confirmations.Confirmed(device.m_nDeviceId);
    return result;
}

// The table, then the decimal points of every device it serves. Devices it lists again are
// put into the report. A table that serves none of the project's devices fails the cycle.
COMM_RESULT RefreshTableAndScales(TableReport* report)
{
    const auto devices = g_Project.Devices();
    const std::vector<int> servedBefore = ServedDeviceNumbers(devices);
    const COMM_RESULT result = ConnectMainUnitTable(report);
    if (result != COMM_OK) {
        return result;
    }
    const std::vector<int> served = ServedDeviceNumbers(devices);
    for (const auto& device : devices) {
        const int number = device->m_nDeviceId;
        if (!Contains(served, number) || ConfirmDevice(*device) != COMM_OK) {
            continue;
        }
        if (report != nullptr && !Contains(servedBefore, number)) {
            report->relisted.push_back(number);
        }
    }
    return served.empty() ? COMM_READ_ERROR : COMM_OK;
}

// This cycle's turn of the confirmations. A table that changed is read whole at once; one that
// cannot be checked is read whole by the next cycle.
COMM_RESULT ConfirmInTurn(TableReport* report)
{
    const auto devices = g_Project.Devices();
    const CDeviceConfirmations::Turn turn =
        g_confirmations.Next(ServedDeviceNumbers(devices), std::chrono::steady_clock::now());
    if (turn.table) {
        bool unchanged = false;
        if (CheckMainUnitTable(unchanged) != COMM_OK) {
            g_Project.m_table.MarkStale();
            return COMM_OK;
        }
        return unchanged ? COMM_OK : RefreshTableAndScales(report);
    }
    for (const auto& device : devices) {
        if (device->m_nDeviceId == turn.device) {
            ConfirmDevice(*device);
        }
    }
    return COMM_OK;
}

COMM_RESULT FailStatusCycle(COMM_RESULT result)
{
    g_Project.m_table.MarkStale();
    TakeOnlineDevicesOffline();
    GetSerialCommandPool().SetStatusValid(false);
    return result;
}

} // namespace

void ResetDeviceConfirmations()
{
    g_confirmations.Reset();
    g_lastBulkAt.reset();
}

void DoubtDeviceScale(CDevice& device)
{
    device.ForgetValuesRead();
    g_confirmations.Doubt(device.m_nDeviceId);
}

COMM_RESULT ReadAllStatusBlock(TableReport* report)
{
    if (!IsCommPortUsable()) {
        return FailStatusCycle(COMM_PORT_BUSY);
    }
    const auto now = std::chrono::steady_clock::now();
    const bool stalled = g_lastBulkAt && now - *g_lastBulkAt > kStallBeforeConfirmation;
    COMM_RESULT confirmed = COMM_OK;
    if (!g_Project.m_table.IsCurrent()) {
        confirmed = RefreshTableAndScales(report);
    } else if (!stalled) {
        confirmed = ConfirmInTurn(report);
    }
    if (confirmed != COMM_OK) {
        return FailStatusCycle(confirmed);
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
    g_lastBulkAt = readAt;
    bool anyOnline = false;
    for (const auto& device : g_Project.Devices()) {
        const uint32_t served = g_Project.ServedChannelsOf(*device);
        const uint8_t* block = blocks.data() + (served > 0 ? CMainUnitTable::BlockOffsetOf(device->m_nDeviceId) : 0);
        if (served == 0 || !g_confirmations.IsTrusted(device->m_nDeviceId) || IsBlank(block, served)) {
            device->m_bOnline = false;  // no block of the table is its own, or its block cannot be trusted
            continue;
        }
        StoreBlock(*device, block, served);
        device->NoteValuesRead(served, readAt);
        device->m_bOnline = true;
        anyOnline = true;
    }
    if (!anyOnline && GetSerialCommandPool().IsWatchEnabled()) {
        return COMM_READ_ERROR;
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
    ResetDeviceConfirmations();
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
        // Values read before this read of the decimal points may be on another scale.
        device->ForgetValuesRead();
        result = ConfirmDevice(*device);
        device->m_bOnline = result == COMM_OK;
        pool.PauseBus(kOnlineCheckPause);
    }
    return result;
}
