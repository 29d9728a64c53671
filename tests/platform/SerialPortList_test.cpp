/*
 * Checks that the COM map string becomes number and path pairs, and that listing still returns the
 * mapped entries while it reports an unreadable sysfs tree.
 */
#include "platform/SerialPortList.h"

#include "TempDir.h"

#include <gtest/gtest.h>


TEST(SerialPortList, ParsesTheComMap)
{
    // Only three of the seven items are kept. A non-numeric key, COM 0, an empty path and an empty
    // key are dropped, and the kept entries stay in input order.
    const auto entries = ParseComMap("3=/dev/pts/7,4=/dev/ttyUSB1,x=/dev/a,0=/dev/b,5=,=/dev/c,12=/dev/pts/12");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], std::make_pair(3, std::string("/dev/pts/7")));
    EXPECT_EQ(entries[1], std::make_pair(4, std::string("/dev/ttyUSB1")));
    EXPECT_EQ(entries[2], std::make_pair(12, std::string("/dev/pts/12")));
    EXPECT_TRUE(ParseComMap("").empty());
}

TEST(SerialPortList, UnreadableTreeIsReportedWithMappedEntriesKept)
{
    TempDir empty;
    std::vector<SerialDevice> devices;
    std::string error;
    EXPECT_FALSE(ListSerialDevices(empty.Path(), "2=/dev/null", devices, error));
    EXPECT_NE(error.find("class/tty"), std::string::npos) << error;
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].comNumber, 2);
    EXPECT_EQ(devices[0].kind, SerialDeviceKind::Mapped);
}
