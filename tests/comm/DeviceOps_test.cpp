#include "comm/DeviceOps.h"

#include "CommTestProject.h"
#include "LibmodbusSlave.h"
#include "RecordingNotifyTarget.h"
#include "SimBus.h"
#include "comm/ComPort.h"
#include "comm/ModbusFrames.h"
#include "comm/ModbusMaster.h"
#include "comm/ModbusTiming.h"
#include "comm/SerialCommandPool.h"
#include "comm/SerialCommands.h"
#include "model/SerialSettings.h"
#include "framework/Messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class DeviceOpsTest : public ::testing::Test {
protected:
    CommTestProject project;
    CSerialCommandPool& pool = GetSerialCommandPool();

    // Device 1 of two channels, which the table serves, after one monitoring cycle (none when
    // the cycle failed).
    std::shared_ptr<CDevice> DeviceAfterOneCycle(SimBus& bus)
    {
        auto device = project.AddDevice(1, 2);
        g_Project.m_table.Set({{0x0608, 2, 0}});
        ResetDeviceConfirmations();
        if (bus.OpenPort() != COMM_OK || ReadAllStatusCycle() != COMM_OK) {
            return nullptr;
        }
        return device;
    }

    // Devices 1-3 of two channels each, connected, after one monitoring cycle; false when
    // either failed.
    bool ThreeDevicesAfterOneCycle(SimBus& bus)
    {
        for (uint32_t number = 1; number <= 3; ++number) {
            project.AddDevice(number, 2);
        }
        return bus.OpenPort() == COMM_OK && CheckAllDevicesOnline() == COMM_OK && ReadAllStatusCycle() == COMM_OK;
    }

    // 15 devices of two channels on a streamed line at 9600 baud.
    static std::vector<std::string> SlowFullBusOptions()
    {
        return {"--devices", "15", "--channels", "2", "--frozen", "--baud", "9600", "--stream"};
    }

    // The 15 devices of SlowFullBusOptions, connected, after one monitoring cycle; false when
    // either failed.
    bool FullDevicesAfterOneCycleAt9600(SimBus& bus)
    {
        for (uint32_t number = 1; number <= 15; ++number) {
            project.AddDevice(number, 2);
        }
        return bus.OpenPort(9600) == COMM_OK && CheckAllDevicesOnline() == COMM_OK && ReadAllStatusCycle() == COMM_OK;
    }

    // 开始 for `device` ran (its poll), and the port is open again for the first cycle; false
    // when the start failed.
    bool StartedFor(SimBus& bus, const std::shared_ptr<CDevice>& device)
    {
        bus.SelectPort();
        CSerialCommandWatchStart_MultiChannel start;
        start.m_pDevice = device;
        const bool started = start.Execute() == COMM_OK;
        pool.SetWatchEnabled(false);
        return started && bus.OpenPort() == COMM_OK;
    }

    // Both channels of device 1 get `decimals` at the instrument's front panel.
    static void SetDecimalPointsAtTheInstrument(SimBus& bus, int decimals)
    {
        for (const char* offset : {"0x10", "0x11"}) {
            bus.Expect("set 1 " + std::string(offset) + " " + std::to_string(decimals));
        }
    }
};

struct ScanCase {
    const char* name;
    std::vector<std::string> sim;
    COMM_RESULT result;
    int requests;
    size_t devices;
};

class ScanTest : public DeviceOpsTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTest, ReadsTheMainUnitsTable)
{
    const ScanCase& c = GetParam();
    SimBus bus(c.sim);
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    pool.SetStatusValid(true);

