#include "comm/DeviceOps.h"

#include "comm/DeviceOpsPort.h"
#include "comm/ModbusMaster.h"
#include "comm/SerialCommandPool.h"
#include "model/Device.h"
#include "model/Project.h"

#include <vector>

namespace {

// One device's block of the bulk reply: PV at 2k, SV at 16 + 2k, status at 32 + 2k
// (alarm byte first), each big-endian.
constexpr size_t kBlockSize = 48;
constexpr std::chrono::milliseconds kOnlineCheckPause{10};

uint16_t BigEndianWord(const uint8_t* bytes)
{
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

void StoreBlock(CDevice& device, const uint8_t* block)
{
    for (uint32_t k = 0; k < ChannelsOf(device); ++k) {
        CDeviceChannel& channel = device.m_channels[k];
        channel.m_nPV = static_cast<int16_t>(BigEndianWord(block + 2 * k));
        channel.m_nSV = static_cast<int16_t>(BigEndianWord(block + 16 + 2 * k));
        channel.m_wStatusHigh = block[32 + 2 * k];
        channel.m_wStatusLow = block[33 + 2 * k];
    }
}

COMM_RESULT FailStatusCycle(COMM_RESULT result)
{
    GetSerialCommandPool().SetStatusValid(false);
    return result;
}

} // namespace

COMM_RESULT ReadAllStatusBlock()
{
    if (!IsCommPortUsable()) {
        return FailStatusCycle(COMM_PORT_BUSY);
    }
    int tableSize = g_Project.m_nTableSize;
    if (tableSize < 0) {
        // A project opened from a file: the main unit tells how many blocks it answers with.
        uint16_t countWord = 0;
        const COMM_RESULT result = ModbusReadRegisters(kMainUnitStation, 0, 1, &countWord);
        if (result != COMM_OK) {
            return FailStatusCycle(result);
        }
        tableSize = static_cast<int16_t>(countWord);
        if (!IsServableTableCount(tableSize)) {
            return FailStatusCycle(COMM_READ_ERROR);
        }
        g_Project.m_nTableSize = tableSize;
    }
    std::vector<uint8_t> blocks(kBlockSize * static_cast<size_t>(tableSize));
    const COMM_RESULT result = ModbusReadAllDevices(static_cast<uint16_t>(tableSize), blocks.data());
    if (result != COMM_OK) {
        return FailStatusCycle(result);
    }
    for (const auto& device : g_Project.Devices()) {
        if (!device->m_bOnline || device->m_nChannelCount == 0) {
            continue;
        }
        const int place = device->m_nDeviceId - 1;
        if (place < 0 || place >= tableSize) {
            device->m_bOnline = false;  // no block of the main unit's table is its own
            continue;
        }
        StoreBlock(*device, blocks.data() + kBlockSize * static_cast<size_t>(place));
    }
    return COMM_OK;
}

COMM_RESULT ReadAllStatusCycle()
{
    const COMM_RESULT result = ReadAllStatusBlock();
    GetSerialCommandPool().SetStatusValid(result == COMM_OK);
    return result;
}

COMM_RESULT CheckAllDevicesOnline()
{
    COMM_RESULT result = COMM_PORT_BUSY;
    for (const auto& device : g_Project.Devices()) {
        result = ReadDeviceDecimals(device.get());
        device->m_bOnline = result == COMM_OK;
        GetSerialCommandPool().PauseBus(kOnlineCheckPause);
    }
    return result;
}
