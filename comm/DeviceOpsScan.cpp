#include "comm/DeviceOps.h"

#include "comm/DeviceOpsPort.h"
#include "comm/SerialCommandPool.h"
#include "model/Device.h"
#include "model/DeviceProfile.h"
#include "model/Project.h"

namespace {

// One word of the main unit's device table; any failure counts as COMM_READ_ERROR.
COMM_RESULT ReadTableWord(uint32_t address, uint16_t& value)
{
    const COMM_RESULT result =
        ReadRegistersIfUsable(kMainUnitStation, static_cast<uint16_t>(address), 1, &value, COMM_READ_ERROR);
    return result == COMM_OK ? COMM_OK : COMM_READ_ERROR;
}

COMM_RESULT FailScan()
{
    GetSerialCommandPool().SetStatusValid(false);
    return COMM_READ_ERROR;
}

} // namespace

COMM_RESULT ScanMainDevices(int* tableCount)
{
    if (tableCount != nullptr) {
        *tableCount = -1;
    }
    uint16_t countWord = 0;
    if (ReadTableWord(0, countWord) != COMM_OK) {
        return FailScan();
    }
    const int deviceCount = static_cast<int16_t>(countWord);
    if (tableCount != nullptr) {
        *tableCount = deviceCount;
    }
    if (!IsServableTableCount(deviceCount)) {
        return FailScan();
    }
    // Built aside, so that a table that cannot be read to its end changes nothing.
    CProject scanned;
    COMM_RESULT result = COMM_OK;
    for (uint32_t i = 0; i < static_cast<uint32_t>(deviceCount); ++i) {
        uint16_t modelCode = 0;
        uint16_t channelCount = 0;
        if (ReadTableWord(3 * i + 1, modelCode) != COMM_OK || ReadTableWord(3 * i + 2, channelCount) != COMM_OK) {
            return FailScan();
        }
        result = COMM_OK;
        if (channelCount == 0) {
            continue;
        }
        auto device = CreateDeviceFromProfile(i + 1, scanned, modelCode, channelCount);
        if (!device) {
            continue;
        }
        uint16_t lastResult = 0;
        result = ReadRegistersIfUsable(kMainUnitStation, static_cast<uint16_t>(3 * i + 3), 1, &lastResult,
                                       COMM_PORT_BUSY);
        if (result == COMM_OK) {
            device->m_nLastResult = static_cast<int16_t>(lastResult);
        } else {
            GetSerialCommandPool().SetStatusValid(false);
        }
    }
    g_Project.ReplaceDevices(scanned.Devices(), deviceCount);
    if (scanned.m_bLoaded) {
        g_Project.m_bLoaded = true;
        g_Project.m_bModified = true;
    }
    return result;
}
