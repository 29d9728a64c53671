#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// CRC-16/MODBUS of the bytes, returned with the byte sent first in the high half:
// (CRC low byte << 8) | CRC high byte. "123456789" gives 0x374B (the CRC 0x4B37, sent 37 4B).
uint16_t ModbusCrc16(uint16_t length, const uint8_t* bytes);

// Appends the CRC of the frame, low byte first.
void AppendModbusCrc(std::vector<uint8_t>& frame);

// True when the frame's last two bytes are the CRC of the bytes before them.
bool ModbusCrcMatches(const uint8_t* frame, size_t length);