    EXPECT_EQ(ScanMainDevices(), c.result);
    EXPECT_EQ(bus.RequestCount(), c.requests);
    EXPECT_EQ(g_Project.DeviceCount(), c.devices);
    EXPECT_EQ(pool.IsStatusValid(), c.result == COMM_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ScanTest,
    ::testing::Values(ScanCase{"Empty", {"--devices", "0"}, COMM_OK, 1, 0},
                      ScanCase{"Fifteen", {"--devices", "15"}, COMM_OK, 2, 15},
                      // A 16th device would share the main unit's own register block.
                      ScanCase{"Sixteen", {"--devices", "16"}, COMM_READ_ERROR, 1, 0},
                      ScanCase{"CountUnanswered", {"--fault", "silence"}, COMM_READ_ERROR, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceOpsTest, ScanBuildsDevicesWithAtLeastTwoChannels)
{
    SimBus bus({"--devices", "2", "--channels", "4,1", "--model", "0x1234", "--frozen"});
    ASSERT_EQ(bus.OpenPort(), COMM_OK);

    ASSERT_EQ(ScanMainDevices(), COMM_OK);

    // The count, then every entry in one request.
    EXPECT_EQ(bus.RequestCount(), 2);
    EXPECT_EQ(bus.LastRequest().substr(0, 17), "01 03 00 01 00 06");
    ASSERT_EQ(g_Project.DeviceCount(), 1u);
    auto device = g_Project.GetDevice(0);
    EXPECT_EQ(device->GetDeviceName(), "1234");
    EXPECT_EQ(device->m_nChannelCount, 4u);
    EXPECT_EQ(device->m_nDeviceId, 1);
    EXPECT_EQ(device->m_nLastResult, 0);  // the simulator's third word
}

// A count the bus cannot serve (above 15, or its sign bit set) is refused before any entry
// is read: the project keeps its devices.
TEST_F(DeviceOpsTest, RefusedScanLeavesTheProject)
{
    LibmodbusSlave mainUnit(kMainUnitStation);
    MapComPort(SimBus::kDefaultComNumber, mainUnit.PortPath());
    g_SerialPortNumber = SimBus::kDefaultComNumber;
    ASSERT_EQ(OpenSharedComPort(), COMM_OK);
    auto kept = project.AddDevice(2, 4);
    g_Project.m_table.Set({{0x0608, 4, 0}, {0x0608, 4, 0}});
    for (uint16_t count : {uint16_t{16}, uint16_t{21845}, uint16_t{0x8000}, uint16_t{0xFFFF}}) {
        mainUnit.Registers()[0] = count;
        mainUnit.Registers()[1] = 0xFFFF;  // a first entry the scan must not reach
        TableReport report;
        EXPECT_EQ(ScanMainDevices(&report), COMM_READ_ERROR) << count;
        EXPECT_EQ(report.refusedCount, count);  // read unsigned
        EXPECT_EQ(g_Project.Devices(), std::vector<std::shared_ptr<CDevice>>{kept});
        EXPECT_EQ(g_Project.m_table.Size(), 2);
    }
    CloseSharedComPort();
}

TEST_F(DeviceOpsTest, DeviceReadsStoreEveryChannel)
{
    SimBus bus({"--devices", "1", "--channels", "4", "--frozen"});
    auto device = project.AddDevice(1, 4);
    bus.Expect("set 1 0x10 2");  // first: a new decimal point scales the raw values set before it
    for (int k = 0; k < 4; ++k) {
        bus.Expect("set 1 " + std::to_string(k) + " " + std::to_string(100 * (k + 1)));
        bus.Expect("set 1 " + std::to_string(0x08 + k) + " " + std::to_string(500 + k));
    }
    bus.Expect("set 1 0x18 0x0102");
    bus.Expect("set 1 0x19 0xFFF6");  // status words are split into their bytes
    ASSERT_EQ(bus.OpenPort(), COMM_OK);

    ASSERT_EQ(ReadDeviceDecimals(device.get()), COMM_OK);
    ASSERT_EQ(ReadDevicePV(device.get()), COMM_OK);
    ASSERT_EQ(ReadDeviceSV(device.get()), COMM_OK);
    ASSERT_EQ(ReadDeviceStatus(device.get()), COMM_OK);

    EXPECT_TRUE(device->m_bOnline);
    EXPECT_EQ(device->m_decimals[0], 2);
    EXPECT_EQ(device->m_decimals[3], 1);
    for (int k = 0; k < 4; ++k) {
        const CDeviceChannel& channel = device->m_channels[k];
        EXPECT_EQ(channel.m_nPV, 100 * (k + 1));
        EXPECT_EQ(channel.m_wordItems[k].value, 100 * (k + 1));
        EXPECT_EQ(channel.m_nSV, 500 + k);
        EXPECT_EQ(channel.m_wordItems[8 + k].value, 500 + k);
    }
    EXPECT_EQ(device->m_channels[0].m_wStatusHigh, 1);
    EXPECT_EQ(device->m_channels[0].m_wStatusLow, 2);
    EXPECT_EQ(device->m_channels[1].m_wStatusHigh, 0xFF);
    EXPECT_EQ(device->m_channels[1].m_wStatusLow, 0xF6);
    EXPECT_EQ(device->m_channels[4].m_nPV, 0);  // beyond the channel count
}

TEST_F(DeviceOpsTest, PollOfAnOfflineDeviceSendsNothing)
{
    SimBus bus({"--devices", "1"});
    auto device = project.AddDevice(1, 2, false);
    ASSERT_EQ(bus.OpenPort(), COMM_OK);

    EXPECT_EQ(PollDevice(device.get()), COMM_PORT_BUSY);
    EXPECT_EQ(PollDevices(nullptr), COMM_PORT_BUSY);
    EXPECT_EQ(bus.RequestCount(), 0);
}

TEST_F(DeviceOpsTest, PollOfAllOnlineDevicesReadsEachInTurn)
{
    SimBus bus({"--devices", "2", "--channels", "2"});
    project.AddDevice(1, 2);
    project.AddDevice(2, 2);
    ASSERT_EQ(bus.OpenPort(), COMM_OK);

    EXPECT_EQ(PollDevices(nullptr), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), 8);
    EXPECT_EQ(bus.LastRequest().substr(0, 17), "01 03 02 18 00 02");  // status of device 2
}

TEST_F(DeviceOpsTest, DeviceThatStopsAnsweringTurnsOffline)
{
    SimBus bus({"--devices", "1", "--channels", "2"});
    auto device = project.AddDevice(1, 2);
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    ASSERT_EQ(PollDevice(device.get()), COMM_OK);
    pool.SetStatusValid(true);

    bus.Expect("silent 1");
    EXPECT_EQ(ReadDevicePV(device.get()), COMM_TIMEOUT);
    EXPECT_FALSE(device->m_bOnline);
    EXPECT_EQ(device->m_nLastResult, COMM_TIMEOUT);
    EXPECT_FALSE(pool.IsStatusValid());

    bus.ClosePort();
    EXPECT_EQ(ReadDeviceSV(device.get()), COMM_PORT_BUSY);
    EXPECT_EQ(device->m_nLastResult, COMM_PORT_BUSY);
}

// Every device the table serves is polled, one that was offline too, and its parameter list's
// PV and SV follow.
TEST_F(DeviceOpsTest, BulkCycleStoresTheBlockOfEveryServedDevice)
{
    SimBus bus({"--devices", "3", "--channels", "2", "--frozen"});
    auto first = project.AddDevice(1, 2);
    auto offline = project.AddDevice(2, 2, false);
    auto third = project.AddDevice(3, 2);
    bus.Expect("set 1 1 0xFFF6");
    bus.Expect("set 2 0 77");
    bus.Expect("set 3 0x09 1234");
    bus.Expect("set 3 0x19 0x4501");
    ASSERT_EQ(bus.OpenPort(), COMM_OK);

    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);

    EXPECT_TRUE(pool.IsStatusValid());
    EXPECT_EQ(bus.LastRequest().substr(0, 8), "01 67 00");
    EXPECT_EQ(first->m_channels[1].m_nPV, -10);
    EXPECT_EQ(first->m_channels[0].m_nSV, 1000);
    EXPECT_EQ(offline->m_channels[0].m_nPV, 77);
    EXPECT_TRUE(offline->m_bOnline);
    EXPECT_EQ(first->m_channels[1].WordItem(1)->value.load(), -10);
    EXPECT_EQ(third->m_channels[1].WordItem(kMaxChannels + 1)->value.load(), 1234);
    EXPECT_EQ(third->m_channels[1].m_nSV, 1234);
    EXPECT_EQ(third->m_channels[1].m_wStatusHigh, 0x45);
    EXPECT_EQ(third->m_channels[1].m_wStatusLow, 0x01);
}

// Each device takes the block of its own place in the main unit's table, whatever its place
// in the project: after a table gap, after a deletion, and in a project opened from a file,
// whose table size is read from the main unit before the first cycle.
TEST_F(DeviceOpsTest, BulkCycleFollowsTheMainUnitsTable)
{
    SimBus bus({"--devices", "3", "--channels", "8,0,4", "--frozen"});
    bus.Expect("set 1 0 111");
    bus.Expect("set 3 3 333");
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    ASSERT_EQ(ScanMainDevices(), COMM_OK);
    ASSERT_EQ(g_Project.DeviceCount(), 2u);
    const auto scanned = g_Project.Devices();
    for (const auto& device : scanned) {
        device->m_bOnline = true;
    }

    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(scanned[0]->m_channels[0].m_nPV, 111);
    EXPECT_EQ(scanned[1]->m_nDeviceId, 3);
    EXPECT_EQ(scanned[1]->m_channels[3].m_nPV, 333);

    // The first device deleted, the project reopened: the size of the table is unknown.
    g_Project.ClearDevices();
    g_Project.AddDevice(scanned[1]);
    bus.Expect("set 3 3 334");
    const int before = bus.RequestCount();
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), before + 4);  // the table's count and entries, device 3's decimals, the bulk
    EXPECT_EQ(g_Project.m_table.Size(), 3);
    EXPECT_EQ(scanned[1]->m_channels[3].m_nPV, 334);
    EXPECT_TRUE(scanned[1]->m_bOnline);
}

