/*
 * Checks how a device is built from the XML profile in the devices folder under the module folder.
 * CreateDeviceFromProfile reads the profile into a new CDevice, sets the global serial settings
 * and adds the device to the project, while ReadDeviceProfile only fills a given device. Each test
 * starts from a copy of the shipped QM-6 profile, with serial globals set to known values so a
 * test can tell whether the port settings were read. UseProfile swaps in a small body when a test
 * needs one.
 */
#include "model/DeviceProfile.h"
#include "model/ProjectFile.h"
#include "model/Device.h"
#include "model/Project.h"
#include "model/SerialSettings.h"
#include "model/XmlDoc.h"
#include "platform/AtomicFile.h"
#include "platform/ModuleDir.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>

namespace {

// Runs with a copy of the shipped profile beside a pretend executable.
class DeviceProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir.File("devices"));
        std::filesystem::copy_file(std::string(TERVANA_SOURCE_DIR) + "/resources/devices/QM-6.xml",
                                   m_dir.File("devices/QM-6.xml"));
        SetModuleDirOverride(m_dir.Path());
        // These differ from the shipped profile's 38400 baud and parity 0, so a change shows that
        // its port settings were applied.
        g_SerialBaudRate = 9600;
        g_SerialParity = 2;
    }
    void TearDown() override { SetModuleDirOverride(""); }

    // A small profile (UTF-8, so it is converted on load) in place of the shipped one.
    void UseProfile(const std::string& body)
    {
        ASSERT_TRUE(WriteFileAtomically(m_dir.File("devices/QM-6.xml"),
                                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + body));
    }

    TempDir m_dir;
    CProject m_project;
};

}  // namespace

TEST_F(DeviceProfileTest, BuildsADeviceFromTheShippedProfile)
{
    // Device 2 takes register base 0x200, and the register fields add the profile's offsets to it:
    // PV 0x200, SV 0x208, m_nDptAddr 0x210 and status 0x218. The model number 0x1A6 becomes the
    // code "1A6".
    const auto device = CreateDeviceFromProfile(2, m_project, 0x1A6, 8);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->m_nDeviceId, 2);
    EXPECT_EQ(device->m_nAddrBase, 0x200);
    EXPECT_EQ(device->m_nChannelCount, 8u);
    EXPECT_EQ(device->m_nPVAddr, 0x200);
    EXPECT_EQ(device->m_nSVAddr, 0x208);
    EXPECT_EQ(device->m_nDptAddr, 0x210);
    EXPECT_EQ(device->m_nStatusAddr, 0x218);
    // The station address stays relative (0x88) on the device, while its parameter item gets the
    // based register 0x288.
    EXPECT_EQ(device->m_nStationAddr, 0x88);
    EXPECT_EQ(device->m_nStation, 1);
    EXPECT_EQ(device->m_strModelCode, "1A6");
    EXPECT_EQ(device->GetDeviceName(), "1A6");
    EXPECT_EQ(device->GetShowName(), "设备2");
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(device->m_bChannelUsed[k]);
        const CDeviceChannel& channel = device->m_channels[k];
        // Channel k's copy of an item sits at table place ADDR + k with register base + ADDR + k.
        // The alarm item 0x20 is therefore at place 0x20 for channel 0 and at 0x27 for channel 7.
        const ParamItem& alarm = channel.m_wordItems[0x20 + k];
        EXPECT_TRUE(alarm.used);
        EXPECT_EQ(alarm.addr, 0x220 + k);
        EXPECT_EQ(alarm.nameCh, "第一报警值");
        EXPECT_EQ(alarm.nameEn, "Alarm 1 value");
        EXPECT_EQ(alarm.minValue, -1999);
        const ParamItem& station = channel.m_wordItems[0x88];
        EXPECT_TRUE(station.used);
        EXPECT_EQ(station.addr, 0x288);  // shared by all channels
        EXPECT_EQ(station.nameCh, "通讯地址");
    }
    EXPECT_EQ(device->m_channels[0].m_wordItems[0].permission, 0);  // PV is read-only
    // Channel 1's alarm is at place 0x21, so its place 0x20 stays unused.
    EXPECT_FALSE(device->m_channels[1].m_wordItems[0x20].used);
    EXPECT_EQ(g_SerialBaudRate, 38400);
    EXPECT_EQ(g_SerialParity, 0);
    EXPECT_EQ(m_project.DeviceCount(), 1u);
    EXPECT_TRUE(m_project.m_bLoaded);
    EXPECT_TRUE(m_project.m_bModified);
}

