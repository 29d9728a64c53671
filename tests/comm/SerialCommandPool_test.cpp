#include "comm/SerialCommandPool.h"

#include "CommTestProject.h"
#include "RecordingNotifyTarget.h"
#include "SimBus.h"
#include "comm/ComPort.h"
#include "comm/DeviceOps.h"
#include "comm/SerialCommands.h"
#include "framework/Messages.h"
#include "model/SerialSettings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using Kind = SerialCommandKind;

// The bound within which a stop returns: the worker leaves within the bus transaction in
// progress.
constexpr auto kStopBound = 3000ms;

class SerialCommandPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        notify->queuedCount = [] { return GetSerialCommandPool().QueuedCommandCount(); };
        pool.SetNotifyTarget(notify);
        g_SerialPortNumber = -1;
    }

    void TearDown() override
    {
        pool.Stop();
        pool.SetNotifyTarget(nullptr);
    }

    void UseBus(SimBus& bus)
    {
        g_SerialPortNumber = bus.ComNumber();
        g_SerialBaudRate = 38400;
    }

    // The bus scanned and the devices found brought online: the first two reports.
    void ScanAndConnect()
    {
        pool.Start();
        pool.QueueGetMainAllDevice();
        ASSERT_TRUE(WaitForReportCount(1));
        ASSERT_EQ(notify->Reports()[0].result, COMM_OK);
        pool.QueueOnceReadAllPlcConnect();
        ASSERT_TRUE(WaitForReportCount(2));
    }

    bool WaitForReportCount(size_t count)
    {
        return notify->WaitForReports([count](const auto& reports) { return reports.size() >= count; });
    }

    // Starts the worker and keeps it waiting in the report of a first command, so that the
    // commands queued next wait until the receiver is let go. (Starting empties the queue.)
    void StartHeld()
    {
        pool.Start();
        notify->receiver.Hold(true);
        pool.QueueOnceReadAllPlcConnect();
        notify->receiver.WaitUntilQueued(1);
    }

    // Runs Stop and returns how long it took.
    std::chrono::milliseconds TimedStop()
    {
        const auto started = std::chrono::steady_clock::now();
        pool.Stop();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    }

    CommTestProject project;
    CSerialCommandPool& pool = GetSerialCommandPool();
    std::shared_ptr<RecordingNotifyTarget> notify = std::make_shared<RecordingNotifyTarget>();
};

size_t CountMessages(const std::vector<PostedMessage>& messages, unsigned message)
{
    return static_cast<size_t>(std::count_if(messages.begin(), messages.end(),
                                             [message](const auto& posted) { return posted.message == message; }));
}

TEST_F(SerialCommandPoolTest, CommandQueuedLastRunsFirst)
{
    StartHeld();
    pool.QueueGetMainAllDevice();
    pool.QueueWriteReg(nullptr, nullptr, 1, 0x120, 5);
    EXPECT_EQ(pool.PeekSerialCommand()->Kind(), Kind::WriteReg);

    notify->receiver.Hold(false);
    ASSERT_TRUE(WaitForReportCount(3));
    const auto reports = notify->Reports();
    EXPECT_EQ(reports[0].kind, Kind::OnceReadAllPlcConnect);
    EXPECT_EQ(reports[0].result, COMM_PORT_BUSY);  // no device to check
    EXPECT_EQ(reports[1].kind, Kind::WriteReg);
    EXPECT_EQ(reports[2].kind, Kind::GetMainAllDevice);
    EXPECT_EQ(reports[2].result, COMM_READ_ERROR);  // no port: the first table read fails
}

TEST_F(SerialCommandPoolTest, WriteWithoutAPortFailsAndPostsOneLinkMessage)
{
    pool.SetLinkOnline(true);
    pool.Start();
    pool.QueueWriteReg(nullptr, nullptr, 1, 0x120, 5);

    ASSERT_TRUE(WaitForReportCount(1));
    EXPECT_EQ(notify->Reports()[0].result, COMM_PORT_BUSY);
    EXPECT_FALSE(pool.IsLinkOnline());
    EXPECT_EQ(CountMessages(notify->Messages(), WM_LINK_STATE_CHANGED), 1u);
}

