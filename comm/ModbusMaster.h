#pragma once
#include "comm/CommResult.h"

#include <cstdint>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

// The Modbus RTU master's transactions over g_pComPort, which the caller has opened. Each
// clears the shared receive buffer, sends its request and waits for a reply of exactly
// the expected length, counting its time-out (fitted to the baud rate and the frames'
// lengths, ModbusTiming.h) from when the write handed the request to the line; a reply begun
// within it is taken when it ends. Whole frames of another shape ahead of the reply (late answers to earlier requests)
// are skipped; a Modbus exception from the asked station ends the wait at once. A reply is
// checked for its CRC and for what it tells of its request (station, function, byte count or
// echo); one of the right length that answers another request gives COMM_READ_ERROR and the
// line is waited out. A reply that begins with the exact bytes of the request (an adapter that
// hands the request back) has them skipped. After a time-out with nothing heard, another request of the same shape
// waits until the late window has passed since the one that timed out was sent (twice the
// time-out, at least 1 s), so a late reply within it is never taken for another request's;
// the same request goes out at once and takes the late reply as its answer. Reads and writes
// are retried only within a user action (UserActionRequests).

// Held by the two read transactions for their whole run; recursive, so a caller that
// holds it may run a read.
extern std::recursive_mutex g_SerialMutex;

// While one lives, on the serial worker inside a user action's command (the scan, 开始, 读全部,
// 读通道, a write), a read or a write that times out or comes back damaged is sent again, three
// tries in all, each try after the first waiting up to the longest time-out (a busy machine may
// have held the reply up), and a request that failed for good is noted in `failure`. The monitoring cycles
// run without one.
class UserActionRequests {
public:
    explicit UserActionRequests(CommFailure& failure);
    ~UserActionRequests();
    UserActionRequests(const UserActionRequests&) = delete;
    UserActionRequests& operator=(const UserActionRequests&) = delete;

private:
    CommFailure* m_outer;
};

// Function 03: reads `count` registers from `start` into `values`. An exception reply gives
// COMM_READ_ERROR with its code in `exceptionCode` when given.
COMM_RESULT ModbusReadRegisters(uint8_t station, uint16_t start, uint16_t count, uint16_t* values,
                                uint8_t* exceptionCode = nullptr);

// Function 0x10 with one register; records station and address in the port record. An
// exception reply gives COMM_WRITE_ERROR with its code in `exceptionCode` when given. Does
// not take g_SerialMutex.
COMM_RESULT ModbusWriteRegister(uint8_t station, uint16_t address, uint16_t value, uint8_t* exceptionCode = nullptr);

// Function 0x67 to the main unit: copies the 48-byte blocks of `devices` devices into
// `blocks`. A bad function byte gives COMM_READ_ERROR before the CRC is
// checked. Replies above 1024 bytes (more than 21 blocks) cannot complete. When the reply
// came in part, or answered another request, `beforeWaitOut` runs as soon as that is known,
// before the line is waited out. While the reply of the last bulk request may still come
// (ModbusBulkReplyPending), it is listened for until `listenUntil` before the request goes
// out again, and taken as the answer when it comes.
COMM_RESULT ModbusReadAllDevices(uint16_t devices, uint8_t* blocks, const std::function<void()>& beforeWaitOut = {},
                                 std::optional<std::chrono::steady_clock::time_point> listenUntil = std::nullopt);

// Whether a reply to the bulk request may still come: the last one timed out with nothing
// heard, or its late reply answered the request sent again and that one's own may follow.
bool ModbusBulkReplyPending();

// How long a read of `count` registers from `start` of `station` would wait now for the late
// reply of another request of its shape that timed out (none for the same request).
std::chrono::milliseconds ModbusReadLateWait(uint8_t station, uint16_t start, uint16_t count);

// The values of the late reply to a read of `count` registers from `start` of `station` that
// timed out, when it came while another request awaited its reply (kept until the next one
// comes or is taken); false when none came.
bool ModbusTakeLateRead(uint8_t station, uint16_t start, uint16_t count, uint16_t* values);

// Whether the adapter handed the request back ahead of the last reply taken.
bool ModbusAdapterEchoes();

// No late reply is watched for or kept any more: a connect or a start begins afresh.
void ModbusForgetLateReply();