TEST_F(DeviceProfileTest, RegisterBaseWrapsEverySixteenDevices)
{
    // The register base wraps every sixteen devices: device 16 gets 0 and device 17 gets 0x100,
    // while the show name keeps the full number.
    EXPECT_EQ(CreateDeviceFromProfile(16, m_project, 1, 2)->m_nAddrBase, 0);
    EXPECT_EQ(CreateDeviceFromProfile(17, m_project, 1, 2)->m_nAddrBase, 0x100);
    EXPECT_EQ(CreateDeviceFromProfile(17, m_project, 1, 2)->GetShowName(), "设备17");
}

TEST_F(DeviceProfileTest, RefusedDevicesAddNothing)
{
    EXPECT_FALSE(CreateDeviceFromProfile(1, m_project, 1, 0));
    EXPECT_FALSE(CreateDeviceFromProfile(1, m_project, 1, 1));
    EXPECT_EQ(g_SerialBaudRate, 9600);  // the profile was never read
    std::filesystem::remove(m_dir.File("devices/QM-6.xml"));
    EXPECT_FALSE(CreateDeviceFromProfile(1, m_project, 1, 4));
    // None of the three refusals, the two too-small channel counts or the missing file, added a
    // device or marked the project loaded.
    EXPECT_EQ(m_project.DeviceCount(), 0u);
    EXPECT_FALSE(m_project.m_bLoaded);
}

TEST_F(DeviceProfileTest, ChannelCountIsClampedToTheChannelRecords)
{
    const auto device = CreateDeviceFromProfile(1, m_project, 1, 12);
    ASSERT_TRUE(device);
    // Twelve channels are asked for and eight are built.
    EXPECT_EQ(device->m_nChannelCount, 8u);
}

TEST_F(DeviceProfileTest, BrokenProfilesAreRefused)
{
    const char* broken[] = {
        "<Device><PORTSETTING/><System>",                 // not well-formed
        "<Other><PORTSETTING/><System/></Other>",          // no Device root
        "<Device><System/></Device>",                       // no PORTSETTING
        "<Device><PORTSETTING/><Channel/></Device>",       // no System for its channels
    };
    for (const char* body : broken) {
        UseProfile(body);
        EXPECT_FALSE(CreateDeviceFromProfile(1, m_project, 1, 2)) << body;
    }
    // None of the four broken bodies left a device behind.
    EXPECT_EQ(m_project.DeviceCount(), 0u);
}

