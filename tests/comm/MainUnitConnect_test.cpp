// The main unit's table at every connect: read whole, held against the project, and read
// again when a bulk reply does not come as its size foretold.
#include "comm/DeviceOps.h"

#include "CommTestProject.h"
#include "SimBus.h"
#include "comm/SerialCommandPool.h"
#include "comm/TableDifferences.h"
#include "model/Project.h"

#include <gtest/gtest.h>

namespace {

class MainUnitConnectTest : public ::testing::Test {
protected:
    CommTestProject project;
};

struct ConnectCase {
    const char* name;
    const char* table;                // channels of the main unit's entries
    std::vector<bool> online;         // devices 1 and 3 after the connect
    std::vector<uint32_t> served;     // their channels served
    std::vector<std::string> differences;
};

class ConnectTest : public MainUnitConnectTest, public ::testing::WithParamInterface<ConnectCase> {};

// A project of devices 1 (8 channels) and 3 (4 channels), as a scan of 8,0,4 builds it.
TEST_P(ConnectTest, HoldsTheTableAgainstTheProject)
{
    const ConnectCase& c = GetParam();
    SimBus bus({"--devices", "3", "--channels", c.table, "--frozen"});
    auto first = project.AddDevice(1, 8, false);
    auto third = project.AddDevice(3, 4, false);
    ASSERT_EQ(bus.OpenPort(), COMM_OK);

    TableReport report;
    EXPECT_EQ(CheckAllDevicesOnline(&report), COMM_OK);
    EXPECT_EQ(first->m_bOnline, c.online[0]);
    EXPECT_EQ(third->m_bOnline, c.online[1]);
    EXPECT_EQ(g_Project.ServedChannelsOf(*first), c.served[0]);
    EXPECT_EQ(g_Project.ServedChannelsOf(*third), c.served[1]);
    EXPECT_EQ(report.differences, c.differences);

    // The cycle stores the served channels only and keeps unserved devices offline.
    first->m_channels[7].m_nPV = -1;
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(first->m_channels[7].m_nPV != -1, c.served[0] == 8);
    EXPECT_EQ(third->m_bOnline, c.online[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ConnectTest,
    ::testing::Values(ConnectCase{"Same", "8,0,4", {true, true}, {8, 4}, {}},
                      ConnectCase{"EntryEmptied", "8,0,0", {true, false}, {8, 0},
                                  {"设备3：主机设备表中没有此设备，不监控"}},
                      ConnectCase{"FewerChannels", "4,0,4", {true, true}, {4, 4},
                                  {"设备1：主机设备表列出 4 个通道，工程中为 8 个，通道 5-8 不监控"}},
                      ConnectCase{"MoreChannels", "8,0,8", {true, true}, {8, 4},
                                  {"设备3：主机设备表列出 8 个通道，工程中为 4 个，多出的通道不监控"}},
                      ConnectCase{"NewEntry", "8,4,4", {true, true}, {8, 4}, {"设备2：在主机设备表中，不在工程中"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainUnitConnectTest, DevicePastAShrunkTableAndAnotherModelAreTold)
{
    auto first = project.AddDevice(1, 8, true);
    auto third = project.AddDevice(3, 4, true);
    first->m_strModelCode = "612";
    const std::vector<MainUnitEntry> table{{0x0608, 8, 0}, {0x0608, 0, 0}};
    EXPECT_EQ(TableDifferences(table, g_Project.Devices()),
              (std::vector<std::string>{"设备1：主机设备表的型号为 608，工程中为 612，按工程监控",
                                        "设备3：主机设备表中没有此设备，不监控"}));
}

// A count the bus cannot serve, 0xFFFF (-1) included, is refused by name at a connect too.
TEST_F(MainUnitConnectTest, RefusedCountIsNamedAndChangesNothing)
{
    SimBus bus({"--devices", "16", "--frozen"});
    auto first = project.AddDevice(1, 8, true);
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    TableReport report;
    EXPECT_EQ(CheckAllDevicesOnline(&report), COMM_READ_ERROR);
    EXPECT_EQ(report.refusedCount, 16);
    EXPECT_FALSE(first->m_bOnline);
    EXPECT_FALSE(g_Project.m_table.IsKnown());
}

// The table grows and shrinks under monitoring: the first bulk reply of another length fails,
// the next cycle reads the table again and goes on with it.
TEST_F(MainUnitConnectTest, TableChangedUnderMonitoringIsReadAgain)
{
    SimBus bus({"--devices", "2", "--channels", "8", "--frozen"});
    auto first = project.AddDevice(1, 8, false);
    auto second = project.AddDevice(2, 8, false);
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    ASSERT_EQ(CheckAllDevicesOnline(), COMM_OK);
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);

    bus.Expect("table 3");
    EXPECT_NE(ReadAllStatusCycle(), COMM_OK);
    EXPECT_FALSE(first->m_bOnline);  // nothing of a failed cycle is shown
    TableReport report;
    bus.Expect("set 1 0 123");
    ASSERT_EQ(ReadAllStatusCycle(&report), COMM_OK);
    EXPECT_EQ(g_Project.m_table.Size(), 3);
    EXPECT_TRUE(first->m_bOnline);  // back with the first good cycle
    EXPECT_TRUE(second->m_bOnline);
    EXPECT_EQ(first->m_channels[0].m_nPV, 123);
    EXPECT_EQ(report.differences, std::vector<std::string>{"设备3：在主机设备表中，不在工程中"});

    bus.Expect("table 1");
    EXPECT_NE(ReadAllStatusCycle(), COMM_OK);
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_TRUE(first->m_bOnline);
    EXPECT_FALSE(second->m_bOnline);
}

// 一键联机 stops before its next device once an abort is requested.
TEST_F(MainUnitConnectTest, AbortedOnlineCheckReadsNoFurtherDevice)
{
    SimBus bus({"--devices", "3", "--channels", "8", "--frozen"});
    for (uint32_t number = 1; number <= 3; ++number) {
        project.AddDevice(number, 8, false);
    }
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    GetSerialCommandPool().RequestSerialAbort();
    const int before = bus.RequestCount();
    EXPECT_EQ(CheckAllDevicesOnline(), COMM_PORT_BUSY);
    EXPECT_EQ(bus.RequestCount(), before + 2);  // the table only
    GetSerialCommandPool().ClearSerialAbort();
    for (const auto& device : g_Project.Devices()) {
        EXPECT_FALSE(device->m_bOnline);
    }
}

}  // namespace
