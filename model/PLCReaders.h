#pragma once

class CPLCEntity;
class CPLCFactory;
class CPLCRegister;
class CXmlDoc;

// Readers of the driver catalog's elements. Each works on the element that is the
// document's child position (ReadPlc, ReadRegisterDef) or finds its element among the
// children of the current element, continuing after the child found last.

// One PLC element; false when it has no ID. `catalog` provides the local PLC to link to.
bool ReadPlc(CXmlDoc& doc, CPLCEntity& entity, const CPLCFactory& catalog);

bool ReadCommunication(CPLCEntity& entity, CXmlDoc& doc);
bool ReadStationRange(CPLCEntity& entity, CXmlDoc& doc);
bool ReadDisplayRange(CPLCEntity& entity, CXmlDoc& doc);
bool ReadWires(CPLCEntity& entity, CXmlDoc& doc);
bool ReadRegs(CPLCEntity& entity, CXmlDoc& doc);
bool ReadAlarmList(CPLCEntity& entity, CXmlDoc& doc);

bool ReadRegisterDef(CPLCRegister& plcRegister, CXmlDoc& doc);
bool ReadAddr(CPLCRegister& plcRegister, CXmlDoc& doc);
bool ReadSubAddr(CPLCRegister& plcRegister, CXmlDoc& doc);
bool ReadShiftAddr(CPLCRegister& plcRegister, CXmlDoc& doc);
bool ReadRegNum(CPLCRegister& plcRegister, CXmlDoc& doc);
