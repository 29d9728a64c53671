#pragma once
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

// Faults the simulator can put on its next replies.
enum class SimFault {
    None,
    BadCrc,       // "crc": the last CRC byte is wrong
    Short,        // "short": the last byte is missing
    Long,         // "long": one byte too many
    Silence,      // "silence": no reply at all
    Garbage,      // "garbage": three stray bytes before the reply
    Exception,    // "exception": a Modbus exception reply (code 02) instead
    Split,        // "split": the reply comes in two pieces 20 ms apart (still valid)
    BadFunction,  // "badfunc": the function byte is changed, the CRC fits the changed frame
    Late,         // "late": the reply comes 700 ms late, after a register read's time-out
};

// How late a "late" reply comes.
constexpr int kLateReplyMs = 700;

// The fault of a name above; false for an unknown name.
bool ParseSimFault(std::string_view name, SimFault& fault);

// Faults waiting for the next replies, first in first out. A fault pushed for one function
// only (register writes, the bulk read) waits, with those queued after it, for the next reply
// to a request of that function.
class SimFaultQueue {
public:
    static constexpr uint8_t kAnyFunction = 0;

    void Push(SimFault fault, int count, uint8_t onlyFunction = kAnyFunction);
    // The fault for the next reply, to a request of `function` (None when the queue is empty
    // or its first fault waits for another function).
    SimFault Take(uint8_t function);
    void Clear() { m_faults.clear(); }

private:
    struct Pending {
        SimFault fault;
        uint8_t onlyFunction;
    };
    std::deque<Pending> m_faults;
};

// The pieces to write for `reply` under `fault`, in order; no pieces means silence.
std::vector<std::vector<uint8_t>> ApplySimFault(SimFault fault, const std::vector<uint8_t>& reply);