// A device whose number lies past the reply's blocks is not given another's values.
TEST_F(DeviceOpsTest, DevicePastTheTableGoesOffline)
{
    SimBus bus({"--devices", "2", "--channels", "2", "--frozen"});
    auto first = project.AddDevice(1, 2);
    auto beyond = project.AddDevice(3, 2);
    ASSERT_EQ(bus.OpenPort(), COMM_OK);

    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_TRUE(first->m_bOnline);
    EXPECT_NE(first->m_channels[0].m_nPV, 0);
    EXPECT_FALSE(beyond->m_bOnline);
    EXPECT_EQ(beyond->m_channels[0].m_nPV, 0);
}

// A decimal point written whose reply was lost may hold at the instrument, which then scales
// its raw values by it: the next cycle reads the scale before it takes the device's values.
TEST_F(DeviceOpsTest, CycleAfterALostDecimalPointWriteReadsTheScaleFirst)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    auto device = project.AddDevice(1, 2);
    g_Project.m_table.Set({{0x0608, 2, 0}});
    ResetDeviceConfirmations();
    bus.Expect("set 1 0 1234");  // 123.4 at one decimal
    bus.Expect("fault silence 3");  // every try of the write
    bus.SelectPort();
    CSerialCommandWriteReg_MultiChannel write;
    write.m_pDevice = device;
    write.m_nStation = 1;
    write.m_nAddress = device->m_nDptAddr;
    write.m_wValue = 2;
    ASSERT_EQ(write.Execute(), COMM_TIMEOUT);

    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_TRUE(device->m_bOnline);
    EXPECT_EQ(device->m_decimals[0], 2);
    EXPECT_NEAR(device->GetChannelPV(0), 123.4, 1e-4);
}

// 开始 begins with no memory of the last run's blocks: a decimal point changed while
// monitoring was off is read with the table, and the first cycle's block, ten times the last
// run's, is not confirmed again.
TEST_F(DeviceOpsTest, WatchStartForgetsTheLastRunsBlocks)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    auto device = DeviceAfterOneCycle(bus);
    ASSERT_TRUE(device);
    SetDecimalPointsAtTheInstrument(bus, 2);
    ASSERT_TRUE(StartedFor(bus, device));
    const int requests = bus.RequestCount();
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), requests + 3);  // the table's count and entries, the bulk request: the start read the decimal points
    EXPECT_TRUE(device->m_bOnline);
    EXPECT_EQ(device->m_decimals[0], 2);
}

