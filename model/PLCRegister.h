#pragma once
#include "model/TextHelpers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum PlcAccessMode { kAccessRead = 0, kAccessWrite = 1, kAccessReadWrite = 2, kAccessAll = 3 };
enum PlcRegisterKind { kRegisterWire = 0, kRegisterReg = 1 };

// One address part of a register definition (Addr, SubAddr or ShiftAddr). The limits of
// Addr are 16-bit, those of SubAddr and ShiftAddr 8-bit.
struct CPLCAddress {
    bool visible = false;
    int dataFormat = kDataFormatDec;  // index in g_DataFormatNames
    uint16_t maxValue = 0xFF;
    uint16_t minValue = 0;
    std::string expression;
    uint8_t incDelta = 1;
};

// One wire, register or alarm wire of a PLC in the driver catalog.
class CPLCRegister {
public:
    CPLCRegister();

    int m_nKind = kRegisterWire;
    int m_nAccessMode = kAccessRead;  // index in g_AccessModeNames
    std::string m_strTypeName;        // unique (ignoring case) within its list, its sort key
    uint8_t m_nTypeValue = 0;
    bool m_bLocal = false;            // belongs to the local PLC
    CPLCAddress m_addr;
    CPLCAddress m_subAddr;
    CPLCAddress m_shiftAddr;
    uint8_t m_nBitWidth = 1;
    uint8_t m_nAddrInc = 0;
    std::vector<uint8_t> m_regNums;
    bool m_bHasRegNums = false;
};

using PlcRegisterList = std::vector<std::unique_ptr<CPLCRegister>>;

// Adds a register keeping the list in ascending order of type name, ignoring case; false
// (the register is not taken) when the list already holds that type name.
bool InsertRegisterSorted(PlcRegisterList& list, std::unique_ptr<CPLCRegister>& plcRegister);

// Compares type names as the catalog does: code-page-936 bytes, ASCII letters ignoring case.
int CompareTypeNames(const std::string& a, const std::string& b);
