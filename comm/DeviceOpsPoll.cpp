/*
 * Device reads of decimal points, PV, SV and status all take the same path: ReadRegistersOf asks
 * once for as many registers as the table serves channels, from the device's first register of
 * that kind, and a store function spreads them over the channels. A failure stores its code in the
 * device's last result and clears the pool's status-valid flag. ReadDeviceRegisters adds the
 * online flag, and PollDevice chains the four reads in a fixed order.
 */
#include "comm/DeviceOps.h"

#include "comm/DeviceOpsPort.h"
#include "comm/ModbusMaster.h"
#include "comm/SerialCommandPool.h"
#include "model/Device.h"
#include "model/Project.h"

#include <array>
#include <span>

namespace {

using FirstRegister = uint16_t (*)(const CDevice& device);
using StoreRegisters = void (*)(CDevice& device, std::span<const uint16_t> values);

// The shape every device read shares: one request for the registers of the channels the
// main unit's table serves, from the device's first register of that kind on; `store` takes
// them all. A device the table does not serve is not asked. The online flag is the caller's.
COMM_RESULT ReadRegistersOf(CDevice* device, FirstRegister first, StoreRegisters store)
{
    if (device == nullptr) {
        return COMM_PORT_BUSY;
    }
    const uint32_t channels = g_Project.ServedChannelsOf(*device);
    std::array<uint16_t, kMaxChannels> values{};
    // A device the table does not serve gets COMM_READ_ERROR with no bus traffic; an unusable port
    // gives COMM_PORT_BUSY.
    const COMM_RESULT result =
        channels == 0 ? COMM_READ_ERROR
                      : ReadRegistersIfUsable(static_cast<uint8_t>(device->m_nStation), first(*device),
                                              static_cast<uint16_t>(channels), values.data(), COMM_PORT_BUSY);
    if (result != COMM_OK) {
        GetSerialCommandPool().SetStatusValid(false);
        device->m_nLastResult = result;
        return result;
    }
    // Only the served channels are stored; the others keep their values.
    store(*device, std::span<const uint16_t>(values.data(), channels));
    return COMM_OK;
}

// A device read whose result the device's online flag follows.
COMM_RESULT ReadDeviceRegisters(CDevice* device, FirstRegister first, StoreRegisters store)
{
    const COMM_RESULT result = ReadRegistersOf(device, first, store);
    if (device != nullptr) {
        device->m_bOnline = result == COMM_OK;
    }
    return result;
}

uint16_t DecimalPointRegister(const CDevice& device)
{
    return static_cast<uint16_t>(device.m_nDptAddr);
}

// Values read on the old scale are forgotten before a new decimal point is stored, so that
// nothing reads an old-scale value with the new decimals.
void StoreDecimals(CDevice& device, std::span<const uint16_t> values)
{
    // Every value is compared before any is stored, so one difference forgets the old values once.
    // For example, decimals {1,1} read as {1,2} forget the values, then store {1,2}.
    for (uint32_t k = 0; k < values.size(); ++k) {
        if (device.m_decimals[k] != values[k]) {
            device.ForgetValuesRead();
            break;
        }
    }
    for (uint32_t k = 0; k < values.size(); ++k) {
        device.m_decimals[k] = values[k];
    }
}

// Adapts a per-channel store to the span-taking signature ReadRegistersOf expects.
template <void (*storeOne)(CDevice&, uint32_t, uint16_t)>
void StoreEach(CDevice& device, std::span<const uint16_t> values)
{
    for (uint32_t k = 0; k < values.size(); ++k) {
        storeOne(device, k, values[k]);
    }
}

void StorePV(CDevice& device, uint32_t k, uint16_t value)
{
    CDeviceChannel& channel = device.m_channels[k];
    channel.m_nPV = static_cast<int16_t>(value);
    channel.WordItem(static_cast<int>(k))->value = static_cast<int16_t>(value);
}

void StoreSV(CDevice& device, uint32_t k, uint16_t value)
{
    CDeviceChannel& channel = device.m_channels[k];
    channel.m_nSV = static_cast<int16_t>(value);
    channel.WordItem(static_cast<int>(kMaxChannels + k))->value = static_cast<int16_t>(value);
}

void StoreStatus(CDevice& device, uint32_t k, uint16_t value)
{
    CDeviceChannel& channel = device.m_channels[k];
    // The low byte and the high byte are split: 0x1203 gives low 0x03 and high 0x12.
    channel.m_wStatusLow = value & 0xFF;
    channel.m_wStatusHigh = value >> 8;
}

} // namespace

