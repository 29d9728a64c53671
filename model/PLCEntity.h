#pragma once
#include "model/PLCRegister.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The station or display range of a PLC.
struct CPLCRange {
    bool visible = false;
    int dataFormat = kDataFormatDec;
    uint8_t maxValue = 0;
    uint8_t minValue = 0;
    uint8_t defaultValue = 0;
};

// One PLC type of the driver catalog.
class CPLCEntity {
public:
    CPLCEntity() { m_station.visible = true; }

    // The local PLC (ID 0, named exactly "Local"), to which the other PLCs link.
    bool IsLocal() const { return m_nId == 0 && m_strName == "Local"; }

    std::vector<std::string> m_supportedBauds;
    int m_nDefaultBaudIndex = -1;  // place of the default rate among the supported ones; -1 when absent
    int m_nDefaultBaud = 9600;
    int m_nDataBits = 0;   // index in g_DataBitsNames
    int m_nStopBits = 0;   // index in g_StopBitsNames
    int m_nParity = 0;     // index in g_ParityNames
    int m_nPortType = 0;   // index in g_PortTypeNames
    uint16_t m_nId = 0;
    std::string m_strName;
    std::string m_strProtocolFile;
    uint8_t m_nVersion = 0;
    CPLCRange m_station;
    CPLCRange m_display;
    PlcRegisterList m_wires;
    PlcRegisterList m_alarmWires;
    PlcRegisterList m_registers;
    std::vector<std::shared_ptr<const CPLCEntity>> m_linkedPlcs;  // the local PLC, for the others
};
