#pragma once
#include "comm/CommResult.h"
#include "comm/ModbusFrames.h"

#include <cstdint>

class CDevice;

// Shared steps of the device operations.

// The port record exists and holds an open port.
bool IsCommPortUsable();
// Function 03 when the port is usable, else `whenUnusable` without bus traffic.
COMM_RESULT ReadRegistersIfUsable(uint8_t station, uint16_t start, uint16_t count, uint16_t* values,
                                  COMM_RESULT whenUnusable);
// The device's channels that have records (its channel count, at most 8).
uint32_t ChannelsOf(const CDevice& device);
