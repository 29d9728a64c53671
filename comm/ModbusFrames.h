#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The three Modbus RTU exchanges of the bus: read holding registers (03), write one
// register with function 0x10, and the main unit's bulk status of all devices (0x67).
// Numbers are big-endian; every frame ends in its CRC, low byte first.

constexpr uint8_t kFunctionReadRegisters = 0x03;
constexpr uint8_t kFunctionWriteRegisters = 0x10;
constexpr uint8_t kFunctionReadAllDevices = 0x67;
constexpr uint8_t kMainUnitStation = 1;

// One device's block in the bulk reply: PV of channels 0..7 at 2k, SV at 16 + 2k, the
// status word (alarm bits high, output state low) at 32 + 2k.
constexpr size_t kBulkBlockSize = 48;
constexpr size_t kBulkPvOffset = 0;
constexpr size_t kBulkSvOffset = 16;
constexpr size_t kBulkStatusOffset = 32;
constexpr size_t kBulkHeaderSize = 3;

// station, 03, start, count, CRC (8 bytes).
std::vector<uint8_t> BuildReadRegistersRequest(uint8_t station, uint16_t start, uint16_t count);
// station, 0x10, address, count 1, byte count 2, value, CRC (11 bytes).
std::vector<uint8_t> BuildWriteRegisterRequest(uint8_t station, uint16_t address, uint16_t value);
// 01 67 00 and the CRC (5 bytes).
std::vector<uint8_t> BuildReadAllDevicesRequest();

constexpr size_t ReadRegistersReplyLength(size_t count) { return 2 * count + 5; }
constexpr size_t kWriteRegisterReplyLength = 8;
constexpr size_t ReadAllDevicesReplyLength(size_t devices) { return kBulkBlockSize * devices + 5; }

// Big-endian 16-bit number at `bytes`, and its writing.
inline uint16_t ReadBigEndian16(const uint8_t* bytes) { return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]); }
void AppendBigEndian16(std::vector<uint8_t>& frame, uint16_t value);
// A frame as "01 03 00 00", for logs and control replies.
std::string FormatFrameHex(const std::vector<uint8_t>& frame);
