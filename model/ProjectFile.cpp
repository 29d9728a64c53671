/*
 * Saves and loads the project as an XML file in code page 936. Writing walks a snapshot of the
 * device list and emits a header element of serial settings, taken from the process-wide globals.
 * It then emits one numbered element per device with its addresses and, for each used channel, one
 * item element per used parameter. Reading finds the root and reads the header into the project
 * and the serial globals. It then reads each numbered device, restores its device number from its
 * register base and appends it to the project.
 */
#include "model/ProjectFile.h"

#include "model/Device.h"
#include "model/DeviceProfile.h"
#include "model/Project.h"
#include "model/SerialSettings.h"
#include "model/TextHelpers.h"
#include "model/XmlDoc.h"
#include "model/XmlFields.h"
#include "platform/Cp936.h"
#include "platform/Win32Number.h"

namespace {

// The declared encoding matches the code page 936 conversion that every text value goes through.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n";
constexpr const char* kAuthor = "NORBEK";
constexpr const char* kVersion = "20230501";

// The inverse of ParseParityName; any code other than 1 or 2 is written as None.
std::string ParityName(int code)
{
    return code == 1 ? "Odd" : code == 2 ? "Even" : "None";
}

void AddText(CXmlDoc& doc, const char* name, const std::string& utf8)
{
    doc.AddElement(name, Utf8ToCp936(utf8), XML_ADD_CHILD);
}

void AddNumber(CXmlDoc& doc, const char* name, long long value)
{
    doc.AddElement(name, std::to_string(value), XML_ADD_CHILD);
}

// Only the numbers of the last and current values are stored, not their known state, so a reopened
// file yields held values.
void WriteItem(CXmlDoc& doc, const ParamItem& item)
{
    doc.AddElement("ITEM", {}, XML_ADD_CHILD);
    doc.SetChildAttrib("ADDR", std::to_string(item.addr));
    doc.SetChildAttrib("NAME_CH", Utf8ToCp936(item.nameCh));
    doc.SetChildAttrib("NAME_EN", Utf8ToCp936(item.nameEn));
    doc.SetChildAttrib("DEFALUT", std::to_string(item.defaultValue));
    doc.SetChildAttrib("MAX", std::to_string(item.maxValue));
    doc.SetChildAttrib("MIN", std::to_string(item.minValue));
    doc.SetChildAttrib("VLAST", std::to_string(item.lastValue.load()));
    doc.SetChildAttrib("VNOW", std::to_string(item.value.load()));
    doc.SetChildAttrib("PERMISSION", std::to_string(item.permission));
    doc.SetChildAttrib("NOTE", Utf8ToCp936(item.note));
}

void WriteDevice(CXmlDoc& doc, const CDevice& device, size_t index)
{
    // Devices are numbered from 0 in snapshot order, which matches the DEVICE0, DEVICE1 lookup in
    // ReadProjectXml.
    doc.AddElement("DEVICE" + std::to_string(index), {}, XML_ADD_CHILD);
    doc.EnterElement();
    AddText(doc, "SHOW_NAME", device.GetShowName());
    AddText(doc, "DEVICE_NAME", device.GetDeviceName());
    AddNumber(doc, "Channel", device.m_nChannelCount);
    AddNumber(doc, "Station", device.m_nStation);
    AddNumber(doc, "StationAddr", device.m_nStationAddr);
    AddNumber(doc, "PVAddr", device.m_nPVAddr);
    AddNumber(doc, "SVAddr", device.m_nSVAddr);
    AddNumber(doc, "DPTAddr", device.m_nDptAddr);
    AddNumber(doc, "StatusAddr", device.m_nStatusAddr);
    doc.AddElement("System", {}, XML_ADD_CHILD);
    doc.EnterElement();
    // All kMaxChannels slots are checked, not just the first m_nChannelCount; unused channels and
    // unused items get no element at all.
    for (uint32_t j = 0; j < kMaxChannels; ++j) {
        if (!device.m_bChannelUsed[j]) {
            continue;
        }
        doc.AddElement("CHANNEL" + std::to_string(j), {}, XML_ADD_CHILD);
        doc.EnterElement();
        for (const ParamItem& item : device.m_channels[j].m_wordItems) {
            if (item.used) {
                WriteItem(doc, item);
            }
        }
        doc.LeaveElement();
    }
    doc.LeaveElement();
    doc.LeaveElement();
}

int ReadNumber(const std::string& text)
{
    return AtoI32(text.c_str());
}

// Each header field changes only when its element is present, so absent ones keep the earlier
// values of the project and the globals. Baud and data bits are kept both as text for the project
// and as numbers for the port.
void ReadHeader(CXmlDoc& doc, CProject& project)
{
    std::string text;
    if (FindChildText(doc, "AUTHOR", text)) {
        project.m_strAuthor = Cp936ToUtf8(text);
    }
    if (FindChildText(doc, "VERSION", text)) {
        project.m_nVersion = ReadNumber(text);
    }
    if (FindChildText(doc, "PORT", text)) {
        project.m_nPort = ReadNumber(text);
        g_SerialPortNumber = project.m_nPort;
    }
    if (FindChildText(doc, "BAUD", text)) {
        project.m_strBaud = Cp936ToUtf8(text);
        g_SerialBaudRate = ReadNumber(text);
    }
    if (FindChildText(doc, "DATABIT", text)) {
        project.m_strDataBits = Cp936ToUtf8(text);
        g_SerialDataBits = ReadNumber(text);
    }
    if (FindChildText(doc, "VERIFYBIT", text)) {
        project.m_strParity = Cp936ToUtf8(text);
        g_SerialParity = ParseParityName(project.m_strParity);
    }
    if (FindChildText(doc, "STOPBIT", text)) {
        project.m_strStopBits = Cp936ToUtf8(text);
        g_SerialStopBits = ParseStopBitsName(project.m_strStopBits);
    }
}

// As with the header, only fields present in the file change the device.
void ReadDeviceFields(CXmlDoc& doc, CDevice& device)
{
    std::string text;
    if (FindChildText(doc, "SHOW_NAME", text)) {
        device.SetShowName(Cp936ToUtf8(text));
    }
    if (FindChildText(doc, "DEVICE_NAME", text)) {
        device.SetDeviceName(Cp936ToUtf8(text));
        device.m_strModelCode = device.GetDeviceName();
    }
    if (FindChildText(doc, "Channel", text)) {
        // A zero or negative count becomes 0; channels from 0 up to the stored channel count are
        // then marked used.
        const int count = ReadNumber(text);
        device.SetChannelCount(count > 0 ? static_cast<uint32_t>(count) : 0);
        for (uint32_t k = 0; k < device.m_nChannelCount; ++k) {
            device.m_bChannelUsed[k] = true;
        }
    }
    if (FindChildText(doc, "Station", text)) {
        // Only the low 8 bits of the station number are kept, so 300 becomes 44.
        device.SetDeviceStation(static_cast<uint8_t>(ReadNumber(text)));
    }
    if (FindChildText(doc, "StationAddr", text)) {
        device.m_nStationAddr = static_cast<uint16_t>(ReadNumber(text));
    }
    if (FindChildText(doc, "PVAddr", text)) {
        device.m_nPVAddr = static_cast<uint16_t>(ReadNumber(text));
    }
    if (FindChildText(doc, "SVAddr", text)) {
        device.m_nSVAddr = static_cast<uint16_t>(ReadNumber(text));
    }
    if (FindChildText(doc, "DPTAddr", text)) {
        device.m_nDptAddr = ReadNumber(text);
    }
    if (FindChildText(doc, "StatusAddr", text)) {
        device.m_nStatusAddr = static_cast<uint16_t>(ReadNumber(text));
    }
}

// ADDR holds the register address, the device's register base included; its low byte is
// the parameter's place in the channel's table. An address outside 16 bits is skipped. An
// item without PERMISSION takes the one the device profile gives its address.
void ReadItem(const CXmlDoc& doc, CDeviceChannel& channel, uint32_t channelIndex,
              const std::map<int, int>& profilePermissions)
{
    const int address = ReadNumber(doc.GetChildAttrib("ADDR"));
    if (address < 0 || address > 0xFFFF) {
        return;
    }
    // For example, ADDR 0x0312 (786) fills slot 0x12 (18); a later item in this channel with the
    // same low byte overwrites it.
    ParamItem& item = channel.m_wordItems[static_cast<size_t>(address & 0xFF)];
    item.used = true;
    item.addr = static_cast<uint16_t>(address);
    item.nameCh = ChildAttribUtf8(doc, "NAME_CH");
    item.nameEn = ChildAttribUtf8(doc, "NAME_EN");
    item.defaultValue = static_cast<int16_t>(ReadNumber(doc.GetChildAttrib("DEFALUT")));
    item.maxValue = static_cast<int16_t>(ReadNumber(doc.GetChildAttrib("MAX")));
    item.minValue = static_cast<int16_t>(ReadNumber(doc.GetChildAttrib("MIN")));
    // Values from the file are held, not known: the instrument has not given them yet.
    item.lastValue.Hold(static_cast<int16_t>(ReadNumber(doc.GetChildAttrib("VLAST"))));
    item.value.Hold(static_cast<int16_t>(ReadNumber(doc.GetChildAttrib("VNOW"))));
    const std::string permission = doc.GetChildAttrib("PERMISSION");
    // An explicit PERMISSION, even 0, wins over the profile.
    item.permission = permission.empty() ? ProfilePermissionAt(profilePermissions, address & 0xFF, channelIndex)
                                         : ReadNumber(permission);
    item.note = ChildAttribUtf8(doc, "NOTE");
}

// Reads the device element that is the child position; false when its System is missing.
bool ReadDevice(CXmlDoc& doc, CDevice& device, const std::map<int, int>& profilePermissions)
{
    // Every path out of this function pairs each EnterElement with a LeaveElement.
    doc.EnterElement();
    ReadDeviceFields(doc, device);
    if (!doc.FindChild("System")) {
        doc.LeaveElement();
        return false;
    }
    doc.EnterElement();
    // Only channels below the device's channel count are read; a missing CHANNEL element is
    // skipped rather than treated as damage.
    for (uint32_t t = 0; t < device.m_nChannelCount; ++t) {
        if (!doc.FindChild("CHANNEL" + std::to_string(t))) {
            continue;
        }
        device.m_bChannelUsed[t] = true;
        doc.EnterElement();
        // Reads ITEM children until FindChild finds no further one.
        while (doc.FindChild("ITEM")) {
            ReadItem(doc, device.m_channels[t], t, profilePermissions);
        }
        doc.LeaveElement();
    }
    doc.LeaveElement();
    doc.LeaveElement();
    return true;
}

// The scan gave device number n the register base (n AND 0xF) << 8, which the stored
// addresses carry (the PV registers start at the base). Addresses without a base (a file
// not written from a scan) leave the number to the device's place in the file.
void RestoreDeviceNumber(CDevice& device, uint32_t place)
{
    // Example: PVAddr 0x0312 gives base 0x0300 and device number 3. PVAddr 0x0012 has no base, so
    // the third device in the file (place 2) becomes number 3.
    const uint16_t base = device.m_nPVAddr & 0x0F00;
    device.m_nAddrBase = base;
    device.m_nDeviceId = base != 0 ? base >> 8 : static_cast<int>(place + 1);
}

}  // namespace

