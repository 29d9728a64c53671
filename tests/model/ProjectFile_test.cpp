/*
 * Tests saving and opening project files. Save is checked against a golden fixture byte for byte,
 * and a round trip must restore devices, serial settings and parameter tables. Device numbers are
 * worked out again from stored register bases. Broken, out-of-range, out-of-order, UTF-8 and
 * scrambled inputs are checked against their result codes. Failed saves must keep the old file and
 * the modified flag. Serial settings live in globals: SetSerialSettings fills them before a save,
 * and opening a file overwrites them from the file.
 */
#include "ProjectFileFixtures.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/SerialSettings.h"
#include "model/XmlDoc.h"
#include "platform/AtomicFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

void SetSerialSettings(int port, int baud, int dataBits, int parity, int stopBits)
{
    g_SerialPortNumber = port;
    g_SerialBaudRate = baud;
    g_SerialDataBits = dataBits;
    g_SerialParity = parity;
    g_SerialStopBits = stopBits;
}

// EXPECT rather than ASSERT, so an unreadable file gives an empty string and a recorded failure.
std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return bytes;
}

// OpenProjectFile takes its path from the project, so the path is set first.
int OpenFile(CProject& project, const std::string& path)
{
    project.m_strPath = path;
    return OpenProjectFile(&project);
}

// Compares every persisted field. The two value fields are compared through load().
void ExpectSameItem(const ParamItem& a, const ParamItem& b)
{
    EXPECT_EQ(a.used, b.used);
    EXPECT_EQ(a.addr, b.addr);
    EXPECT_EQ(a.nameCh, b.nameCh);
    EXPECT_EQ(a.nameEn, b.nameEn);
    EXPECT_EQ(a.defaultValue, b.defaultValue);
    EXPECT_EQ(a.maxValue, b.maxValue);
    EXPECT_EQ(a.minValue, b.minValue);
    EXPECT_EQ(a.lastValue.load(), b.lastValue.load());
    EXPECT_EQ(a.value.load(), b.value.load());
    EXPECT_EQ(a.permission, b.permission);
    EXPECT_EQ(a.note, b.note);
}

}  // namespace

TEST(ProjectFile, WritesTheGoldenFileByteForByte)
{
    TempDir dir;
    CProject project;
    project.AddDevice(MakeSmallDevice());
    // Set beforehand so the check below shows that a successful save clears it.
    project.m_bModified = true;
    SetSerialSettings(3, 38400, 8, 2, 0);
    ASSERT_TRUE(SaveProjectFile(dir.File("small.tvn"), &project));
    EXPECT_FALSE(project.m_bModified);
    const std::string written = ReadBytes(dir.File("small.tvn"));
    // The show name is written in the encoding the golden file uses, not as the UTF-8 text it was
    // set with.
    EXPECT_NE(written.find("<SHOW_NAME>\xC9\xE8\xB1\xB8" "1</SHOW_NAME>"), std::string::npos);
    // The DATE element holds the time of writing, so it is pinned before comparing.
    EXPECT_EQ(WithFixedDate(written), ReadBytes(ProjectFixture("small.tvn")));
}