TEST_F(DeviceProfileTest, FieldsAreReadInOrderAndOutOfRangeItemsSkipped)
{
    // Fields are taken in document order: a StationAddr that comes before PORTSETTING is not
    // applied, and PVAddr 0x10 is offset by the base 0x300 to 0x310.
    UseProfile(
        "<Device><StationAddr>77</StationAddr>"
        "<PORTSETTING><BAUDRATE>19200</BAUDRATE><STOPBIT>1</STOPBIT></PORTSETTING>"
        "<Name>x</Name><Type>y</Type><PVAddr>0x10</PVAddr>"
        "<System><ITEM ADDR='1A' NAME_CH='甲' DEFAULT='-5' MAX='-5' MIN='-5' PERMISSION='1'/>"
        "<ITEM ADDR='FF' NAME_EN='last'/><ITEM ADDR='1A' NOTE='later wins'/></System></Device>");
    CDevice device;
    device.m_nAddrBase = 0x300;
    device.SetChannelCount(3);
    ASSERT_TRUE(ReadDeviceProfile(DeviceProfilePath(), device));
    EXPECT_EQ(g_SerialBaudRate, 19200);
    EXPECT_EQ(g_SerialStopBits, 1);
    EXPECT_EQ(device.m_nStationAddr, 0);  // it came before PORTSETTING
    EXPECT_EQ(device.m_nPVAddr, 0x310);
    EXPECT_FALSE(device.m_bChannelUsed[0]);  // no Channel element
    for (int k = 0; k < 3; ++k) {
        // Each of the three channels gets its copy of the 0x1A item at place 0x1A + k. The second
        // ITEM with ADDR 1A replaces the whole record, so the name and default go back to empty
        // and 0.
        const ParamItem& item = device.m_channels[k].m_wordItems[0x1A + k];
        EXPECT_TRUE(item.used);
        EXPECT_EQ(item.addr, 0x31A + k);
        EXPECT_EQ(item.nameCh, "");  // the later ITEM wins
        EXPECT_EQ(item.note, "later wins");
        EXPECT_EQ(item.defaultValue, 0);
    }
    // The 0xFF item fits only for channel 0, because the table ends at place 0xFF.
    EXPECT_TRUE(device.m_channels[0].m_wordItems[0xFF].used);
    EXPECT_FALSE(device.m_channels[1].m_wordItems[0xFF].used);  // 0xFF + 1 has no record
}

TEST_F(DeviceProfileTest, ParameterNumbersNear2To32DoNotWrapIntoTheTable)
{
    // Each address, once a channel index is added, would land on a small place if cut to 32 bits:
    // FFFFFFFF plus 1 gives 0, and 100000000 cut to 32 bits is 0. The test checks that no such
    // item lands anywhere and that the real item at place 1 + k stays.
    for (const char* addr : {"-1", "-2", "FFFFFFFF", "FFFFFFFFFFFFFFFF", "100000000"}) {
        UseProfile(std::string("<Device><PORTSETTING/><System><ITEM ADDR='1' NAME_EN='real'/>"
                               "<ITEM ADDR='") + addr + "' NAME_EN='beyond'/></System></Device>");
        CDevice device;
        device.SetChannelCount(8);
        ASSERT_TRUE(ReadDeviceProfile(DeviceProfilePath(), device)) << addr;
        for (int k = 0; k < 8; ++k) {
            for (const ParamItem& item : device.m_channels[k].m_wordItems) {
                EXPECT_NE(item.nameEn, "beyond") << addr << " channel " << k;
            }
            EXPECT_EQ(device.m_channels[k].m_wordItems[1 + k].nameEn, "real") << addr;
        }
    }
}

TEST_F(DeviceProfileTest, TheProjectFlagsMayBeReadWhileAScanBuildsDevices)
{
    // The scan runs on the serial worker while the UI reads the flags for its enable rules.
    std::atomic<bool> scanned{false};
    std::thread scan([&] {
        for (uint32_t number = 1; number <= 4; ++number) {
            CreateDeviceFromProfile(number, m_project, 1, 8);
        }
        scanned = true;
    });
    // A scan marks the project loaded before modified, so the UI never sees it the other way.
    bool modifiedButNotLoaded = false;
    while (!scanned) {
        // Reading modified before loaded matters. If loaded were read first, an old false for
        // loaded paired with a new true for modified would look like the wrong order even when the
        // scan keeps the right one.
        const bool modified = m_project.m_bModified;
        modifiedButNotLoaded = modifiedButNotLoaded || (modified && !m_project.m_bLoaded);
    }
    scan.join();
    EXPECT_FALSE(modifiedButNotLoaded);
    EXPECT_TRUE(m_project.m_bLoaded);
    EXPECT_EQ(m_project.DeviceCount(), 4u);
}