TEST_F(SerialCommandPoolTest, ChannelReadForAChannelOfAnotherDeviceSendsNothing)
{
    SimBus bus({"--devices", "2", "--channels", "2"});
    UseBus(bus);
    auto device = project.AddDevice(1, 2);
    auto other = project.AddDevice(2, 2);
    pool.Start();
    pool.QueueReadSingleChannelRegs(device, &other->m_channels[0]);

    ASSERT_TRUE(WaitForReportCount(1));
    EXPECT_EQ(notify->Reports()[0].result, COMM_PORT_BUSY);
    EXPECT_EQ(bus.RequestCount(), 0);
}

TEST_F(SerialCommandPoolTest, ScanThenMonitoringCyclesStoreEveryChannel)
{
    SimBus bus({"--devices", "2", "--channels", "4,3", "--frozen"});
    UseBus(bus);
    ASSERT_NO_FATAL_FAILURE(ScanAndConnect());
    ASSERT_EQ(g_Project.DeviceCount(), 2u);
    auto first = g_Project.GetDevice(0);
    auto second = g_Project.GetDevice(1);
    ASSERT_TRUE(first->m_bOnline && second->m_bOnline);

    bus.Expect("set 1 0 250");
    bus.Expect("set 1 8 300");
    bus.Expect("set 2 2 0xFFFB");
    bus.Expect("alarm 2 2 5");
    const int requestsBefore = bus.RequestCount();
    int watchStartRequests = 0;
    std::string watchStartLast;
    int cycles = 0;
    notify->onReport = [&](CSerialCommandBase& command, COMM_RESULT) {
        if (command.Kind() == Kind::WatchStart) {
            // The worker waits for this report, so no cycle has run yet.
            watchStartRequests = bus.RequestCount() - requestsBefore;
            watchStartLast = bus.LastRequest();
        } else if (command.Kind() == Kind::ReadAllStatus && ++cycles == 2) {
            pool.QueueReadSinglePlcStatus(second);
        }
    };
    pool.QueueWatchStart(first);
    ASSERT_TRUE(notify->WaitForReports(
        [](const auto& reports) { return CountReports(reports, Kind::ReadAllStatus) >= 3; }));
    pool.SetWatchEnabled(false);

    // Its own decimal-point read, then decimals, PV, SV and status of the device.
    EXPECT_EQ(watchStartRequests, 5);
    EXPECT_EQ(watchStartLast.substr(0, 17), "01 03 01 18 00 04");
    const auto reports = notify->Reports();
    ASSERT_EQ(reports[2].kind, Kind::WatchStart);
    EXPECT_EQ(reports[2].result, COMM_OK);
    // One cycle at a time; the command queued during the second cycle runs before the third.
    const std::vector<Kind> expected{Kind::ReadAllStatus, Kind::ReadAllStatus, Kind::ReadSinglePlcStatus,
                                     Kind::ReadAllStatus};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reports[3 + i].kind, expected[i]) << i;
        EXPECT_EQ(reports[3 + i].result, COMM_OK) << i;
        EXPECT_EQ(reports[3 + i].queuedAtReport, 1u) << i;
    }
    EXPECT_EQ(first->m_channels[0].m_nPV, 250);
    EXPECT_EQ(first->m_channels[0].m_nSV, 300);
    EXPECT_EQ(second->m_channels[2].m_nPV, -5);
    EXPECT_EQ(second->m_channels[2].m_wStatusHigh, 5);
    EXPECT_TRUE(pool.IsLinkOnline());
    EXPECT_TRUE(pool.IsStatusValid());
    // Scan, online check (two: its start shows the link down), watch start (two) and
    // connection test; the cycles post none.
    EXPECT_EQ(CountMessages(notify->Messages(), WM_LINK_STATE_CHANGED), 6u);
    pool.Stop();  // before the bus goes: a cycle may still be running
}

// 开始 of every device polls each one, reading its decimal points directly: the first cycle
// then reads the table and the bulk block only, so its reading comes within the first second
// at 9600 baud too.
TEST_F(SerialCommandPoolTest, FirstCycleAfterStartReadsNoDecimalPointsAgain)
{
    SimBus bus({"--devices", "3", "--channels", "8", "--frozen"});
    UseBus(bus);
    ASSERT_NO_FATAL_FAILURE(ScanAndConnect());

    int startedAt = 0;
    int firstCycleRequests = -1;
    notify->onReport = [&](CSerialCommandBase& command, COMM_RESULT) {
        // The worker waits for each report, so the counts fall between commands.
        if (command.Kind() == Kind::WatchStart) {
            startedAt = bus.RequestCount();
        } else if (command.Kind() == Kind::ReadAllStatus && firstCycleRequests < 0) {
            firstCycleRequests = bus.RequestCount() - startedAt;
        }
    };
    pool.QueueWatchStart(nullptr);
    ASSERT_TRUE(notify->WaitForReports([](const auto& reports) { return CountReports(reports, Kind::ReadAllStatus) >= 1; }));
    pool.SetWatchEnabled(false);
    EXPECT_EQ(notify->Reports()[2].result, COMM_OK);
    EXPECT_EQ(firstCycleRequests, 3);  // the table (its count, its entries) and the bulk block
}

