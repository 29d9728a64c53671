#include "comm/ModbusMaster.h"

#include "comm/ComPort.h"
#include "comm/ModbusCrc.h"
#include "comm/ModbusFrames.h"
#include "comm/ModbusReceiveBuffer.h"
#include "model/SerialSettings.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

std::recursive_mutex g_SerialMutex;

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kRegisterTimeout{500};
constexpr milliseconds kBulkTimeout{1000};
// The least quiet time that ends a frame on the line: USB adapters hand bytes on in chunks
// up to 16 ms apart, longer than 3.5 characters at any usual baud rate.
constexpr milliseconds kMinFrameGap{20};

milliseconds FrameGap()
{
    const int baud = std::max(1, g_SerialBaudRate.load());
    // 3.5 characters of 11 bits, rounded up.
    return std::max(kMinFrameGap, milliseconds{(35 * 11 * 1000 / 10 + baud - 1) / baud});
}

// After a reply did not come in time, what the instrument still sends must not be taken for
// the answer to the next request: everything that arrives is discarded until the line has
// been quiet for a frame gap after it, or the request's time-out has passed once more.
void WaitOutLine(milliseconds timeout)
{
    const auto bound = std::chrono::steady_clock::now() + timeout;
    const milliseconds gap = FrameGap();
    uint32_t seen = g_RxBuffer.Count();
    bool heard = seen > 0;
    for (;;) {
        const auto quietUntil = heard ? std::min(bound, std::chrono::steady_clock::now() + gap) : bound;
        if (!g_RxBuffer.WaitForMoreThan(seen, quietUntil)) {
            break;
        }
        heard = true;
        seen = g_RxBuffer.Count();
        if (seen >= ModbusReceiveBuffer::kKept) {
            g_RxBuffer.Clear();  // kept full, it would hear nothing more
            seen = 0;
        }
    }
    g_RxBuffer.Clear();
}

// Sends the request and waits for exactly `expected` reply bytes, which land in `reply`.
// After a time-out `beforeWaitOut` runs (when given) before the line is waited out.
COMM_RESULT Exchange(const std::vector<uint8_t>& request, size_t expected, milliseconds timeout,
                     std::vector<uint8_t>& reply, const std::function<void()>& beforeWaitOut = {})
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
        if (beforeWaitOut) {
            beforeWaitOut();
        }
        WaitOutLine(timeout);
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

// A reply of the right length and CRC that answers another request (a late reply to an
// earlier one) is refused, and what may still follow it is waited out.
COMM_RESULT RefuseForeignReply(milliseconds timeout, const std::function<void()>& beforeWaitOut = {})
{
    if (beforeWaitOut) {
        beforeWaitOut();
    }
    WaitOutLine(timeout);
    return COMM_READ_ERROR;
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
    if (reply[0] != station || reply[1] != kFunctionReadRegisters || reply[2] != static_cast<uint8_t>(2 * count)) {
        return RefuseForeignReply(kRegisterTimeout);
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
    if (!ReplyCrcMatches(reply)) {
        return COMM_CRC_ERROR;
    }
    // The reply echoes station, function, address and count.
    const std::vector<uint8_t> echo = BuildWriteRegisterRequest(station, address, value);
    if (!std::equal(echo.begin(), echo.begin() + 6, reply.begin())) {
        return RefuseForeignReply(kRegisterTimeout);
    }
    return COMM_OK;
}

COMM_RESULT ModbusReadAllDevices(uint16_t devices, uint8_t* blocks, const std::function<void()>& beforeWaitOut)
{
    std::lock_guard lock(g_SerialMutex);
    std::vector<uint8_t> reply;
    const COMM_RESULT result =
        Exchange(BuildReadAllDevicesRequest(), ReadAllDevicesReplyLength(devices), kBulkTimeout, reply, beforeWaitOut);
    if (result != COMM_OK) {
        return result;
    }
    if (reply[1] != kFunctionReadAllDevices) {
        return COMM_READ_ERROR;
    }
    if (!ReplyCrcMatches(reply)) {
        return COMM_CRC_ERROR;
    }
    if (reply[0] != kMainUnitStation) {
        return RefuseForeignReply(kBulkTimeout, beforeWaitOut);
    }
    std::copy_n(reply.begin() + kBulkHeaderSize, kBulkBlockSize * devices, blocks);
    return COMM_OK;
}
