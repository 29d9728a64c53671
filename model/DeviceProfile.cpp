/*
 * Reads the device profile XML. Port settings go into the process-wide serial globals, device
 * fields and addresses go into the device, and the single parameter list is expanded into every
 * channel's word table. ReadDeviceProfile runs these steps in order: PORTSETTING, then the Device
 * children, then one pass over System per channel. The permission functions use the same
 * channel-offset rule in reverse, working from the table place back to the profile number.
 * CreateDeviceFromProfile sets the register base and channel count before reading, then overrides
 * the names from the profile and appends the device to the project.
 */
#include "model/DeviceProfile.h"

#include "model/Device.h"
#include "model/Project.h"
#include "model/SerialSettings.h"
#include "model/XmlDoc.h"
#include "model/XmlFields.h"
#include "platform/Cp936.h"
#include "platform/ModuleDir.h"
#include "platform/PathJoin.h"
#include "platform/Win32Number.h"

#include <cstdio>

namespace {

int ReadDecimal(const std::string& text)
{
    return AtoI32(text.c_str());
}

uint32_t ReadHex(const std::string& text)
{
    return StrToULong32(text.c_str(), nullptr, 16);
}

void ReadPortSettings(CXmlDoc& doc)
{
    std::string text;
    // Each global is overwritten only when its element exists, so a missing element keeps the
    // earlier value.
    if (FindChildText(doc, "BAUDRATE", text)) {
        g_SerialBaudRate = ReadDecimal(text);
    }
    if (FindChildText(doc, "DATABIT", text)) {
        g_SerialDataBits = ReadDecimal(text);
    }
    if (FindChildText(doc, "PARITYBIT", text)) {
        g_SerialParity = ReadDecimal(text);
    }
    if (FindChildText(doc, "STOPBIT", text)) {
        g_SerialStopBits = ReadDecimal(text);
    }
    if (FindChildText(doc, "FLOWCONTROL", text)) {
        g_SerialFlowControl = ReadDecimal(text);
    }
}

void ReadDeviceFields(CXmlDoc& doc, CDevice& device)
{
    // Register addresses in the profile are hex offsets from the device's base. For device 2 (base
    // 0x200), PVAddr "10" becomes 0x210. StationAddr is not offset.
    const uint32_t base = device.m_nAddrBase;
    std::string text;
    if (FindChildText(doc, "Name", text)) {
        device.SetShowName(Cp936ToUtf8(text));
    }
    if (FindChildText(doc, "Type", text)) {
        device.m_strModelCode = Cp936ToUtf8(text);
        device.SetDeviceName(device.m_strModelCode);
    }
    // A Channel child marks every channel as used, whatever it contains.
    if (doc.FindChild("Channel")) {
        for (uint32_t k = 0; k < device.m_nChannelCount; ++k) {
            device.m_bChannelUsed[k] = true;
        }
    }
    if (FindChildText(doc, "Station", text)) {
        device.SetDeviceStation(static_cast<uint8_t>(ReadDecimal(text)));
    }
    if (FindChildText(doc, "StationAddr", text)) {
        device.m_nStationAddr = static_cast<uint16_t>(ReadHex(text));
    }
    if (FindChildText(doc, "PVAddr", text)) {
        // The sum is cut to 16 bits.
        device.m_nPVAddr = static_cast<uint16_t>(ReadHex(text) + base);
    }
    if (FindChildText(doc, "SVAddr", text)) {
        device.m_nSVAddr = static_cast<uint16_t>(ReadHex(text) + base);
    }
    if (FindChildText(doc, "DPTAddr", text)) {
        device.m_nDptAddr = static_cast<int>(ReadHex(text) + base);
    }
    if (FindChildText(doc, "StatusAddr", text)) {
        device.m_nStatusAddr = static_cast<uint16_t>(ReadHex(text) + base);
    }
}

// The profile's one parameter list describes channel 0; channel k finds each parameter k
// places further on, except the shared parameter. A parameter beyond the table is skipped.
bool ReadChannelParameters(CXmlDoc& doc, CDevice& device, uint32_t channel)
{
    // Each channel's pass starts again from the document root, so every channel reads the same
    // System list.
    doc.ResetPosition();
    if (!doc.FindElement("Device") || !doc.FindChild("System") || !doc.EnterElement()) {
        return false;
    }
    while (doc.FindChild("ITEM")) {
        const uint32_t number = ReadHex(doc.GetChildAttrib("ADDR"));
        // Checked before the channel is added, so a number near 2^32 cannot wrap into the table.
        if (number >= static_cast<uint32_t>(kParamTableSize)) {
            continue;
        }
        // On channel 3, ADDR 0x10 goes to offset 0x13, ADDR 0x88 stays at 0x88, and ADDR 0xFE
        // gives 0x101. That offset is past the table, so WordItem(-1) returns null and the item is
        // skipped.
        const uint32_t offset = number == static_cast<uint32_t>(kSharedParamOffset) ? number : number + channel;
        ParamItem* item = device.m_channels[channel].WordItem(offset < kParamTableSize ? static_cast<int>(offset) : -1);
        if (!item) {
            continue;
        }
        item->used = true;
        // The bus address is the base plus the channel's offset: base 0x100 with offset 0x13 gives
        // 0x113.
        item->addr = static_cast<uint16_t>(device.m_nAddrBase + offset);
        item->nameCh = ChildAttribUtf8(doc, "NAME_CH");
        item->nameEn = ChildAttribUtf8(doc, "NAME_EN");
        // DEFAULT, MAX and MIN are parsed as decimal and cut to 16 bits.
        item->defaultValue = static_cast<int16_t>(ReadDecimal(doc.GetChildAttrib("DEFAULT")));
        item->maxValue = static_cast<int16_t>(ReadDecimal(doc.GetChildAttrib("MAX")));
        item->minValue = static_cast<int16_t>(ReadDecimal(doc.GetChildAttrib("MIN")));
        item->permission = ReadDecimal(doc.GetChildAttrib("PERMISSION"));
        item->note = ChildAttribUtf8(doc, "NOTE");
    }
    doc.LeaveElement();
    return true;
}

}  // namespace