// The first cycle after 开始 reads the table whole with no reading to follow: a reply lost (or
// held up by a busy machine past the main unit's pace) is asked again, and the cycle reads its
// devices instead of failing and taking them all offline.
TEST_F(DeviceOpsTest, TheFirstCycleAfterTheStartAsksALostTableReplyAgain)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    auto device = DeviceAfterOneCycle(bus);
    ASSERT_TRUE(StartedFor(bus, device));
    bus.Expect("fault silence");
    const int requests = bus.RequestCount();
    EXPECT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), requests + 4);  // the table's count twice, its entries, the bulk request
    EXPECT_TRUE(device->m_bOnline);
}

// Only the table's requests are asked again so: a silent device that the first cycle confirms
// costs it one time-out, not three.
TEST_F(DeviceOpsTest, TheFirstCycleConfirmsASilentDeviceOnce)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    auto device = DeviceAfterOneCycle(bus);
    ASSERT_TRUE(StartedFor(bus, device));
    DoubtDeviceScale(*device);
    bus.Expect("silent 1");
    const int requests = bus.RequestCount();
    ReadAllStatusCycle();
    EXPECT_EQ(bus.RequestCount(), requests + 4);  // the table's count and entries, one confirmation, the bulk request
    EXPECT_FALSE(device->m_bOnline);
}

// A front-panel decimal point shows in the bulk reply as raw values ten times the last: the
// device is confirmed at once, the values read on the old scale are forgotten and nothing of
// that block is stored; the next cycle shows the temperature on the new scale.
TEST_F(DeviceOpsTest, TenfoldBlockIsConfirmedAtOnce)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    auto device = DeviceAfterOneCycle(bus);
    ASSERT_TRUE(device);
    const double before = device->GetChannelPV(0);
    ASSERT_NE(device->ChannelReadAt(0), kValueNeverRead);

    SetDecimalPointsAtTheInstrument(bus, 2);
    const int requests = bus.RequestCount();
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), requests + 2);  // the bulk request, then the device's decimal points
    EXPECT_EQ(device->m_decimals[0], 2);
    EXPECT_FALSE(device->m_bOnline);
    EXPECT_EQ(device->ChannelReadAt(0), kValueNeverRead);

    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_TRUE(device->m_bOnline);
    EXPECT_NEAR(device->GetChannelPV(0), before, 0.011);
}

// A live instrument whose PVs, SVs and status words are all 0 is confirmed by a direct request
// and then shown and logged with its zeros, also while monitoring; one that does not answer
// that request (the main unit sends zeros for it) is not.
TEST_F(DeviceOpsTest, AllZeroBlockIsAReadingOnceConfirmed)
{
    SimBus bus({"--devices", "2", "--channels", "2", "--frozen"});
    auto zero = project.AddDevice(1, 2);
    auto silent = project.AddDevice(2, 2);
    for (const char* offset : {"0", "1", "8", "9", "0x18", "0x19"}) {
        bus.Expect(std::string("set 1 ") + offset + " 0");
    }
    g_Project.m_table.Set({{0x0608, 2, 0}, {0x0608, 2, 0}});
    ResetDeviceConfirmations();
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    pool.SetWatchEnabled(true);
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_TRUE(zero->m_bOnline);  // confirmed at once: shown from its first reading on
    bus.Expect("silent 2");
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
        EXPECT_TRUE(zero->m_bOnline);
        EXPECT_EQ(zero->m_channels[1].m_nPV, 0);
        EXPECT_NE(zero->ChannelReadAt(1), kValueNeverRead);
        EXPECT_FALSE(silent->m_bOnline);
    }
    pool.SetWatchEnabled(false);
}

// 一键联机 forgets what was read before it: an instrument that no longer answers keeps no
// value to show or log.
TEST_F(DeviceOpsTest, ConnectForgetsTheValuesReadBeforeIt)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    auto device = DeviceAfterOneCycle(bus);
    ASSERT_TRUE(device);
    ASSERT_NE(device->ChannelReadAt(0), kValueNeverRead);
    bus.Expect("silent 1");
    EXPECT_EQ(CheckAllDevicesOnline(), COMM_TIMEOUT);
    EXPECT_FALSE(device->m_bOnline);
    EXPECT_EQ(device->ChannelReadAt(0), kValueNeverRead);
    EXPECT_EQ(device->ChannelReadAt(1), kValueNeverRead);
}

// A device is confirmed by what the table serves now: after its entry shrank from 8 to 4
// channels on a main unit that refuses the registers past it, its 4 decimal points are read
// and it is back online.
TEST_F(DeviceOpsTest, ShrunkEntryIsConfirmedByItsServedChannels)
{
    SimBus bus({"--devices", "1", "--channels", "8", "--frozen", "--refuse-past-entry"});
    auto device = project.AddDevice(1, 8);
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    ASSERT_EQ(CheckAllDevicesOnline(), COMM_OK);
    bus.Expect("entry 1 4");
    ASSERT_EQ(CheckAllDevicesOnline(), COMM_OK);
    EXPECT_EQ(bus.LastRequest().substr(0, 17), "01 03 01 10 00 04");
    EXPECT_TRUE(device->m_bOnline);
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_TRUE(device->m_bOnline);
    EXPECT_NE(device->ChannelReadAt(3), kValueNeverRead);
    EXPECT_EQ(device->ChannelReadAt(4), kValueNeverRead);
}

