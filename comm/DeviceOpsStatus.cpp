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

} // namespace

COMM_RESULT ReadAllStatusBlock()
{
    const auto devices = g_Project.Devices();
    const auto count = static_cast<uint16_t>(devices.size());
    std::vector<uint8_t> blocks(kBlockSize * count);
    if (!IsCommPortUsable()) {
        GetSerialCommandPool().SetStatusValid(false);
        return COMM_PORT_BUSY;
    }
    const COMM_RESULT result = ModbusReadAllDevices(count, blocks.data());
    if (result != COMM_OK) {
        GetSerialCommandPool().SetStatusValid(false);
        return result;
    }
    for (size_t i = 0; i < count; ++i) {
        if (devices[i]->m_bOnline && devices[i]->m_nChannelCount > 0) {
            StoreBlock(*devices[i], blocks.data() + kBlockSize * i);
        }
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