std::string DeviceProfilePath()
{
    return JoinPath(JoinPath(GetModuleDir(), "devices"), "QM-6.xml");
}

bool ReadDeviceProfile(const std::string& path, CDevice& device)
{
    CXmlDoc doc;
    if (!doc.LoadFromFile(path) || !doc.ParseDocument()) {
        return false;
    }
    if (!doc.FindElement("Device") || !doc.FindChild("PORTSETTING")) {
        return false;
    }
    // PORTSETTING is entered so the setting lookups see its children. Leaving returns to the
    // Device level before the device fields are read.
    doc.EnterElement();
    ReadPortSettings(doc);
    doc.LeaveElement();
    ReadDeviceFields(doc, device);
    // With zero channels, System is never looked for. A failure on any channel makes the whole
    // read fail, even though earlier channels have already been filled.
    for (uint32_t channel = 0; channel < device.m_nChannelCount; ++channel) {
        if (!ReadChannelParameters(doc, device, channel)) {
            return false;
        }
    }
    return true;
}

std::map<int, int> ReadProfilePermissions(const std::string& path)
{
    std::map<int, int> permissions;
    CXmlDoc doc;
    if (!doc.LoadFromFile(path) || !doc.ParseDocument() || !doc.FindElement("Device") || !doc.FindChild("System") ||
        !doc.EnterElement()) {
        return permissions;
    }
    while (doc.FindChild("ITEM")) {
        const uint32_t number = ReadHex(doc.GetChildAttrib("ADDR"));
        // The bound is the same as in ReadChannelParameters. With a duplicate ADDR, the later
        // item's permission wins.
        if (number < static_cast<uint32_t>(kParamTableSize)) {
            permissions[static_cast<int>(number)] = ReadDecimal(doc.GetChildAttrib("PERMISSION"));
        }
    }
    doc.LeaveElement();
    return permissions;
}

int ProfilePermissionAt(const std::map<int, int>& permissions, int offset, uint32_t channel)
{
    // This reverses the channel offset: offset 0x13 on channel 3 looks up 0x10. An offset below
    // the channel number gives a negative key, which is never found, so the result is 0.
    const int number = offset == kSharedParamOffset ? offset : offset - static_cast<int>(channel);
    const auto found = permissions.find(number);
    return found == permissions.end() ? 0 : found->second;
}

std::shared_ptr<CDevice> CreateDeviceFromProfile(uint32_t deviceNumber, CProject& project, uint16_t modelCode,
                                                 uint16_t channelCount)
{
    auto device = std::make_shared<CDevice>();
    // Device 2 gets base 0x200, and only the low four bits of the number count.
    device->m_nAddrBase = CMainUnitTable::RegisterBaseOf(static_cast<int>(deviceNumber));
    device->m_nDeviceId = static_cast<int>(deviceNumber & 0xFFFF);
    device->SetChannelCount(channelCount);
    // Decimal places are zeroed before the profile is read.
    for (auto& decimals : device->m_decimals) {
        decimals = 0;
    }
    // The channel count is checked first, so a device with one channel never opens the file. On
    // failure the device is discarded and the project is untouched, but serial globals that were
    // already read keep their new values.
    if (channelCount < 2 || !ReadDeviceProfile(DeviceProfilePath(), *device)) {
        return nullptr;
    }
    char modelText[16];
    // The model code is written as uppercase hex with no leading zeros, so 0x6A becomes "6A". It
    // replaces the Type that the profile set.
    std::snprintf(modelText, sizeof modelText, "%X", static_cast<unsigned>(modelCode));
    device->m_strModelCode = modelText;
    device->SetDeviceName(modelText);
    // The display name is a fixed prefix followed by the decimal device ID, replacing the
    // profile's Name.
    device->SetShowName("设备" + std::to_string(device->m_nDeviceId));
    project.AddDevice(device);
    project.m_bLoaded = true;
    project.m_bModified = true;
    return device;
}