COMM_RESULT ReadDeviceDecimals(CDevice* device)
{
    return ReadDeviceRegisters(device, DecimalPointRegister, StoreDecimals);
}

COMM_RESULT ReadDeviceDecimalsKeepingOnline(CDevice& device)
{
    return ReadRegistersOf(&device, DecimalPointRegister, StoreDecimals);
}

bool TakeLateDeviceDecimals(CDevice& device)
{
    // It asks with the same station, address and count as the decimal-point read. When nothing is
    // served or no late reply is taken, it returns false and stores nothing.
    const uint32_t channels = g_Project.ServedChannelsOf(device);
    std::array<uint16_t, kMaxChannels> values{};
    if (channels == 0 || !ModbusTakeLateRead(static_cast<uint8_t>(device.m_nStation),
                                             static_cast<uint16_t>(device.m_nDptAddr),
                                             static_cast<uint16_t>(channels), values.data())) {
        return false;
    }
    StoreDecimals(device, std::span<const uint16_t>(values.data(), channels));
    return true;
}

bool IsDecimalPointAddress(const CDevice& device, int address)
{
    // The span counts every channel with a record, not only the served ones: with m_nDptAddr 100
    // and 4 channels, addresses 100 to 103 match.
    return address >= device.m_nDptAddr && address < device.m_nDptAddr + static_cast<int>(ChannelsOf(device));
}

COMM_RESULT ReadDevicePV(CDevice* device)
{
    return ReadDeviceRegisters(device, [](const CDevice& d) { return d.m_nPVAddr; }, StoreEach<StorePV>);
}

COMM_RESULT ReadDeviceSV(CDevice* device)
{
    return ReadDeviceRegisters(device, [](const CDevice& d) { return d.m_nSVAddr; }, StoreEach<StoreSV>);
}

COMM_RESULT ReadDeviceStatus(CDevice* device)
{
    return ReadDeviceRegisters(device, [](const CDevice& d) { return d.m_nStatusAddr; }, StoreEach<StoreStatus>);
}

COMM_RESULT PollDevice(CDevice* device)
{
    if (device == nullptr || !device->m_bOnline) {
        return COMM_PORT_BUSY;
    }
    // Each read sets the online flag, so the first failure leaves the device offline and stops the
    // poll.
    for (auto read : {ReadDeviceDecimals, ReadDevicePV, ReadDeviceSV}) {
        const COMM_RESULT result = read(device);
        if (result != COMM_OK) {
            return result;
        }
    }
    const COMM_RESULT result = ReadDeviceStatus(device);
    if (result == COMM_OK) {
        // Values count as read only after all four reads succeed.
        device->NoteValuesRead(g_Project.ServedChannelsOf(*device));
    }
    return result;
}

COMM_RESULT PollDevices(CDevice* device)
{
    if (device != nullptr) {
        return PollDevice(device);
    }
    // This stays COMM_PORT_BUSY when no device is online.
    COMM_RESULT result = COMM_PORT_BUSY;
    for (const auto& each : g_Project.Devices()) {
        if (!each->m_bOnline) {
            continue;
        }
        result = PollDevice(each.get());
        if (result != COMM_OK) {
            return result;
        }
        // The pause follows each successful poll, the last one included.
        GetSerialCommandPool().PauseBus(std::chrono::milliseconds(10));
    }
    return result;
}