// The watch start sends five reads: its own decimal-point read, then the poll. Letting the
// third, fourth or fifth read fail (every try) shows which values were read before it.
TEST_F(SerialCommandPoolTest, WatchStartReadsDecimalsPvSvAndStatusInThatOrder)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    UseBus(bus);
    bus.Expect("set 1 0 250");
    bus.Expect("set 1 8 300");
    bus.Expect("alarm 1 0 5");
    auto device = project.AddDevice(1, 2);
    CDeviceChannel& channel = device->m_channels[0];
    pool.Start();

    struct Stored {
        bool pv;
        bool sv;
        bool status;
    };
    const Stored expected[] = {{false, false, false}, {true, false, false}, {true, true, false}};
    for (int failing = 3; failing <= 5; ++failing) {
        SCOPED_TRACE(failing);
        channel.m_nPV = 0;
        channel.m_nSV = 0;
        channel.m_wStatusHigh = 0;
        bus.Expect("fault split " + std::to_string(failing - 1));
        bus.Expect("fault crc 3");  // every try of one read
        pool.QueueWatchStart(device);
        ASSERT_TRUE(WaitForReportCount(static_cast<size_t>(failing - 2)));
        EXPECT_EQ(notify->Reports().back().result, COMM_CRC_ERROR);
        EXPECT_FALSE(pool.IsWatchEnabled());
        const Stored& stored = expected[failing - 3];
        EXPECT_EQ(channel.m_nPV == 250, stored.pv);
        EXPECT_EQ(channel.m_nSV == 300, stored.sv);
        EXPECT_EQ(channel.m_wStatusHigh == 5, stored.status);
    }
}

TEST_F(SerialCommandPoolTest, WatchStartForAnOfflineDeviceWithoutAnswerLeavesMonitoringOff)
{
    auto device = project.AddDevice(1, 2, false);
    pool.SetLinkOnline(true);
    pool.Start();

    pool.QueueWatchStart(device);
    ASSERT_TRUE(WaitForReportCount(1));
    EXPECT_EQ(notify->Reports()[0].result, COMM_PORT_BUSY);
    EXPECT_FALSE(pool.IsWatchEnabled());
    EXPECT_FALSE(pool.IsLinkOnline());
    EXPECT_EQ(CountMessages(notify->Messages(), WM_LINK_STATE_CHANGED), 2u);
}

TEST_F(SerialCommandPoolTest, WriteReachesTheSimulatorsRegister)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    UseBus(bus);
    auto device = project.AddDevice(1, 2);
    std::string lastRequest;
    notify->onReport = [&](CSerialCommandBase& command, COMM_RESULT) {
        if (command.Kind() == Kind::WriteReg) {
            lastRequest = bus.LastRequest();
        }
    };
    pool.Start();

    pool.QueueWriteReg(device, &device->m_channels[0], 1, 0x120, 555);
    ASSERT_TRUE(WaitForReportCount(1));
    EXPECT_EQ(notify->Reports()[0].result, COMM_OK);
    EXPECT_EQ(lastRequest.substr(0, 26), "01 10 01 20 00 01 02 02 2B");

    pool.QueueReadSingleChannelRegs(device, &device->m_channels[0]);
    ASSERT_TRUE(WaitForReportCount(2));
    EXPECT_EQ(notify->Reports()[1].result, COMM_OK);
    EXPECT_EQ(device->m_channels[0].m_wordItems[0x20].value, 555);
}

