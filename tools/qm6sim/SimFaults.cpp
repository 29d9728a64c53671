/*
 * Maps fault names to SimFault values, queues faults for the coming replies, and rewrites a
 * finished reply frame into the bytes, or pieces, a faulty line would carry.
 */
#include "SimFaults.h"

#include "comm/ModbusCrc.h"
#include "comm/ModbusFrames.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, SimFault>, 10> kNames = {{
    {"none", SimFault::None},
    {"crc", SimFault::BadCrc},
    {"short", SimFault::Short},
    {"long", SimFault::Long},
    {"silence", SimFault::Silence},
    {"garbage", SimFault::Garbage},
    {"exception", SimFault::Exception},
    {"split", SimFault::Split},
    {"badfunc", SimFault::BadFunction},
    {"late", SimFault::Late},
}};

}  // namespace

bool ParseSimFault(std::string_view name, SimFault& fault)
{
    // Exact, case-sensitive match; on false, fault is left as it was.
    for (const auto& [text, value] : kNames) {
        if (text == name) {
            fault = value;
            return true;
        }
    }
    return false;
}

void SimFaultQueue::Push(SimFault fault, int count, uint8_t onlyFunction)
{
    // A count of zero or less adds nothing.
    for (int i = 0; i < count; ++i) {
        m_faults.push_back({fault, onlyFunction});
    }
}

SimFault SimFaultQueue::Take(uint8_t function)
{
    const uint8_t only = m_faults.empty() ? kAnyFunction : m_faults.front().onlyFunction;
    // A restricted fault at the front blocks the whole queue, so faults pushed after it wait too,
    // and a reply to another function takes nothing.
    if (m_faults.empty() || (only != kAnyFunction && only != function)) {
        return SimFault::None;
    }
    const SimFault fault = m_faults.front().fault;
    m_faults.pop_front();
    return fault;
}

std::vector<std::vector<uint8_t>> ApplySimFault(SimFault fault, const std::vector<uint8_t>& reply)
{
    std::vector<uint8_t> frame = reply;
    switch (fault) {
    case SimFault::None:
    // Late leaves the bytes unchanged; its delay is not applied here.
    case SimFault::Late:
        break;
    case SimFault::BadCrc:
        // XOR with 0x5A always changes the byte, so the CRC never checks.
        frame.back() ^= 0x5A;
        break;
    case SimFault::Short:
        frame.pop_back();
        break;
    case SimFault::Long:
        frame.push_back(0x00);
        break;
    case SimFault::Silence:
        return {};
    case SimFault::Garbage:
        frame.insert(frame.begin(), {0xFF, 0x00, 0x55});
        break;
    case SimFault::Exception:
        // Only station and function are kept: a reply starting 01 03 becomes 01 83 02 with a fresh
        // CRC.
        frame = {reply[0], static_cast<uint8_t>(reply[1] | 0x80), 0x02};
        AppendModbusCrc(frame);
        break;
    case SimFault::Split: {
        // A 7-byte reply splits into 3 and 4 bytes.
        const auto middle = frame.begin() + static_cast<std::ptrdiff_t>(frame.size() / 2);
        return {std::vector<uint8_t>(frame.begin(), middle), std::vector<uint8_t>(middle, frame.end())};
    }
    case SimFault::BadFunction:
        // Drops the old CRC, flips the function's lowest bit (0x03 becomes 0x02), then computes
        // the CRC for the changed frame.
        frame.resize(frame.size() - 2);
        frame[1] ^= 0x01;
        AppendModbusCrc(frame);
        break;
    }
    return {frame};
}