TEST(ProjectFile, RoundTripKeepsDevicesAndParameterTables)
{
    TempDir dir;
    CProject saved;
    auto first = MakeSmallDevice();
    first->m_nDeviceId = 1;
    first->m_nAddrBase = 0x100;
    auto second = MakeSmallDevice();
    second->SetShowName("炉 \"B\" <2>");
    second->SetChannelCount(4);
    second->m_bChannelUsed[1] = false;
    second->m_bChannelUsed[3] = true;
    second->SetDeviceStation(9);
    // Copies the SV item to channel 3 at table place 0x23, then gives it a matching address.
    second->m_channels[3].m_wordItems[0x23] = second->m_channels[0].m_wordItems[8];
    second->m_channels[3].m_wordItems[0x23].addr = 0x123;
    saved.AddDevice(first);
    saved.AddDevice(second);
    // Port -1, parity 1 and stop-bits index 1 are expected to come back as -1, "Odd" and "2".
    SetSerialSettings(-1, 9600, 7, 1, 1);
    ASSERT_TRUE(SaveProjectFile(dir.File("p.tvn"), &saved));

    // The globals are changed before opening, so the checks below show that open sets them back
    // from the file.
    SetSerialSettings(5, 38400, 8, 0, 0);
    CProject loaded;
    ASSERT_EQ(OpenFile(loaded, dir.File("p.tvn")), kProjectOpenOk);
    EXPECT_TRUE(loaded.m_bLoaded);
    EXPECT_EQ(loaded.m_strAuthor, "NORBEK");
    EXPECT_EQ(loaded.m_nVersion, 20230501);
    EXPECT_EQ(loaded.m_nPort, -1);
    EXPECT_EQ(loaded.m_strBaud, "9600");
    EXPECT_EQ(loaded.m_strDataBits, "7");
    EXPECT_EQ(loaded.m_strParity, "Odd");
    EXPECT_EQ(loaded.m_strStopBits, "2");
    EXPECT_EQ(g_SerialPortNumber, -1);
    EXPECT_EQ(g_SerialBaudRate, 9600);
    EXPECT_EQ(g_SerialDataBits, 7);
    EXPECT_EQ(g_SerialParity, 1);
    EXPECT_EQ(g_SerialStopBits, 1);
    ASSERT_EQ(loaded.DeviceCount(), 2u);
    const auto devices = saved.Devices();
    for (size_t i = 0; i < 2; ++i) {
        const CDevice& a = *devices[i];
        const CDevice& b = *loaded.GetDevice(i);
        EXPECT_EQ(b.m_nIndex, static_cast<int>(i));
        EXPECT_EQ(b.GetShowName(), a.GetShowName());
        EXPECT_EQ(b.GetDeviceName(), a.GetDeviceName());
        // The model code comes back equal to the device name.
        EXPECT_EQ(b.m_strModelCode, a.GetDeviceName());
        EXPECT_EQ(b.m_nChannelCount, a.m_nChannelCount);
        EXPECT_EQ(b.m_nStation, a.m_nStation);
        EXPECT_EQ(b.m_nStationAddr, a.m_nStationAddr);
        EXPECT_EQ(b.m_nPVAddr, a.m_nPVAddr);
        EXPECT_EQ(b.m_nSVAddr, a.m_nSVAddr);
        EXPECT_EQ(b.m_nDptAddr, a.m_nDptAddr);
        EXPECT_EQ(b.m_nStatusAddr, a.m_nStatusAddr);
        for (uint32_t k = 0; k < kMaxChannels; ++k) {
            // Channel reads its count as used, as the file's Channel element says.
            EXPECT_EQ(b.m_bChannelUsed[k], k < a.m_nChannelCount) << i << k;
            // Channels within the count take the device's station; the others keep 1.
            EXPECT_EQ(b.m_channels[k].m_nStation, k < a.m_nChannelCount ? a.m_nStation : 1u);
            for (int p = 0; p < kParamTableSize; ++p) {
                ExpectSameItem(b.m_channels[k].m_wordItems[p], a.m_channels[k].m_wordItems[p]);
            }
        }
    }
}

// Each device comes back under the number its scan gave it, told by the register base of its
// stored addresses: with a gap in the main unit's table, after a deletion, with 15 devices.
// Addresses without a base leave the number to the device's place.
TEST(ProjectFile, DeviceNumbersSurviveSaveAndOpen)
{
    struct Case {
        const char* name;
        std::vector<int> numbers;  // 0: addresses without a register base
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"table gap", {1, 3}, {1, 3}},
        {"first deleted", {2, 3}, {2, 3}},
        {"fifteen", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"no base", {4, 0}, {4, 2}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CProject saved;
        for (int number : c.numbers) {
            auto device = MakeSmallDevice();
            // A number's register base is number << 8: device 3 gets PV 0x300, SV 0x308, and so
            // on. Number 0 gives base 0.
            const uint16_t base = static_cast<uint16_t>(number << 8);
            device->m_nPVAddr = base;
            device->m_nSVAddr = static_cast<uint16_t>(base + 0x08);
            device->m_nDptAddr = base + 0x10;
            device->m_nStatusAddr = static_cast<uint16_t>(base + 0x18);
            saved.AddDevice(device);
        }
        ASSERT_TRUE(SaveProjectFile(dir.File("p.tvn"), &saved)) << c.name;
        CProject loaded;
        // The table is set to a known state first, so the check below shows that opening a file
        // clears it.
        loaded.m_table.Set({{}, {}, {}});
        ASSERT_EQ(OpenFile(loaded, dir.File("p.tvn")), kProjectOpenOk) << c.name;
        EXPECT_FALSE(loaded.m_table.IsKnown());
        std::vector<int> numbers;
        for (const auto& device : loaded.Devices()) {
            numbers.push_back(device->m_nDeviceId);
            EXPECT_EQ(device->m_nAddrBase, device->m_nPVAddr) << c.name;
        }
        EXPECT_EQ(numbers, c.expected) << c.name;
    }
}