// The declaration is parsed first so that the root element is added after it. COUNT is the size of
// the same snapshot the device loop walks, so the count and the elements agree even if the list
// changes meanwhile.
bool WriteProjectXml(const std::string& path, const CProject& project, CXmlDoc& doc)
{
    doc.SetDocText(kDeclaration);
    doc.ParseDocument();
    const auto devices = project.Devices();
    doc.AddElement("NORBEK_CENTER");
    doc.SetAttrib("COUNT", std::to_string(devices.size()));
    doc.AddElement("PROJ", {}, XML_ADD_CHILD);
    doc.EnterElement();
    AddText(doc, "AUTHOR", kAuthor);
    AddText(doc, "VERSION", kVersion);
    AddText(doc, "DATE", FormatNowTime());
    AddNumber(doc, "PORT", g_SerialPortNumber);
    AddNumber(doc, "BAUD", g_SerialBaudRate);
    AddNumber(doc, "DATABIT", g_SerialDataBits);
    AddText(doc, "VERIFYBIT", ParityName(g_SerialParity));
    // Stop-bits code 1 is written as "2" and any other code as "1"; ParseStopBitsName reverses
    // this.
    AddText(doc, "STOPBIT", g_SerialStopBits == 1 ? "2" : "1");
    doc.LeaveElement();
    for (size_t i = 0; i < devices.size(); ++i) {
        WriteDevice(doc, *devices[i], i);
    }
    return doc.SaveToFile(path);
}

