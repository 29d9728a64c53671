/*
 * Builds Modbus RTU request frames field by field, with numbers high byte first and the CRC
 * appended last, and formats frames as spaced hex for logs.
 */
#include "comm/ModbusFrames.h"

#include "comm/ModbusCrc.h"

#include <cstdio>

void AppendBigEndian16(std::vector<uint8_t>& frame, uint16_t value)
{
    frame.push_back(static_cast<uint8_t>(value >> 8));
    frame.push_back(static_cast<uint8_t>(value & 0xFF));
}

std::vector<uint8_t> BuildReadRegistersRequest(uint8_t station, uint16_t start, uint16_t count)
{
    // Station 1, start 0, count 2 gives 01 03 00 00 00 02, then the CRC.
    std::vector<uint8_t> frame{station, kFunctionReadRegisters};
    AppendBigEndian16(frame, start);
    AppendBigEndian16(frame, count);
    AppendModbusCrc(frame);
    return frame;
}

std::vector<uint8_t> BuildWriteRegisterRequest(uint8_t station, uint16_t address, uint16_t value)
{
    std::vector<uint8_t> frame{station, kFunctionWriteRegisters};
    AppendBigEndian16(frame, address);
    AppendBigEndian16(frame, 1);
    frame.push_back(2);
    AppendBigEndian16(frame, value);
    AppendModbusCrc(frame);
    return frame;
}

std::vector<uint8_t> BuildReadAllDevicesRequest()
{
    std::vector<uint8_t> frame{kMainUnitStation, kFunctionReadAllDevices, 0x00};
    AppendModbusCrc(frame);
    return frame;
}

std::string FormatFrameHex(const std::vector<uint8_t>& frame)
{
    std::string text;
    // Room for two hex digits and the terminator.
    char byte[4];
    for (uint8_t b : frame) {
        std::snprintf(byte, sizeof byte, "%02X", b);
        // A space goes only between bytes, so an empty frame gives an empty string.
        text += text.empty() ? "" : " ";
        text += byte;
    }
    return text;
}
