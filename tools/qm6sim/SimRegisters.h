#pragma once
#include <cstdint>

// Register layout of the simulated bus, as the device profile describes it.
//
// Station 1 (the main unit) answers the scan table: register 0 holds the device count N;
// device i (0-based) has its model code at 3i + 1, its channel count at 3i + 2 and a
// status word at 3i + 3. Device number n (1-based) has a block of 256 registers at
// (n & 0xF) << 8; inside it channel k (0..7) has its PV at 0x00 + k, its SV at 0x08 + k,
// its decimal-point count at 0x10 + k and its status at 0x18 + k (low byte output state,
// high byte alarm bits 0..6). Parameters sit at 0x20, 0x28, ... 0xF8 (+ k per channel),
// and 0x88 is the station register that all channels share.
namespace simreg {

constexpr uint16_t kDeviceCount = 0;
constexpr uint16_t kPv = 0x00;
constexpr uint16_t kSv = 0x08;
constexpr uint16_t kDecimals = 0x10;
constexpr uint16_t kStatus = 0x18;
constexpr uint16_t kStation = 0x88;
constexpr int kChannels = 8;
constexpr int kBlockSize = 256;

}  // namespace simreg