// A device confirmed before whose entry grew from 4 to 8 channels keeps no scale it was not
// read on: the table read whole has its decimal points read again, the new channels' too.
TEST_F(DeviceOpsTest, GrownEntryHasItsDecimalPointsReadAgain)
{
    SimBus bus({"--devices", "1", "--channels", "8", "--frozen"});
    auto device = project.AddDevice(1, 8);
    bus.Expect("entry 1 4");
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    ASSERT_EQ(CheckAllDevicesOnline(), COMM_OK);
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    ASSERT_NE(device->m_decimals[7], 2);
    for (int k = 4; k < 8; ++k) {
        bus.Expect("set 1 " + std::to_string(0x10 + k) + " 2");
    }
    bus.Expect("entry 1 8");
    g_Project.m_table.MarkStale();  // as a check of the table that found it changed

    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(g_Project.ServedChannelsOf(*device), 8u);
    EXPECT_EQ(device->m_decimals[7], 2);
    EXPECT_TRUE(device->m_bOnline);
}

// A confirmation that the main unit refuses (its entry shrank, registers past it refused)
// has the table checked next, in the same cycle when the bus time allows: read whole, it
// serves 4 channels, which confirm, and the device stays online.
TEST_F(DeviceOpsTest, RefusedConfirmationHasTheTableCheckedNext)
{
    SimBus bus({"--devices", "1", "--channels", "8", "--frozen", "--refuse-past-entry"});
    auto device = project.AddDevice(1, 8);
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    ASSERT_EQ(CheckAllDevicesOnline(), COMM_OK);
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    bus.Expect("entry 1 4");
    DoubtDeviceScale(*device);  // confirmed by the next cycle, on the table held
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_TRUE(device->m_bOnline);
    EXPECT_EQ(g_Project.ServedChannelsOf(*device), 4u);
    EXPECT_NE(device->ChannelReadAt(3), kValueNeverRead);
}

// One failed bulk reply costs the next cycle one check of the table, not the table read whole
// with every decimal point; a check that fails has the table read whole by the cycle after,
// and the devices whose entries stand keep their confirmed scale. (The values move, so that no
// block repeats and no routine confirmation falls due within the test on a busy machine.)
TEST_F(DeviceOpsTest, FailedBulkReplyIsRetriedAfterACheckOfTheTable)
{
    SimBus bus({"--devices", "3", "--channels", "2"});
    ASSERT_TRUE(ThreeDevicesAfterOneCycle(bus));

    bus.Expect("fault crc");
    EXPECT_EQ(ReadAllStatusCycle(), COMM_CRC_ERROR);
    int requests = bus.RequestCount();
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), requests + 2);  // the table checked, the bulk request
    EXPECT_TRUE(g_Project.Devices()[2]->m_bOnline);

    bus.Expect("fault crc");
    EXPECT_EQ(ReadAllStatusCycle(), COMM_CRC_ERROR);
    bus.Expect("fault silence");  // the check of the table
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    requests = bus.RequestCount();
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), requests + 3);  // count, entries, bulk
}

// At 9600 baud with 15 devices the check of the table that a damaged bulk reply calls for does
// not fit before the next reading is due: the next cycle asks again at once (a damaged reply is
// most likely the line's noise), and checks the table in a later cycle. Two damaged replies in
// a row may tell of a table of another size: the table is then checked first, fitting or not.
TEST_F(DeviceOpsTest, DamagedBulkReplyAt9600IsAskedAgainAtOnceAndTwoInARowHaveTheTableCheckedFirst)
{
    SimBus bus(SlowFullBusOptions());
    ASSERT_TRUE(FullDevicesAfterOneCycleAt9600(bus));

    bus.Expect("fault crc 1 bulk");
    EXPECT_EQ(ReadAllStatusCycle(), COMM_CRC_ERROR);
    int requests = bus.RequestCount();
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), requests + 1);  // the bulk request alone
    EXPECT_TRUE(g_Project.Devices()[14]->m_bOnline);

    bus.Expect("fault crc 2 bulk");
    EXPECT_EQ(ReadAllStatusCycle(), COMM_CRC_ERROR);
    EXPECT_EQ(ReadAllStatusCycle(), COMM_CRC_ERROR);
    requests = bus.RequestCount();
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), requests + 2);  // the table checked, the bulk request
}

// A bulk reply that did not come may still come: the cycle listens for it, then asks again,
// while the devices keep their last reading. The reply it gets may have been the late one, so
// the next cycle sends nothing before it listens for its own (no confirmation due, no check of
// the table); the confirmation goes a cycle later.
TEST_F(DeviceOpsTest, LostBulkReplyIsAskedAgainBeforeAnythingElse)
{
    SimBus bus({"--devices", "3", "--channels", "2", "--frozen"});
    ASSERT_TRUE(ThreeDevicesAfterOneCycle(bus));

    bus.Expect("fault silence");
    int requests = bus.RequestCount();
    EXPECT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), requests + 2);  // the bulk request twice
    DoubtDeviceScale(*g_Project.Devices()[1]);
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), requests + 3);  // the bulk request alone
    EXPECT_TRUE(g_Project.Devices()[0]->m_bOnline);
    EXPECT_FALSE(g_Project.Devices()[1]->m_bOnline);
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);  // with the doubted device's decimal points
    EXPECT_TRUE(g_Project.Devices()[1]->m_bOnline);

    bus.Expect("fault silence 2");
    EXPECT_EQ(ReadAllStatusCycle(), COMM_TIMEOUT);
    EXPECT_FALSE(g_Project.Devices()[0]->m_bOnline);
}