bool SaveProjectFile(const std::string& path, CProject* project)
{
    if (!project) {
        return false;
    }
    const std::string target = path.empty() ? project->GetPath() : path;
    if (target.empty()) {
        return false;
    }
    CXmlDoc doc;
    if (!WriteProjectXml(target, *project, doc)) {
        return false;
    }
    // The flag is cleared only after the save has succeeded.
    project->m_bModified = false;
    return true;
}

int ReadProjectXml(CXmlDoc& doc, CProject& project)
{
    if (!doc.FindElement("NORBEK_CENTER")) {
        return kProjectOpenBadFormat;
    }
    const int count = ReadNumber(doc.GetAttrib("COUNT"));
    if (count == 0) {
        return kProjectOpenNoDevices;
    }
    if (!doc.FindChild("PROJ")) {
        return kProjectOpenBadFormat;
    }
    doc.EnterElement();
    // The header, and with it the serial globals, is applied before any device is read, so it
    // stays applied even if a device later proves damaged.
    ReadHeader(doc, project);
    doc.LeaveElement();
    // The device profile's permissions are read once and shared by every item of every device.
    const std::map<int, int> profilePermissions = ReadProfilePermissions(DeviceProfilePath());
    // Compared unsigned: a negative COUNT reads devices until one is missing.
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
        if (!doc.FindChild("DEVICE" + std::to_string(i))) {
            return kProjectOpenDamaged;
        }
        auto device = std::make_shared<CDevice>();
        if (!ReadDevice(doc, *device, profilePermissions)) {
            return kProjectOpenDamaged;
        }
        RestoreDeviceNumber(*device, i);
        // Devices are appended to those already in the project, and devices read before a damaged
        // one stay there.
        project.AddDevice(std::move(device));
    }
    doc.LeaveElement();
    return kProjectOpenOk;
}

int OpenProjectFile(CProject* project)
{
    if (!project) {
        return kProjectOpenOtherError;
    }
    if (project->m_strPath.empty()) {
        return kProjectOpenNoPath;
    }
    CXmlDoc doc;
    if (!doc.LoadFromFile(project->m_strPath) || !doc.ParseDocument()) {
        return kProjectOpenBadFormat;
    }
    const int result = ReadProjectXml(doc, *project);
    if (result == kProjectOpenOk) {
        // Renumbering sets each device's index from its place in the whole list, including devices
        // that were there before this open.
        project->RenumberDevices();
        project->m_bLoaded = true;
        project->m_table.Forget();  // the first connect reads it
    }
    return result;
}
