#pragma once
#include "comm/CommResult.h"

#include <cstdint>
#include <functional>
#include <mutex>

// The Modbus RTU master's transactions over g_pComPort, which the caller has opened. Each
// clears the shared receive buffer, sends its request and waits for a reply of exactly
// the expected length, counting its time-out from before the write. A reply is checked for
// its CRC and for what it tells of its request (station, function, byte count or echo); one
// that answers another request gives COMM_READ_ERROR. After a time-out or such a reply the
// line is waited out (until quiet for a frame gap, at most one more time-out), so a late
// reply is never taken for the next request's. No retries.

// Held by the two read transactions for their whole run; recursive, so a caller that
// holds it may run a read.
extern std::recursive_mutex g_SerialMutex;

// Function 03: reads `count` registers from `start` into `values` (500 ms time-out).
COMM_RESULT ModbusReadRegisters(uint8_t station, uint16_t start, uint16_t count, uint16_t* values);

// Function 0x10 with one register (500 ms time-out); records station and address in the
// port record. Does not take g_SerialMutex.
COMM_RESULT ModbusWriteRegister(uint8_t station, uint16_t address, uint16_t value);

// Function 0x67 to the main unit: copies the 48-byte blocks of `devices` devices into
// `blocks` (1000 ms time-out). A bad function byte gives COMM_READ_ERROR before the CRC is
// checked. Replies above 1024 bytes (more than 21 blocks) cannot complete. When the reply
// did not come, or answered another request, `beforeWaitOut` runs as soon as that is known,
// before the line is waited out.
COMM_RESULT ModbusReadAllDevices(uint16_t devices, uint8_t* blocks, const std::function<void()>& beforeWaitOut = {});