TEST(ProjectFile, EmptyProjectIsWrittenAndReadsAsNoDevices)
{
    TempDir dir;
    CProject project;
    ASSERT_TRUE(SaveProjectFile(dir.File("empty.tvn"), &project));
    const std::string bytes = ReadBytes(dir.File("empty.tvn"));
    EXPECT_NE(bytes.find("<NORBEK_CENTER COUNT=\"0\">\r\n<PROJ>"), std::string::npos);
    EXPECT_EQ(bytes.find("DEVICE"), std::string::npos);
    // A file with COUNT 0 opens as "no devices" and does not mark the project loaded.
    EXPECT_EQ(OpenFile(project, dir.File("empty.tvn")), kProjectOpenNoDevices);
    EXPECT_FALSE(project.m_bLoaded);
}

TEST(ProjectFile, BrokenFilesGiveTheirResultCodes)
{
    struct Case {
        const char* file;
        int code;
        size_t devices;
    };
    const Case cases[] = {
        {"broken-not-xml.tvn", kProjectOpenBadFormat, 0},
        {"broken-truncated.tvn", kProjectOpenBadFormat, 0},
        {"broken-no-root.tvn", kProjectOpenBadFormat, 0},
        {"broken-no-proj.tvn", kProjectOpenBadFormat, 0},
        {"broken-count-zero.tvn", kProjectOpenNoDevices, 0},
        {"broken-count-missing.tvn", kProjectOpenNoDevices, 0},
        {"broken-count-text.tvn", kProjectOpenNoDevices, 0},
        {"broken-device1-missing.tvn", kProjectOpenDamaged, 1},
        {"broken-system-missing.tvn", kProjectOpenDamaged, 0},
        {"broken-negative-count.tvn", kProjectOpenDamaged, 2},
        {"no-such-file.tvn", kProjectOpenBadFormat, 0},
    };
    for (const Case& c : cases) {
        CProject project;
        EXPECT_EQ(OpenFile(project, ProjectFixture(c.file)), c.code) << c.file;
        EXPECT_EQ(project.DeviceCount(), c.devices) << c.file;
        EXPECT_FALSE(project.m_bLoaded) << c.file;
    }
    CProject first;
    OpenFile(first, ProjectFixture("broken-device1-missing.tvn"));
    // Devices read before the damage are kept; this one is the first device in the file.
    EXPECT_EQ(first.GetDevice(0)->GetShowName(), "first");

    CProject noPath;
    // A project with no path and a null project each get their own code.
    EXPECT_EQ(OpenProjectFile(&noPath), kProjectOpenNoPath);
    EXPECT_EQ(OpenProjectFile(nullptr), kProjectOpenOtherError);
}

