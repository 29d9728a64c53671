/*
 * Computes the Modbus CRC-16 with a 256-entry table built at compile time from the reflected
 * polynomial 0xA001. RawCrc starts at 0xFFFF and folds in one byte per step; the public functions
 * differ only in how they place or check its two bytes.
 */
#include "comm/ModbusCrc.h"

#include <array>

namespace {

// CRC of one byte value: polynomial 0xA001 (reflected), no initial value.
constexpr std::array<uint16_t, 256> MakeCrcTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        uint16_t crc = static_cast<uint16_t>(value);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        }
        table[value] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

uint16_t RawCrc(const uint8_t* bytes, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        // The low byte of the running CRC xored with the next byte picks the table entry, and the
        // rest of the CRC shifts down eight bits.
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFF]);
    }
    return crc;
}

}  // namespace

uint16_t ModbusCrc16(uint16_t length, const uint8_t* bytes)
{
    const uint16_t crc = RawCrc(bytes, length);
    return static_cast<uint16_t>((crc << 8) | (crc >> 8));
}

void AppendModbusCrc(std::vector<uint8_t>& frame)
{
    const uint16_t crc = RawCrc(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

bool ModbusCrcMatches(const uint8_t* frame, size_t length)
{
    if (length < 2) {
        return false;
    }
    // With length 2 this is the CRC of no bytes, 0xFFFF, so only FF FF matches.
    const uint16_t crc = RawCrc(frame, length - 2);
    return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == (crc >> 8);
}
