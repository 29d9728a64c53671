/*
 * Checks the port-choosing rules on fixed names first, then the listing of the machine's ports.
 * The machine tests go through FakeSerialPorts, which points the sysfs root at an empty temporary
 * tree and feeds ports through the TERVANA_COM_MAP variable. Both of these are restored when each
 * test's object goes out of scope.
 */
#include "dialogs/SerialPortChoice.h"

#include "SerialPortChoiceFakePorts.h"

#include <gtest/gtest.h>

namespace {

TEST(SerialPortChoice, RecognisesRealAdaptersByName)
{
    const std::pair<const char*, bool> cases[] = {
        {"USB Serial Port (COM7)", true},       {"USB-SERIAL CH340 (COM3)", true},
        {"CH340 (COM3)", true},                 {"Serial Port (COM4)", true},
        {"usb serial port", true},              {"Virtual Serial Port (COM5)", false},
        {"USB VIRTUAL serial port", false},     {"Communications Port (COM1)", false},
        {"", false},
    };
    for (const auto& [name, real] : cases) {
        // Only a bare "Virtual" or "Communications Port" name, or an empty one, is rejected. "usb
        // serial port" in lower case counts as real.
        EXPECT_EQ(IsRealSerialPort(name), real) << name;
    }
}

TEST(SerialPortChoice, ExtractsTheComNumberText)
{
    // A number is taken only from an upper-case "(COM" with digits and a closing bracket. Of
    // several bracketed groups, the first is read.
    const std::pair<const char*, const char*> cases[] = {
        {"USB-SERIAL CH340 (COM12)", "12"}, {"Serial Port (COM3) (x)", "3"}, {"Port (COM)", ""},
        {"Port (com3)", ""},                {"Port (COM3", ""},               {"COM3)", ""},
    };
    for (const auto& [name, number] : cases) {
        EXPECT_EQ(ExtractComNumber(name), number) << name;
    }
}

// Sets only the friendly name; every other field keeps its default.
SSerInfo Port(const char* friendlyName)
{
    SSerInfo info;
    info.friendlyName = friendlyName;
    return info;
}

TEST(SerialPortChoice, FirstRealAdapterGivesThePortChosenAtStart)
{
    EXPECT_EQ(FindFirstRealComPort({}), -1);
    EXPECT_EQ(FindFirstRealComPort({Port("Communications Port (COM1)"), Port("")}), -1);
    EXPECT_EQ(FindFirstRealComPort({Port("Communications Port (COM1)"), Port("USB Serial Port (COM7)"),
                                    Port("USB-SERIAL CH340 (COM3)")}),
              7);
    // A real adapter without a COM number in its name reads as 0.
    EXPECT_EQ(FindFirstRealComPort({Port("USB Serial Port"), Port("USB Serial Port (COM7)")}), 0);
}

TEST(SerialPortChoice, PortEntryPrefersTheCurrentNumberThenARealAdapter)
{
    // The COM number must match whole; of two entries with it, the later one wins.
    EXPECT_EQ(ChoosePortEntry({"USB Serial Port (COM1)", "USB Serial Port (COM10)"}, 1), 0);
    // Of "COM10" and "COM1", only entry 0 matches 10 as a whole.
    EXPECT_EQ(ChoosePortEntry({"USB Serial Port (COM10)", "USB Serial Port (COM1)"}, 10), 0);
    // The later match wins even though it is not a real adapter.
    EXPECT_EQ(ChoosePortEntry({"USB Serial Port (COM3)", "Communications Port (COM3)"}, 3), 1);
    // No entry has COM4, so the first real adapter (index 1) is chosen. A current number of -1 in
    // the next case does the same.
    EXPECT_EQ(ChoosePortEntry({"Communications Port (COM1)", "USB Serial Port (COM7)"}, 4), 1);
    EXPECT_EQ(ChoosePortEntry({"Communications Port (COM1)", "USB Serial Port (COM7)"}, -1), 1);
    // With no match and no real adapter, the first entry is taken. An empty list gives -1.
    EXPECT_EQ(ChoosePortEntry({"Communications Port (COM1)", "Communications Port (COM2)"}, 5), 0);
    EXPECT_EQ(ChoosePortEntry({}, 1), -1);
}

TEST(SerialPortChoice, MachineWithoutPortsLeavesTheChoiceOpen)
{
    FakeSerialPorts ports;
    EXPECT_TRUE(ListMachineSerialPorts().empty());
    EXPECT_EQ(FindFirstRealComPort(), -1);
}

TEST(SerialPortChoice, MappedPortIsChosen)
{
    FakeSerialPorts ports;
    ports.Add(9);
    ports.Add(4);
    // COM6 is mapped but has no node file, so only COM9 and COM4 are listed.
    ports.Add(6, false);
    const auto listed = ListMachineSerialPorts();
    ASSERT_EQ(listed.size(), 2u);
    // COM4 comes first although COM9 was added before it.
    EXPECT_EQ(listed[0].friendlyName, "Serial Port (COM4)");
    EXPECT_EQ(FindFirstRealComPort(), 4);
}

TEST(SerialPortChoice, UnreadableSysfsStillListsMappedPorts)
{
    FakeSerialPorts ports;
    // The sysfs root now names a folder that does not exist, yet mapped ports are still read.
    ports.BreakSysfs();
    ports.Add(5);
    EXPECT_EQ(FindFirstRealComPort(), 5);
}

}  // namespace
