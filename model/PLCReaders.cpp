/*
 * Reads one PLC element of the driver catalog into an entity. ReadPlc takes the ID, name, link to
 * the local PLC and version, then enters the element and calls the communication, range and
 * register-list readers in a fixed order. Per the header, these search children after the last one
 * found, so that call order follows the file's element order. Text values become indices through
 * the PLCNames tables. Range and address numbers are parsed in the format named by their own
 * DataFormat attribute. Each register definition is read by kind, Wire or Reg, and inserted sorted
 * into its list.
 */
#include "model/PLCReaders.h"

#include "model/PLCFactory.h"
#include "model/PLCNames.h"
#include "model/TextHelpers.h"
#include "model/XmlDoc.h"
#include "model/XmlFields.h"
#include "platform/Win32Number.h"

#include <cctype>

namespace {

// The char is cast to unsigned char before toupper because passing a negative char is undefined.
std::string UpperCase(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

int Decimal(const std::string& text)
{
    return AtoI32(text.c_str());
}

// Sets `field` to the index of the attribute's value in `names`; no match keeps it.
template <size_t N>
void ReadName(const CXmlDoc& doc, const char* attribute, const std::array<std::string_view, N>& names, int& field,
              bool upperCase)
{
    // Digit-only names such as DataBits and StopBits are compared as written. The others are
    // uppercased first, so "odd" matches "ODD".
    std::string value = doc.GetChildAttrib(attribute);
    if (upperCase) {
        value = UpperCase(value);
    }
    if (const int index = FindNameIndex(names, value); index >= 0) {
        field = index;
    }
}

// "TRUE" in any case is true, any other text false; an empty text keeps the field.
void ReadVisible(const CXmlDoc& doc, bool& visible)
{
    // "true" and "True" are both true, while "yes" is false.
    const std::string value = doc.GetChildAttrib("Visible");
    if (!value.empty()) {
        visible = UpperCase(value) == "TRUE";
    }
}

void ReadByteIfSet(const CXmlDoc& doc, const char* attribute, uint8_t& field)
{
    const std::string value = doc.GetChildAttrib(attribute);
    // Values are cut to 8 bits, so "300" stores 44.
    if (!value.empty()) {
        field = static_cast<uint8_t>(Decimal(value));
    }
}

bool ReadRange(CPLCRange& range, CXmlDoc& doc, const char* element)
{
    if (!doc.FindChild(element)) {
        return false;
    }
    ReadVisible(doc, range.visible);
    // The format is read first because the values below are parsed in it. An unknown format name
    // keeps the previous one, which starts out as decimal.
    ReadName(doc, "DataFormat", g_DataFormatNames, range.dataFormat, true);
    // Only the low 8 bits are kept, so 0x1FF stores 0xFF.
    range.minValue = static_cast<uint8_t>(ParseNumberByFormat(doc.GetChildAttrib("MinValue"), range.dataFormat));
    range.maxValue = static_cast<uint8_t>(ParseNumberByFormat(doc.GetChildAttrib("MaxValue"), range.dataFormat));
    range.defaultValue =
        static_cast<uint8_t>(ParseNumberByFormat(doc.GetChildAttrib("DefaultValue"), range.dataFormat));
    return true;
}

// Reads an address block; `limitMask` keeps 16 bits for Addr, 8 for the others.
bool ReadAddressBlock(CPLCAddress& block, CXmlDoc& doc, const char* element, uint16_t limitMask)
{
    if (!doc.FindChild(element)) {
        return false;
    }
    ReadVisible(doc, block.visible);
    ReadName(doc, "DataFormat", g_DataFormatNames, block.dataFormat, true);
    // For SubAddr and ShiftAddr, 0x1234 keeps 0x34.
    block.minValue =
        static_cast<uint16_t>(ParseNumberByFormat(doc.GetChildAttrib("MinValue"), block.dataFormat) & limitMask);
    block.maxValue =
        static_cast<uint16_t>(ParseNumberByFormat(doc.GetChildAttrib("MaxValue"), block.dataFormat) & limitMask);
    block.expression = ChildAttribUtf8(doc, "Express");
    ReadByteIfSet(doc, "IncDelta", block.incDelta);
    return true;
}

// Reads every `itemName` child of the list element `listName` into `list`.
void ReadRegisterList(CPLCEntity& entity, CXmlDoc& doc, const char* listName, const char* itemName,
                      PlcRegisterList& list)
{
    if (!doc.FindChild(listName)) {
        return;
    }
    // The list element is entered so its items are searched as children, and it is left again
    // after the last item.
    doc.EnterElement();
    while (doc.FindChild(itemName)) {
        auto plcRegister = std::make_unique<CPLCRegister>();
        ReadRegisterDef(*plcRegister, doc);
        // The local flag comes from the owning PLC, whose ID and name ReadPlc has already set.
        plcRegister->m_bLocal = entity.IsLocal();
        InsertRegisterSorted(list, plcRegister);  // a duplicate type name is dropped
    }
    doc.LeaveElement();
}

}  // namespace

bool ReadPlc(CXmlDoc& doc, CPLCEntity& entity, const CPLCFactory& catalog)
{
    const std::string id = doc.GetChildAttrib("ID");
    // A PLC with no ID is rejected before the element is entered, and the caller does not add it.
    if (id.empty()) {
        return false;
    }
    // The ID is parsed as decimal and cut to 16 bits.
    entity.m_nId = static_cast<uint16_t>(Decimal(id));
    entity.m_strName = ChildAttribUtf8(doc, "Name");
    // ID 0, or a name equal to "local" in any case, gets no link. The local PLC is found only if
    // it was added earlier, which means it came before this PLC in the file.
    if (entity.m_nId != 0 && UpperCase(entity.m_strName) != "LOCAL") {
        if (auto local = catalog.FindPlc(0)) {
            // The local PLC is inserted at the front of the linked list.
            entity.m_linkedPlcs.insert(entity.m_linkedPlcs.begin(), std::move(local));
        }
    }
    entity.m_strProtocolFile = ChildAttribUtf8(doc, "PTCFile");
    ReadByteIfSet(doc, "Verison", entity.m_nVersion);

    // These readers search the PLC element's children in this order.
    doc.EnterElement();
    ReadCommunication(entity, doc);
    ReadStationRange(entity, doc);
    ReadDisplayRange(entity, doc);
    ReadWires(entity, doc);
    ReadRegs(entity, doc);
    ReadAlarmList(entity, doc);
    doc.LeaveElement();
    return true;
}

bool ReadCommunication(CPLCEntity& entity, CXmlDoc& doc)
{
    if (!doc.FindChild("Communication")) {
        return false;
    }
    const std::string defaultBaud = doc.GetChildAttrib("DefaultBaud");
    // The default rate changes only when the attribute is present, and otherwise stays 9600.
    if (!defaultBaud.empty()) {
        entity.m_nDefaultBaud = Decimal(defaultBaud);
    }
    std::vector<std::string> bauds;
    if (SplitByBar(ChildAttribUtf8(doc, "SupportedBaud"), bauds)) {
        entity.m_supportedBauds = bauds;
    }
    // With "4800|9600|19200" and a default of 9600, the index becomes 1. If no rate matches, the
    // index keeps its previous value, -1 at first.
    for (size_t i = 0; i < entity.m_supportedBauds.size(); ++i) {
        if (Decimal(entity.m_supportedBauds[i]) == entity.m_nDefaultBaud) {
            entity.m_nDefaultBaudIndex = static_cast<int>(i);
            break;
        }
    }
    ReadName(doc, "DataBits", g_DataBitsNames, entity.m_nDataBits, false);
    ReadName(doc, "StopBits", g_StopBitsNames, entity.m_nStopBits, false);
    ReadName(doc, "Parity", g_ParityNames, entity.m_nParity, true);
    ReadName(doc, "COMMType", g_PortTypeNames, entity.m_nPortType, true);
    return true;
}

bool ReadStationRange(CPLCEntity& entity, CXmlDoc& doc)
{
    return ReadRange(entity.m_station, doc, "Station");
}

bool ReadDisplayRange(CPLCEntity& entity, CXmlDoc& doc)
{
    return ReadRange(entity.m_display, doc, "Display");
}

bool ReadWires(CPLCEntity& entity, CXmlDoc& doc)
{
    // This reports true even when the list element is absent.
    ReadRegisterList(entity, doc, "Wires", "Wire", entity.m_wires);
    return true;
}

bool ReadRegs(CPLCEntity& entity, CXmlDoc& doc)
{
    ReadRegisterList(entity, doc, "Regs", "Reg", entity.m_registers);
    return true;
}

bool ReadAlarmList(CPLCEntity& entity, CXmlDoc& doc)
{
    // Alarm items are Wire elements, so ReadRegisterDef gives them the wire kind.
    ReadRegisterList(entity, doc, "AlarmList", "Wire", entity.m_alarmWires);
    return true;
}

bool ReadRegisterDef(CPLCRegister& plcRegister, CXmlDoc& doc)
{
    // The tag name is compared in any case, and any tag other than WIRE makes a Reg.
    plcRegister.m_nKind = UpperCase(doc.GetChildTagName()) == "WIRE" ? kRegisterWire : kRegisterReg;
    plcRegister.m_strTypeName = ChildAttribUtf8(doc, "TypeName");
    // The type value is cut to 8 bits.
    plcRegister.m_nTypeValue = static_cast<uint8_t>(ParseIntLiteral(doc.GetChildAttrib("TypeValue")));
    ReadByteIfSet(doc, "BitWidth", plcRegister.m_nBitWidth);
    ReadByteIfSet(doc, "AddrInc", plcRegister.m_nAddrInc);
    ReadName(doc, "OptMode", g_AccessModeNames, plcRegister.m_nAccessMode, true);

    // The register element is entered so its Addr and related children are found under it.
    doc.EnterElement();
    ReadAddr(plcRegister, doc);
    ReadSubAddr(plcRegister, doc);
    // A wire reads a shift address, and a reg reads a register-number list.
    if (plcRegister.m_nKind == kRegisterWire) {
        ReadShiftAddr(plcRegister, doc);
    } else {
        ReadRegNum(plcRegister, doc);
    }
    doc.LeaveElement();
    return true;
}

bool ReadAddr(CPLCRegister& plcRegister, CXmlDoc& doc)
{
    // Addr keeps all 16 bits, while sub and shift addresses keep 8.
    return ReadAddressBlock(plcRegister.m_addr, doc, "Addr", 0xFFFF);
}

bool ReadSubAddr(CPLCRegister& plcRegister, CXmlDoc& doc)
{
    return ReadAddressBlock(plcRegister.m_subAddr, doc, "SubAddr", 0xFF);
}

bool ReadShiftAddr(CPLCRegister& plcRegister, CXmlDoc& doc)
{
    return ReadAddressBlock(plcRegister.m_shiftAddr, doc, "ShiftAddr", 0xFF);
}

bool ReadRegNum(CPLCRegister& plcRegister, CXmlDoc& doc)
{
    if (!doc.FindChild("RegNum")) {
        return false;
    }
    std::vector<std::string> items;
    if (SplitByBar(doc.GetChildAttrib("RegNumList"), items)) {
        for (const std::string& item : items) {
            plcRegister.m_regNums.push_back(static_cast<uint8_t>(Decimal(item)));  // an empty item gives 0
        }
    }
    // This flag marks that the element exists, even when its list is empty or could not be split.
    plcRegister.m_bHasRegNums = true;
    return true;
}