// A write the main unit refuses with an exception fails at once as a write error with the
// exception's code; the main unit answered, so the link stands.
TEST_F(SerialCommandPoolTest, RefusedWriteIsAWriteErrorWithItsException)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    UseBus(bus);
    auto device = project.AddDevice(1, 2);
    pool.Start();
    pool.SetLinkOnline(true);
    uint8_t exceptionCode = 0;
    notify->onReport = [&](CSerialCommandBase& command, COMM_RESULT) { exceptionCode = command.m_failure.exceptionCode; };
    const auto start = std::chrono::steady_clock::now();
    pool.QueueWriteReg(device, &device->m_channels[0], 1, 0x0F20, 5);  // no instrument holds 0x0F20
    ASSERT_TRUE(WaitForReportCount(1));
    // Well short of the 500 ms a write waits for a station whose pace is not known yet.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(notify->Reports()[0].result, COMM_WRITE_ERROR);
    EXPECT_EQ(exceptionCode, 0x02);
    EXPECT_TRUE(pool.IsLinkOnline());
}

// 读全部 of a healthy instrument at 9600 baud with 15 devices under monitoring takes the bus
// time the cycles leave: done within 10 s, and the readings meanwhile follow each other within
// the 0.95 s span the cycles keep, so no second goes unlogged. The margin, 0.1 s, is for a loaded
// machine's late wake-ups of the worker (0.07 s seen beside 8 busy processes at load 39); a read
// that held a reading up would add its remaining requests, 30 ms each on the wire.
TEST_F(SerialCommandPoolTest, ReadAllTakesTheBusTimeCyclesLeaveAt9600)
{
    SimBus bus({"--devices", "15", "--channels", "8", "--baud", "9600"});
    g_SerialPortNumber = bus.ComNumber();
    std::vector<MainUnitEntry> table;
    for (uint32_t number = 1; number <= 15; ++number) {
        project.AddDevice(number, 8);
        table.push_back({0x0608, 8, 0});
    }
    g_SerialBaudRate = 9600;  // after the devices: the profile sets its own
    g_Project.m_table.Set(table);
    ResetDeviceConfirmations();
    // The instrument's parameters: 28 of one register per channel and the shared one.
    CDevice& read = *g_Project.Devices()[0];
    UseOnlyItems(read, 0, {kSharedParamOffset});
    for (int index = 0x20; index < kParamTableSize; index += 8) {
        if (index != kSharedParamOffset) {
            ParamItem& item = read.m_channels[0].m_wordItems[index];
            item.used = true;
            item.kind = kParamKindWord;
            item.addr = static_cast<uint16_t>(read.m_nAddrBase + index);
        }
    }
    const auto watched = g_Project.Devices()[1];
    std::mutex readingsLock;
    std::vector<std::chrono::steady_clock::rep> readings;
    notify->onReport = [&](CSerialCommandBase& command, COMM_RESULT result) {
        if (command.Kind() == Kind::ReadAllStatus && result == COMM_OK) {
            std::lock_guard lock(readingsLock);
            readings.push_back(watched->ChannelReadAt(0));
        }
    };
    pool.Start();
    pool.SetWatchEnabled(true);
    ASSERT_TRUE(notify->WaitForReports([](const auto& reports) { return CountReports(reports, Kind::ReadAllStatus) >= 3; }));
    const auto start = std::chrono::steady_clock::now();
    size_t firstReading = 0;
    {
        std::lock_guard lock(readingsLock);
        firstReading = readings.size() - 1;
    }
    pool.QueueReadAllReg(g_Project.Devices()[0]);
    ASSERT_TRUE(notify->WaitForReports([](const auto& reports) { return CountReports(reports, Kind::ReadAllReg) >= 1; },
                                       20s));
    const auto took = std::chrono::steady_clock::now() - start;
    pool.Stop();  // before the bus goes
    const auto reports = notify->Reports();
    const auto readAll = std::find_if(reports.begin(), reports.end(), [](const auto& report) { return report.kind == Kind::ReadAllReg; });
    ASSERT_NE(readAll, reports.end());
    EXPECT_EQ(readAll->result, COMM_OK);
    EXPECT_GT(took, 1s);  // three dozen requests and the cycles between them
    EXPECT_LT(took, 10s);
    EXPECT_TRUE(g_Project.Devices()[0]->m_channels[0].m_bParamsLoaded);
    std::lock_guard lock(readingsLock);
    for (size_t i = firstReading + 1; i < readings.size(); ++i) {
        EXPECT_LT(std::chrono::steady_clock::duration(readings[i] - readings[i - 1]), 950ms + 100ms) << i;
    }
}

TEST_F(SerialCommandPoolTest, DeviceThatStopsAnsweringFailsItsConnectionTest)
{
    SimBus bus({"--devices", "2", "--channels", "2", "--silent", "2"});
    UseBus(bus);
    auto device = project.AddDevice(2, 2);
    pool.SetLinkOnline(true);
    pool.Start();

    pool.QueueReadSinglePlcStatus(device);
    ASSERT_TRUE(WaitForReportCount(1));
    EXPECT_EQ(notify->Reports()[0].result, COMM_TIMEOUT);
    EXPECT_FALSE(device->m_bOnline);
    EXPECT_FALSE(pool.IsLinkOnline());
}

