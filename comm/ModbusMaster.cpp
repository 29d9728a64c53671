#include "comm/ModbusMaster.h"

#include "comm/ComPort.h"
#include "comm/ModbusCrc.h"
#include "comm/ModbusFrames.h"
#include "comm/ModbusReceiveBuffer.h"

#include <algorithm>
#include <chrono>
#include <vector>

std::recursive_mutex g_SerialMutex;

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kRegisterTimeout{500};
constexpr milliseconds kBulkTimeout{1000};

// Sends the request and waits for exactly `expected` reply bytes, which land in `reply`.
COMM_RESULT Exchange(const std::vector<uint8_t>& request, size_t expected, milliseconds timeout,
                     std::vector<uint8_t>& reply)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    SComPort* port = g_pComPort;
    DiscardComPortInput(port);
    if (!port || !port->IsOpen()) {
        return COMM_PORT_NOT_OPEN;
    }
    if (!WriteComPort(request.size(), port, request.data())) {
        return COMM_WRITE_ERROR;
    }
    // A reply longer than the 1024 bytes the buffer keeps can never complete.
    if (!g_RxBuffer.WaitForCount(static_cast<uint32_t>(expected), deadline)) {
        return COMM_TIMEOUT;
    }
    reply.resize(expected);
    g_RxBuffer.CopyOut(0, reply.data(), expected);
    return COMM_OK;
}

bool ReplyCrcMatches(const std::vector<uint8_t>& reply)
{
    return ModbusCrcMatches(reply.data(), reply.size());
}

}  // namespace

COMM_RESULT ModbusReadRegisters(uint8_t station, uint16_t start, uint16_t count, uint16_t* values)
{
    std::lock_guard lock(g_SerialMutex);
    std::vector<uint8_t> reply;
    const COMM_RESULT result =
        Exchange(BuildReadRegistersRequest(station, start, count), ReadRegistersReplyLength(count), kRegisterTimeout, reply);
    if (result != COMM_OK) {
        return result;
    }
    if (!ReplyCrcMatches(reply)) {
        return COMM_CRC_ERROR;
    }
    for (size_t j = 0; j < count; ++j) {
        values[j] = ReadBigEndian16(&reply[3 + 2 * j]);
    }
    return COMM_OK;
}

COMM_RESULT ModbusWriteRegister(uint8_t station, uint16_t address, uint16_t value)
{
    if (g_pComPort) {
        g_pComPort->lastStation = station;
        g_pComPort->lastAddress = address;
    }
    std::vector<uint8_t> reply;
    const COMM_RESULT result = Exchange(BuildWriteRegisterRequest(station, address, value), kWriteRegisterReplyLength,
                                        kRegisterTimeout, reply);
    if (result != COMM_OK) {
        return result;
    }
    return ReplyCrcMatches(reply) ? COMM_OK : COMM_CRC_ERROR;
}

COMM_RESULT ModbusReadAllDevices(uint16_t devices, uint8_t* blocks)
{
    std::lock_guard lock(g_SerialMutex);
    std::vector<uint8_t> reply;
    const COMM_RESULT result =
        Exchange(BuildReadAllDevicesRequest(), ReadAllDevicesReplyLength(devices), kBulkTimeout, reply);
    if (result != COMM_OK) {
        return result;
    }
    if (reply[1] != kFunctionReadAllDevices) {
        return COMM_READ_ERROR;
    }
    if (!ReplyCrcMatches(reply)) {
        return COMM_CRC_ERROR;
    }
    std::copy_n(reply.begin() + kBulkHeaderSize, kBulkBlockSize * devices, blocks);
    return COMM_OK;
}