TEST_F(DeviceProfileTest, NegativeLimitsAndScrambledProfile)
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"gb2312\"?><Device><PORTSETTING/><Channel/>"
        "<System><ITEM ADDR='20' NAME_CH='\xB7\xA7' DEFAULT='-5' MAX='-5' MIN='-7'/></System></Device>";
    // Every byte of the whole file, the declaration included, is XORed with kXmlScrambleKey, so
    // the loader has to undo that before parsing and then convert the GB2312 name.
    for (char& c : text) {
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kXmlScrambleKey);
    }
    ASSERT_TRUE(WriteFileAtomically(m_dir.File("devices/QM-6.xml"), text));
    const auto device = CreateDeviceFromProfile(3, m_project, 0xAB, 2);
    ASSERT_TRUE(device);
    // ADDR 20 for channel 1 lands at place 0x21, and the negative DEFAULT, MAX and MIN are kept as
    // signed values.
    const ParamItem& item = device->m_channels[1].m_wordItems[0x21];
    EXPECT_EQ(item.nameCh, "阀");
    EXPECT_EQ(item.defaultValue, -5);
    EXPECT_EQ(item.maxValue, -5);
    EXPECT_EQ(item.minValue, -7);
    EXPECT_TRUE(device->m_bChannelUsed[1]);
}

// A project file written without PERMISSION (an older one) takes each parameter's permission
// from the profile by its address, channel by channel; an address the profile lacks gets 0.
TEST_F(DeviceProfileTest, ProjectWithoutPermissionsTakesTheProfiles)
{
    const auto device = CreateDeviceFromProfile(2, m_project, 0x608, 8);
    ASSERT_TRUE(device);
    // An item the profile has no record for, given permission 1, so the test can see that this
    // value is not kept once the attribute is gone.
    ParamItem& unknown = device->m_channels[1].m_wordItems[0x07];
    unknown.used = true;
    unknown.addr = 0x207;
    unknown.permission = 1;
    const std::string path = m_dir.File("old.tvn");
    ASSERT_TRUE(SaveProjectFile(path, &m_project));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    // Strips every PERMISSION attribute along with its leading space and quoted digits. The assert
    // makes sure none is left, so the reopen really takes the path for files without permissions.
    bytes = std::regex_replace(bytes, std::regex(" PERMISSION=\"[0-9]+\""), "");
    ASSERT_EQ(bytes.find("PERMISSION"), std::string::npos);
    ASSERT_TRUE(WriteFileAtomically(path, bytes));

    CProject opened;
    opened.m_strPath = path;
    ASSERT_EQ(OpenProjectFile(&opened), kProjectOpenOk);
    const auto reopened = opened.GetDevice(0);
    for (uint32_t k = 0; k < 8; ++k) {
        for (size_t place = 0; place < kParamTableSize; ++place) {
            const ParamItem& item = reopened->m_channels[k].m_wordItems[place];
            // Every used item except the added one must get back the profile's permission for its
            // place.
            if (item.used && !(k == 1 && place == 0x07)) {
                EXPECT_EQ(item.permission, device->m_channels[k].m_wordItems[place].permission) << k << " " << place;
            }
        }
    }
    // Channel 1's items sit at their offset plus 1: SV 0x08 becomes 0x09, 0x10 becomes 0x11, and
    // PV 0x00 becomes 0x01.
    EXPECT_EQ(reopened->m_channels[1].WordItem(0x09)->permission, 1);  // 设定值 of channel 2
    EXPECT_EQ(reopened->m_channels[1].WordItem(0x11)->permission, 2);  // its 小数点
    EXPECT_EQ(reopened->m_channels[1].WordItem(0x01)->permission, 0);  // its 测量值
    EXPECT_EQ(reopened->m_channels[1].m_wordItems[0x07].permission, 0);
}