TEST_F(SerialCommandPoolTest, BatchReadRunsBusyAndReportsItsProgress)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    UseBus(bus);
    auto device = project.AddDevice(1, 2);
    UseOnlyItems(*device, 0, {0x20, 0x48});
    std::atomic<bool> busyWhileReading{false};
    notify->onProgress = [&](const CommProgress&) { busyWhileReading = pool.IsSerialBusy(); };
    pool.Start();

    pool.QueueReadAllReg(device);
    ASSERT_TRUE(WaitForReportCount(1));
    EXPECT_EQ(notify->Reports()[0].result, COMM_OK);
    EXPECT_TRUE(busyWhileReading);
    EXPECT_FALSE(pool.IsSerialBusy());
    EXPECT_EQ(device->m_channels[1].m_wordItems[0x49].value, 0x49);
    EXPECT_EQ(CountMessages(notify->Messages(), WM_PROGRESS_DONE), 1u);
}

TEST_F(SerialCommandPoolTest, StoppedBatchReadIsFollowedByOneThatReadsAgain)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    UseBus(bus);
    auto device = project.AddDevice(1, 2);
    UseOnlyItems(*device, 0, {0x20, 0x40});
    notify->onProgress = [this](const CommProgress& progress) {
        if (progress.stepPos == 0x30) {
            pool.RequestSerialAbort();
        }
    };
    pool.Start();

    pool.QueueReadAllReg(device);
    ASSERT_TRUE(WaitForReportCount(1));
    EXPECT_EQ(device->m_channels[1].m_wordItems[0x41].value, 0);
    EXPECT_TRUE(pool.IsSerialAbortRequested());

    notify->onProgress = nullptr;
    pool.QueueReadAllReg(device);
    ASSERT_TRUE(WaitForReportCount(2));
    EXPECT_EQ(notify->Reports()[1].result, COMM_OK);
    EXPECT_EQ(device->m_channels[1].m_wordItems[0x41].value, 0x41);
}

TEST_F(SerialCommandPoolTest, ChannelReadAfterAStoppedBatchReadsEveryParameter)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    UseBus(bus);
    auto device = project.AddDevice(1, 2);
    UseOnlyItems(*device, 1, {0x21, 0x41});
    pool.RequestSerialAbort();
    pool.Start();

    pool.QueueReadSingleChannelRegs(device, &device->m_channels[1]);
    ASSERT_TRUE(WaitForReportCount(1));
    EXPECT_EQ(notify->Reports()[0].result, COMM_OK);
    EXPECT_EQ(device->m_channels[1].m_wordItems[0x41].value, 0x41);
    EXPECT_FALSE(pool.IsSerialBusy());
}

TEST_F(SerialCommandPoolTest, DeviceRemovedWhileItsCommandIsQueuedStaysValid)
{
    auto device = project.AddDevice(1, 2);
    std::weak_ptr<CDevice> held = device;
    StartHeld();
    pool.QueueReadSinglePlcStatus(device);
    ASSERT_TRUE(g_Project.RemoveDevice(device.get()));
    device.reset();
    EXPECT_FALSE(held.expired());

    notify->receiver.Hold(false);
    ASSERT_TRUE(WaitForReportCount(2));
    EXPECT_EQ(notify->Reports()[1].kind, Kind::ReadSinglePlcStatus);
    EXPECT_EQ(notify->Reports()[1].result, COMM_PORT_BUSY);
    pool.Stop();
    notify->receiver.Drain();  // the report's task, which holds the command, is over
    EXPECT_TRUE(held.expired());
}

TEST_F(SerialCommandPoolTest, StopDuringMonitoringCyclesReturnsWithinTheBound)
{
    // At 9600 baud the bulk reply of 8 devices is on the wire for about 400 ms.
    SimBus bus({"--devices", "8", "--baud", "9600", "--frozen"});
    UseBus(bus);
    for (uint32_t number = 1; number <= 8; ++number) {
        project.AddDevice(number, 8);
    }
    pool.Start();
    pool.SetWatchEnabled(true);
    ASSERT_TRUE(WaitForReportCount(1));
    while (bus.RequestCount() < 2) {
        // each look waits for the simulator's answer; the second cycle is then on the wire
    }

    EXPECT_LT(TimedStop(), kStopBound);
    EXPECT_FALSE(pool.IsRunning());
    EXPECT_FALSE(pool.IsWatchEnabled());
    EXPECT_TRUE(pool.IsSerialAbortRequested());
    EXPECT_EQ(pool.QueuedCommandCount(), 0u);
    EXPECT_EQ(g_pComPort, nullptr);
}

