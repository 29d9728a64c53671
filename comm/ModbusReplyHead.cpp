#include "comm/ModbusReplyHead.h"

#include "comm/ModbusCrc.h"
#include "comm/ModbusFrames.h"

#include <optional>

namespace {

constexpr size_t kExceptionReplyLength = 5;
constexpr uint8_t kExceptionFlag = 0x80;
// The longest frame the receive buffer keeps a whole of.
constexpr size_t kMaxBulkBlocks = 21;

bool WholeFrame(const uint8_t* bytes, size_t size, size_t length)
{
    return length <= size && ModbusCrcMatches(bytes, length);
}

// The length of the whole frame at the head when the held bytes show it.
std::optional<size_t> FrameLength(const uint8_t* bytes, size_t size)
{
    const uint8_t function = bytes[1];
    if ((function & kExceptionFlag) != 0) {
        return kExceptionReplyLength;
    }
    if (function == kFunctionReadRegisters) {
        return size >= 3 ? std::optional<size_t>(ReadRegistersReplyLength(bytes[2] / 2)) : std::nullopt;
    }
    if (function == kFunctionWriteRegisters) {
        return kWriteRegisterReplyLength;
    }
    if (function == kFunctionReadAllDevices) {
        for (size_t blocks = 0; blocks <= kMaxBulkBlocks; ++blocks) {
            if (WholeFrame(bytes, size, ReadAllDevicesReplyLength(blocks))) {
                return ReadAllDevicesReplyLength(blocks);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

ReplyHead ClassifyReplyHead(const uint8_t* bytes, size_t size, const AwaitedReply& awaited)
{
    if (size < 2) {
        return {};
    }
    const bool ours = bytes[0] == awaited.station;
    if (ours && bytes[1] == awaited.function &&
        (awaited.function != kFunctionReadRegisters || size < 3 ||
         ReadRegistersReplyLength(bytes[2] / 2) == awaited.length)) {
        return {};
    }
    if (ours && bytes[1] == (awaited.function | kExceptionFlag) &&
        WholeFrame(bytes, size, kExceptionReplyLength)) {
        return {ReplyHeadKind::Exception, kExceptionReplyLength, bytes[2]};
    }
    const std::optional<size_t> length = FrameLength(bytes, size);
    // A frame of the awaited length is judged whole, as the reply (CRC, echo), once it is held.
    if (!length || *length == awaited.length || !WholeFrame(bytes, size, *length)) {
        return {};
    }
    return {ReplyHeadKind::Foreign, *length, 0};
}
