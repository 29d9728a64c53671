/*
 * Builds shared inputs for the project file tests: the path of a fixture under the source tree, a
 * small device with two filled parameters on channel 0, and a way to pin the date element so that
 * freshly written files can be compared byte for byte with golden fixtures.
 */
#include "ProjectFileFixtures.h"

#include "model/Device.h"

#include <regex>

std::string ProjectFixture(const std::string& name)
{
    return std::string(TERVANA_SOURCE_DIR) + "/tests/model/fixtures/project/" + name;
}

std::shared_ptr<CDevice> MakeSmallDevice()
{
    auto device = std::make_shared<CDevice>();
    device->SetShowName("设备1");
    device->SetDeviceName("1A6");
    device->m_strModelCode = "1A6";
    device->SetChannelCount(2);
    device->m_bChannelUsed[0] = true;
    device->m_bChannelUsed[1] = true;
    device->SetDeviceStation(1);
    device->m_nStationAddr = 0x88;
    device->m_nPVAddr = 0x100;
    device->m_nSVAddr = 0x108;
    device->m_nDptAddr = 0x110;
    device->m_nStatusAddr = 0x118;
    // The SV item sits at table place 8, and its address 0x108 is the PV base 0x100 plus 8. The
    // station item at place 0x88 works the same way, with address 0x188.
    ParamItem& sv = device->m_channels[0].m_wordItems[8];
    sv.used = true;
    sv.addr = 0x108;
    sv.nameCh = "设定值";
    // The quote, < and the note's ' and & characters all need escaping when written as XML.
    sv.nameEn = "SV \"set\" <value>";
    sv.defaultValue = -100;
    sv.maxValue = 9999;
    sv.minValue = -1999;
    sv.lastValue = 250;
    sv.value = 300;
    sv.permission = 1;
    sv.note = "a'b&c";
    ParamItem& station = device->m_channels[0].m_wordItems[0x88];
    station.used = true;
    station.addr = 0x188;
    station.nameCh = "通讯地址";
    station.nameEn = "Station address";
    station.defaultValue = 1;
    station.maxValue = 247;
    station.minValue = 1;
    station.permission = 2;
    return device;
}

std::string WithFixedDate(std::string fileText)
{
    // [^<]* stops at the closing tag, so each DATE element's content is replaced and nothing
    // beyond it.
    static const std::regex date("<DATE>[^<]*</DATE>");
    return std::regex_replace(fileText, date, "<DATE>2024-03-05 08:07:09</DATE>");
}