TEST(ProjectFile, OutOfRangeNumbersNeverIndexPastATable)
{
    CProject project;
    ASSERT_EQ(OpenFile(project, ProjectFixture("out-of-range.tvn")), kProjectOpenOk);
    EXPECT_EQ(project.m_nPort, -1);
    EXPECT_EQ(project.m_strParity, "Mark");
    EXPECT_EQ(g_SerialParity, 0);
    const auto clamped = project.GetDevice(0);
    // The file's channel count is clamped to 8.
    EXPECT_EQ(clamped->m_nChannelCount, 8u);
    const ParamItem& item = clamped->m_channels[7].m_wordItems[0x07];
    // The table place is the address minus the device's base: 0x207 - 0x200 = 0x07.
    EXPECT_TRUE(item.used);  // register 0x207 sits at its table place 0x07
    EXPECT_EQ(item.addr, 0x207);
    EXPECT_EQ(item.nameEn, "base 0x200");
    int used = 0;
    for (const CDeviceChannel& channel : clamped->m_channels) {
        for (const ParamItem& p : channel.m_wordItems) {
            used += p.used ? 1 : 0;
        }
    }
    EXPECT_EQ(used, 1);
    // The second device in this fixture comes back with no channels.
    EXPECT_EQ(project.GetDevice(1)->m_nChannelCount, 0u);
}

TEST(ProjectFile, ChildrenAreReadOnlyInWritingOrder)
{
    CProject project;
    SetSerialSettings(1, 9600, 8, 0, 0);
    ASSERT_EQ(OpenFile(project, ProjectFixture("gaps-and-order.tvn")), kProjectOpenOk);
    EXPECT_EQ(project.m_strAuthor, "late");
    // Children are expected in writing order. STOPBIT lies before AUTHOR in this file, so it is
    // not read and the global keeps the 0 set above.
    EXPECT_EQ(g_SerialStopBits, 0);  // STOPBIT came before AUTHOR
    const auto device = project.GetDevice(0);
    EXPECT_EQ(device->m_nStation, 7);
    EXPECT_TRUE(device->m_channels[0].m_wordItems[1].used);
    EXPECT_TRUE(device->m_channels[1].m_wordItems[2].used);
    EXPECT_FALSE(device->m_channels[3].m_wordItems[4].used);  // CHANNEL3 lies before CHANNEL1
    EXPECT_TRUE(device->m_bChannelUsed[3]);                   // but Channel marks it used
}

TEST(ProjectFile, Utf8AndScrambledProjectsLoad)
{
    TempDir dir;
    std::string text = ReadBytes(ProjectFixture("small.tvn"));
    std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
                       text.substr(text.find("\r\n"));
    // Replaces the name's bytes with the same name written in UTF-8.
    utf8 = utf8.replace(utf8.find("\xC9\xE8\xB1\xB8"), 4, "设备");
    ASSERT_TRUE(WriteFileAtomically(dir.File("utf8.tvn"), utf8));
    std::string scrambled = text;
    for (char& c : scrambled) {
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kXmlScrambleKey);
    }
    ASSERT_TRUE(WriteFileAtomically(dir.File("scrambled.tvn"), scrambled));
    for (const char* name : {"utf8.tvn", "scrambled.tvn"}) {
        CProject project;
        ASSERT_EQ(OpenFile(project, dir.File(name)), kProjectOpenOk) << name;
        EXPECT_EQ(project.GetDevice(0)->GetShowName(), "设备1") << name;
        EXPECT_EQ(project.GetDevice(0)->m_channels[0].m_wordItems[8].nameEn, "SV \"set\" <value>") << name;
    }
}

TEST(ProjectFile, FailedSaveKeepsThePreviousFileAndTheModifiedFlag)
{
    TempDir dir;
    CProject project;
    // Neither the argument nor the project gives a path.
    EXPECT_FALSE(SaveProjectFile("", &project));  // no path anywhere
    EXPECT_FALSE(SaveProjectFile("x.tvn", nullptr));
    project.AddDevice(MakeSmallDevice());
    project.m_bModified = true;
    // The target is a folder in use: the rename over it fails after the temporary file was written.
    std::filesystem::create_directories(dir.File("busy.tvn/inside"));
    EXPECT_FALSE(SaveProjectFile(dir.File("busy.tvn"), &project));
    EXPECT_TRUE(project.m_bModified);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("busy.tvn/inside")));
    // Only busy.tvn is left in the folder, so the temporary file was removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no stray temporary

    project.m_strPath = dir.File("own.tvn");
    // An empty path argument falls back to the project's own m_strPath.
    EXPECT_TRUE(SaveProjectFile("", &project));
    EXPECT_TRUE(std::filesystem::exists(dir.File("own.tvn")));
}