// A confirmation that goes unanswered may be answered late, holding the main unit up: the
// cycle makes no other confirmation, which would wait behind it, and goes to its bulk request,
// whose reply, delayed by the late one, it takes when it comes without asking again.
TEST_F(DeviceOpsTest, UnansweredConfirmationEndsTheCyclesConfirmations)
{
    SimBus bus({"--devices", "3", "--channels", "2", "--frozen"});
    ASSERT_TRUE(ThreeDevicesAfterOneCycle(bus));
    DoubtDeviceScale(*g_Project.Devices()[0]);
    DoubtDeviceScale(*g_Project.Devices()[1]);

    bus.Expect("fault late");
    const int requests = bus.RequestCount();
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), requests + 2);  // one confirmation, the bulk request
    EXPECT_TRUE(g_Project.Devices()[2]->m_bOnline);
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_TRUE(g_Project.Devices()[0]->m_bOnline);
    EXPECT_TRUE(g_Project.Devices()[1]->m_bOnline);
}

// Whether a device's online flag was ever seen clear, watched from another thread (as the
// logging worker's snapshots read it) until Stop.
class OnlineWatch {
public:
    explicit OnlineWatch(const CDevice& device)
        : m_thread([this, &device] {
              while (!m_stop) {
                  m_sawOffline = m_sawOffline || !device.m_bOnline;
                  std::this_thread::yield();
              }
          })
    {
    }
    bool Stop()
    {
        m_stop = true;
        m_thread.join();
        return m_sawOffline;
    }

private:
    std::atomic<bool> m_stop{false};
    bool m_sawOffline = false;
    std::thread m_thread;
};

// At 9600 baud a confirmation answered 700 ms late delays the bulk reply behind it; the late
// answer, come while the bulk reply was awaited, confirms the device in that same cycle, which
// leaves it online throughout (no snapshot meanwhile finds it offline). (The
// first cycle after the connect follows no reading, so the time the test takes to set the
// fault up costs it no confirmation on a busy machine.)
TEST_F(DeviceOpsTest, LateConfirmationAnswersInItsCycle)
{
    SimBus bus(SlowFullBusOptions());
    for (uint32_t number = 1; number <= 15; ++number) {
        project.AddDevice(number, 2);
    }
    ASSERT_EQ(bus.OpenPort(9600), COMM_OK);
    ASSERT_EQ(CheckAllDevicesOnline(), COMM_OK);
    auto device = g_Project.Devices()[0];
    DoubtDeviceScale(*device);

    bus.Expect("fault late");
    const int requests = bus.RequestCount();
    OnlineWatch watch(*device);
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_FALSE(watch.Stop()) << "offline while its answer was awaited";
    EXPECT_EQ(bus.RequestCount(), requests + 2);  // the confirmation, the bulk request
    EXPECT_TRUE(device->m_bOnline);
}

// At 9600 baud with 15 devices a block of zeros (a silent instrument) cannot be confirmed after
// the bulk reply without holding the next reading past its span: the device is offline and its
// confirmation left to the next cycles, and the cycle asks nothing more.
TEST_F(DeviceOpsTest, SignOfChangeThatDoesNotFitIsLeftToTheNextCycles)
{
    SimBus bus(SlowFullBusOptions());
    ASSERT_TRUE(FullDevicesAfterOneCycleAt9600(bus));
    bus.Expect("silent 1");
    const int requests = bus.RequestCount();
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), requests + 1);  // the bulk request alone
    EXPECT_FALSE(g_Project.Devices()[0]->m_bOnline);
    EXPECT_TRUE(g_Project.Devices()[1]->m_bOnline);
}

// A cycle that starts late (a command held the bus for the span of a reading) confirms
// nothing, so no time-out stands between it and the reading it owes; the confirmation due
// goes to the next cycle.
TEST_F(DeviceOpsTest, LateCycleLeavesItsConfirmationsToTheNext)
{
    SimBus bus({"--devices", "2", "--channels", "2", "--frozen", "--silent", "2"});
    auto device = project.AddDevice(1, 2);  // the table's second device is not the project's
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    ASSERT_EQ(CheckAllDevicesOnline(), COMM_OK);
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    DoubtDeviceScale(*device);
    uint16_t words[3] = {};
    for (uint16_t held = 0; held < 2; ++held) {  // a command that waits out a silent instrument, over a second
        ModbusReadRegisters(1, static_cast<uint16_t>(0x0210 + 3 * held), 3, words);
    }
    int requests = bus.RequestCount();
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), requests + 1);  // the bulk request alone
    EXPECT_FALSE(device->m_bOnline);
    requests = bus.RequestCount();
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    EXPECT_EQ(bus.RequestCount(), requests + 2);  // the device's decimal points, the bulk
    EXPECT_TRUE(device->m_bOnline);
}

// A reading's time is when its reply began: at 9600 baud the values of a bulk reply of two
// devices (101 bytes, 105 ms on the wire) are dated back by its wire time.
TEST_F(DeviceOpsTest, ReadingIsDatedFromTheStartOfItsReply)
{
    SimBus bus({"--devices", "2", "--channels", "2", "--frozen", "--baud", "9600"});
    auto device = project.AddDevice(1, 2);
    project.AddDevice(2, 2);
    ASSERT_EQ(bus.OpenPort(9600), COMM_OK);
    ASSERT_EQ(CheckAllDevicesOnline(), COMM_OK);
    ASSERT_EQ(ReadAllStatusCycle(), COMM_OK);
    const auto age = std::chrono::steady_clock::now().time_since_epoch().count() - device->ChannelReadAt(0);
    EXPECT_GE(std::chrono::steady_clock::duration(age), WireTime(ReadAllDevicesReplyLength(2)));
}