// The online check reads every device in turn, 500 ms each when nobody answers; the stop
// cuts the pending reply wait short, and every wait after it.
TEST_F(SerialCommandPoolTest, StopDoesNotWaitForPendingReplies)
{
    SimBus bus({"--devices", "15", "--fault", "silence:1000"});
    UseBus(bus);
    for (uint32_t number = 1; number <= 15; ++number) {
        project.AddDevice(number, 8);
    }
    pool.Start();
    pool.QueueOnceReadAllPlcConnect();
    while (bus.RequestCount() < 1) {
        // each look waits for the simulator's answer
    }

    EXPECT_LT(TimedStop(), kStopBound);
    EXPECT_FALSE(pool.IsRunning());
}

TEST_F(SerialCommandPoolTest, StopWhileAReportWaitsForItsReceiverDropsEveryCommand)
{
    StartHeld();
    std::vector<std::weak_ptr<CSerialCommandBase>> commands{pool.PeekSerialCommand()};
    for (int i = 0; i < 3; ++i) {
        auto command = std::make_shared<CSerialCommandWriteReg_MultiChannel>();
        command->m_pNotify = notify;
        commands.push_back(command);
        pool.EnqueueSerialCommand(command, false);
    }

    EXPECT_LT(TimedStop(), kStopBound);
    EXPECT_EQ(pool.QueuedCommandCount(), 0u);
    notify->receiver.Hold(false);
    notify->receiver.Drain();
    EXPECT_TRUE(notify->Reports().empty());  // a report nobody waits for is not handled
    for (const auto& command : commands) {
        EXPECT_TRUE(command.expired());
    }
}

} // namespace

// A failed cycle is retried while monitoring goes on; failures that last the whole limit
// end monitoring, and that report says so.
TEST_F(SerialCommandPoolTest, FailedCyclesEndMonitoringOnlyAfterTheLimit)
{
    SimBus bus({"--devices", "1", "--channels", "2", "--frozen"});
    UseBus(bus);
    auto device = project.AddDevice(1, 2, true);
    g_Project.m_table.Set({{0x0608, 2, 0}});
    std::vector<std::pair<COMM_RESULT, bool>> cycles;  // result, monitoring ended
    std::mutex cyclesLock;
    notify->onReport = [&](CSerialCommandBase& command, COMM_RESULT result) {
        if (command.Kind() == Kind::ReadAllStatus) {
            std::lock_guard lock(cyclesLock);
            cycles.emplace_back(result,
                                static_cast<CSerialCommandReadAllStatus_MultiChannel&>(command).m_bMonitoringEnded);
        }
    };
    pool.SetCycleFailureLimit(std::chrono::milliseconds(400));
    ResetDeviceConfirmations();
    bus.Expect("fault none 2");  // the first cycle confirms the table and the device; its bulk request fails
    bus.Expect("fault badfunc 1");
    pool.Start();
    pool.SetWatchEnabled(true);
    ASSERT_TRUE(notify->WaitForReports([](const auto& reports) { return CountReports(reports, Kind::ReadAllStatus) >= 3; }));
    {
        std::lock_guard lock(cyclesLock);
        EXPECT_EQ(cycles[0], std::make_pair(COMM_READ_ERROR, false));
        EXPECT_EQ(cycles[1].first, COMM_OK);  // the retry: table checked again, device back
    }
    EXPECT_TRUE(pool.IsWatchEnabled());
    EXPECT_TRUE(device->m_bOnline);

    bus.Expect("fault badfunc 1000000");
    ASSERT_TRUE(notify->WaitForReports([&](const auto&) {
        std::lock_guard lock(cyclesLock);
        return !cycles.empty() && cycles.back().second;
    }));
    EXPECT_FALSE(pool.IsWatchEnabled());
    EXPECT_FALSE(device->m_bOnline);
    pool.Stop();
    bus.Expect("clear");
    pool.SetCycleFailureLimit(CSerialCommandPool::kDefaultCycleFailureLimit);
}
