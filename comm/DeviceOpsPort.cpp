/*
 * Shared helpers of the device operations: a test that the port is open, a register read that
 * falls back to a given code without bus traffic, and a channel count clamped to kMaxChannels.
 */
#include "comm/DeviceOpsPort.h"

#include "comm/ComPort.h"
#include "comm/ModbusMaster.h"
#include "model/Device.h"

#include <algorithm>

bool IsCommPortUsable()
{
    return g_pComPort != nullptr && g_pComPort->IsOpen();
}

COMM_RESULT ReadRegistersIfUsable(uint8_t station, uint16_t start, uint16_t count, uint16_t* values,
                                  COMM_RESULT whenUnusable)
{
    return IsCommPortUsable() ? ModbusReadRegisters(station, start, count, values) : whenUnusable;
}

uint32_t ChannelsOf(const CDevice& device)
{
    return std::min(device.m_nChannelCount, kMaxChannels);
}