TEST_F(DeviceOpsTest, FailedBulkCycleClearsStatusValid)
{
    SimBus bus({"--devices", "1", "--channels", "2"});
    project.AddDevice(1, 2);
    g_Project.m_table.Set({{0x0608, 2, 0}});
    ResetDeviceConfirmations();
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    pool.SetStatusValid(true);
    bus.Expect("fault badfunc 1 bulk");

    EXPECT_EQ(ReadAllStatusCycle(), COMM_READ_ERROR);
    EXPECT_FALSE(pool.IsStatusValid());
}

TEST_F(DeviceOpsTest, OnlineCheckFollowsEachDevicesAnswer)
{
    SimBus bus({"--devices", "2", "--channels", "2", "--silent", "2"});
    auto answering = project.AddDevice(1, 2, false);
    auto silent = project.AddDevice(2, 2, true);
    ASSERT_EQ(bus.OpenPort(), COMM_OK);

    EXPECT_EQ(CheckAllDevicesOnline(), COMM_TIMEOUT);
    EXPECT_TRUE(answering->m_bOnline);
    EXPECT_FALSE(silent->m_bOnline);
}

// Channel 0 of device 1 with a parameter that answers and, after it, one whose register
// no device holds.
TEST_F(DeviceOpsTest, ChannelGoesOfflineOnItsFourthFailedParameterRead)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    auto device = project.AddDevice(1, 2);
    CDeviceChannel& channel = device->m_channels[0];
    UseOnlyItems(*device, 0, {0x20, 0x28});
    channel.m_wordItems[0x28].addr = 0x0F28;
    channel.m_wordItems[0x28].value = 9;
    bus.Expect("alarm 1 0 5");  // the poll before each read brings the alarm bits in
    ASSERT_EQ(bus.OpenPort(), COMM_OK);

    for (int attempt = 1; attempt <= 4; ++attempt) {
        // No instrument holds register 0x0F28: the main unit refuses it.
        EXPECT_EQ(ReadChannelParamsAfterPoll(device.get(), &channel), COMM_READ_ERROR);
        EXPECT_EQ(channel.m_nErrorCount, attempt);
        EXPECT_TRUE(channel.m_bCommError);
        EXPECT_EQ(channel.m_bOnline, attempt <= 3) << "attempt " << attempt;
        EXPECT_EQ(channel.m_wStatusHigh, 0);
    }
    EXPECT_EQ(channel.m_wordItems[0x20].value, 0x20);  // the simulator's initial register value
    EXPECT_TRUE(channel.m_wordItems[0x20].value.IsKnown());
    // The failed read leaves 0 behind, shown as not read rather than as a value read.
    EXPECT_EQ(channel.m_wordItems[0x28].value, 0);
    EXPECT_FALSE(channel.m_wordItems[0x28].value.IsKnown());
}

// A channel read run in turns (the poll before it done) gives way after each request while a
// monitoring cycle is due.
TEST_F(DeviceOpsTest, ChannelReadInTurnsGivesWayToADueCycle)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    auto device = project.AddDevice(1, 2);
    UseOnlyItems(*device, 0, {0x20, 0x28});
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    ParamReadState state{.started = true};
    pool.SetWatchEnabled(true);  // no cycle yet: one is due
    EXPECT_EQ(ReadChannelParamsAfterPoll(device.get(), &device->m_channels[0], &state), COMM_OK);
    EXPECT_FALSE(state.done);
    EXPECT_EQ(bus.RequestCount(), 1);
    pool.SetWatchEnabled(false);
    EXPECT_EQ(ReadChannelParamsAfterPoll(device.get(), &device->m_channels[0], &state), COMM_OK);
    EXPECT_TRUE(state.done);
    EXPECT_EQ(bus.RequestCount(), 2);
    EXPECT_EQ(device->m_channels[0].m_wordItems[0x28].value, 0x28);
}

TEST_F(DeviceOpsTest, ChannelReadOfASilentInstrumentEndsAtItsFirstTimeOut)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen", "--silent", "1"});
    auto device = project.AddDevice(1, 2);
    UseOnlyItems(*device, 0, {0x20, 0x28, 0x30});
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    ParamReadState state{.started = true};
    EXPECT_EQ(ReadChannelParamsAfterPoll(device.get(), &device->m_channels[0], &state), COMM_TIMEOUT);
    EXPECT_TRUE(state.done);
    EXPECT_EQ(bus.RequestCount(), 1);
}

TEST_F(DeviceOpsTest, BatchReadFillsEveryChannelAndPostsItsProgress)
{
    SimBus bus({"--devices", "1", "--channels", "3", "--frozen"});
    auto device = project.AddDevice(1, 3);
    UseOnlyItems(*device, 0, {0, 8, kSharedParamOffset});
    for (int k = 0; k < 3; ++k) {
        bus.Expect("set 1 " + std::to_string(k) + " " + std::to_string(11 + k));
        bus.Expect("set 1 " + std::to_string(8 + k) + " " + std::to_string(21 + k));
    }
    bus.Expect("set 1 0x88 7");
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    RecordingNotifyTarget notify;

    EXPECT_EQ(ReadAllDeviceParams(device.get(), &notify), COMM_OK);

    EXPECT_EQ(bus.RequestCount(), 3);  // two 3-register reads, one 1-register read
    EXPECT_EQ(bus.LastRequest().substr(0, 17), "01 03 01 88 00 01");
    for (int k = 0; k < 3; ++k) {
        const CDeviceChannel& channel = device->m_channels[k];
        EXPECT_EQ(channel.m_wordItems[k].value, 11 + k);
        EXPECT_EQ(channel.m_wordItems[8 + k].value, 21 + k);
        EXPECT_EQ(channel.m_wordItems[kSharedParamOffset].value, 7);
        EXPECT_TRUE(channel.m_bParamsLoaded);
    }
    EXPECT_FALSE(device->m_channels[3].m_bParamsLoaded);

    const auto messages = notify.Messages();
    ASSERT_EQ(messages.size(), 3u * 256 + 5);
    EXPECT_EQ(messages[0].message, WM_PROGRESS_OVERALL_RANGE);
    EXPECT_EQ(messages[0].progress->overallRange, 256);
    EXPECT_EQ(messages[1].message, WM_PROGRESS_STEP_RANGE);
    EXPECT_EQ(messages[1].progress->stepRange, 256);
    // Index 8: step and overall position, then the text with station and address.
    EXPECT_EQ(messages[2 + 3 * 8].progress->stepPos, 8);
    EXPECT_EQ(messages[2 + 3 * 8 + 2].message, WM_PROGRESS_TEXT);
    EXPECT_EQ(messages[2 + 3 * 8 + 2].lParam, kProgressTextReading);
    EXPECT_EQ(messages[2 + 3 * 8 + 2].progress->station, 1);
    EXPECT_EQ(messages[2 + 3 * 8 + 2].progress->address, 0x108);
    EXPECT_EQ(messages[messages.size() - 2].progress->overallPos, 256);
    EXPECT_EQ(messages.back().message, WM_PROGRESS_DONE);
    EXPECT_EQ(messages.back().wParam, 1u);
}

// An instrument that does not answer ends a long read at its first time-out, not one per
// parameter; the batch read still ends with its progress done.
TEST_F(DeviceOpsTest, BatchReadOfASilentInstrumentEndsAtItsFirstTimeOut)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen", "--silent", "1"});
    auto device = project.AddDevice(1, 2);
    UseOnlyItems(*device, 0, {0x20, 0x28, 0x30, kSharedParamOffset});
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    RecordingNotifyTarget notify;

    EXPECT_EQ(ReadAllDeviceParams(device.get(), &notify), COMM_TIMEOUT);
    EXPECT_EQ(bus.RequestCount(), 1);
    EXPECT_EQ(notify.Messages().back().message, WM_PROGRESS_DONE);
}

// 读全部 begins with the decimal points: an instrument that does not answer them (three tries)
// ends it there.
TEST_F(DeviceOpsTest, ReadAllEndsAtADecimalPointTimeOut)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen", "--silent", "1"});
    auto device = project.AddDevice(1, 2);
    UseOnlyItems(*device, 0, {0x20, 0x28});
    bus.SelectPort();
    CSerialCommandReadAllReg_MultiChannel read;
    read.m_pDevice = device;
    EXPECT_EQ(read.Execute(), COMM_TIMEOUT);
    EXPECT_EQ(bus.RequestCount(), 3);  // the decimal points, tried three times
    EXPECT_FALSE(pool.IsSerialBusy());
}

TEST_F(DeviceOpsTest, StoppedBatchReadEndsWithItsProgressDone)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    auto device = project.AddDevice(1, 2);
    UseOnlyItems(*device, 0, {0x20, 0x40});
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    RecordingNotifyTarget notify;
    notify.onProgress = [this](const CommProgress& progress) {
        if (progress.stepPos == 0x30) {
            pool.RequestSerialAbort();  // the user's stop question, answered Yes
        }
    };

    ReadAllDeviceParams(device.get(), &notify);
    EXPECT_EQ(bus.RequestCount(), 1);
    EXPECT_EQ(device->m_channels[1].m_wordItems[0x21].value, 0x21);
    EXPECT_EQ(device->m_channels[1].m_wordItems[0x41].value, 0);
    EXPECT_TRUE(device->m_channels[1].m_bParamsLoaded);
    const auto messages = notify.Messages();
    EXPECT_EQ(messages.back().message, WM_PROGRESS_DONE);
    EXPECT_EQ(messages[messages.size() - 2].progress->overallPos, 256);
}

TEST_F(DeviceOpsTest, BatchReadStoresNoParameterBeyondTheTable)
{
    SimBus bus({"--devices", "2", "--channels", "3", "--frozen"});
    auto device = project.AddDevice(1, 3);
    project.AddDevice(2, 3);  // holds the register after device 1's block
    UseOnlyItems(*device, 0, {0xFE});
    ASSERT_EQ(bus.OpenPort(), COMM_OK);

    EXPECT_EQ(ReadAllDeviceParams(device.get(), nullptr), COMM_OK);
    EXPECT_EQ(device->m_channels[0].m_wordItems[0xFE].value, 0xFE);
    EXPECT_EQ(device->m_channels[1].m_wordItems[0xFF].value, 0xFF);
    for (const auto& item : device->m_channels[2].m_wordItems) {
        EXPECT_EQ(item.value, 0);
    }
}

} // namespace
