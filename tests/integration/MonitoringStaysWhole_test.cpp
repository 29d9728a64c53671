// The whole program monitoring the simulated bus while the bus and the user do what a plant
// does: a failed user command is only that command's failure, the main unit's table and the
// decimal points are followed while monitoring, and nothing is logged that was not measured.
// One case per process: the program's start-up runs once per process.
#include "RunningProgram.h"

#include "comm/SerialCommandPool.h"
#include "controls/ComboListCtrl.h"
#include "dialogs/DlgParam.h"
#include "dialogs/DlgParamScroll.h"
#include "history/HistoryDbAccess.h"
#include "history/SQLTaskPool.h"
#include "model/Project.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QElapsedTimer>
#include <QTreeWidgetItem>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

using namespace std::chrono_literals;

const QString kOnline = QStringLiteral("(在线)");
const QString kOffline = QStringLiteral("(未联机)");

// One number of the history log; -1 when the query gave no row.
int64_t HistoryScalar(const std::string& sql)
{
    int64_t value = -1;
    WithHistoryDb([&](CSqliteDb& db) {
        CSqliteStatement query = db.Prepare(sql);
        if (query.Step()) {
            value = query.ColumnInt64(0);
        }
        return true;
    });
    return value;
}

// The second last logged; -1 before the first.
int64_t LastStime()
{
    return HistoryScalar("SELECT COALESCE(MAX(stime), -1) FROM history;");
}

// The condition that a row's value is `value`.
std::string PvIs(double value)
{
    return "ABS(pv - " + std::to_string(value) + ") < 0.0001";
}

int64_t RowsOf(int device, const std::string& where)
{
    return HistoryScalar("SELECT COUNT(*) FROM history WHERE deviceid = " + std::to_string(device) + " AND " + where + ";");
}

}  // namespace

class MonitoringStaysWhole : public RunningProgram, public ::testing::WithParamInterface<size_t> {
public:
    void FailedWriteKeepsTheCyclesGoing();
    void FailedChannelReadKeepsTheCyclesGoing();
    void EntryEmptiedAndListedAgainIsFollowed();
    void CountOfZeroForThreeSecondsIsOutlived();
    void DecimalPointWrittenOrChangedAtTheInstrumentHoldsAtOnce();
    void ParameterRowsFollowTheCycle();
    void SingleFaultsApartNeverEndMonitoring();
    void ConnectRetriesATableReadOnceThenSaysWhy();
    void FailedFirstCycleAfterConnectIsRetried();
    void DeviceThatStopsAnsweringIsOfflineUntilReconnected();

protected:
    void TearDown() override
    {
        CSerialCommandPool& pool = GetSerialCommandPool();
        pool.SetCycleFailureLimit(CSerialCommandPool::kDefaultCycleFailureLimit);
        pool.SetTableRefreshPeriod(CSerialCommandPool::kDefaultTableRefreshPeriod);
    }

    int BulkRequests()
    {
        const std::string answer = bus.Command("bulk");
        return answer.rfind("ok ", 0) == 0 ? std::stoi(answer.substr(3)) : -1;
    }

    bool NodesEndWith(const QString& state) const
    {
        for (int i = 0; i < kDevices; ++i) {
            if (!DeviceNode(i).endsWith(state)) {
                return false;
            }
        }
        return true;
    }

    bool AnyBoxContains(const QString& text) const
    {
        return std::any_of(boxes.begin(), boxes.end(), [&](const QString& box) { return box.contains(text); });
    }

    std::shared_ptr<CDevice> Device(int number) const
    {
        for (const auto& device : g_Project.Devices()) {
            if (device->m_nDeviceId == number) {
                return device;
            }
        }
        return nullptr;
    }

    // Starts monitoring and waits for the cycles after the start's read of the table and the
    // decimal points (which would find a device silenced meanwhile offline).
    void StartMonitoringPastTheTableRead()
    {
        const int bulk = BulkRequests();
        StartMonitoring();
        ASSERT_TRUE(view->IsWatching());
        ASSERT_TRUE(WaitFor([&] { return BulkRequests() >= bulk + 2; }));
    }

    // Monitoring as it was: cycles on the bus, logging, the title's cycle time, and device 1's
    // rows follow its instrument.
    void ExpectMonitoringGoesOn()
    {
        const int bulk = BulkRequests();
        EXPECT_TRUE(WaitFor([&] { return BulkRequests() >= bulk + 5; }));
        EXPECT_TRUE(view->IsWatching());
        EXPECT_TRUE(GetSerialCommandPool().IsWatchEnabled());
        EXPECT_TRUE(GetSQLTaskPool().m_bLogging);
        EXPECT_TRUE(WaitFor([&] { return frame->windowTitle().contains(QStringLiteral("当前通讯周期")); }));
        bus.Expect("set 1 0 4321");
        EXPECT_TRUE(WaitFor([] { return RowsOf(1, "channelid = 1 AND " + PvIs(432.1)) > 0; }));
        bus.Expect("set 1 0 4322");
        EXPECT_TRUE(WaitFor([] { return RowsOf(1, "channelid = 1 AND " + PvIs(432.2)) > 0; }));
    }
};

void MonitoringStaysWhole::FailedWriteKeepsTheCyclesGoing()
{
    StartMonitoringPastTheTableRead();
    bus.Expect("silent 2");
    const auto device = Device(2);
    GetSerialCommandPool().QueueWriteReg(device, &device->m_channels[0], 1, device->m_nAddrBase + 0x20, 5);
    ASSERT_TRUE(WaitFor([&] { return AnyBoxContains(QStringLiteral("(COM9)通讯错误, 通讯超时")); }));
    ExpectMonitoringGoesOn();
}

void MonitoringStaysWhole::FailedChannelReadKeepsTheCyclesGoing()
{
    StartMonitoringPastTheTableRead();
    bus.Expect("silent 2");
    const auto device = Device(2);
    GetSerialCommandPool().QueueReadSingleChannelRegs(device, &device->m_channels[0]);
    ASSERT_TRUE(WaitFor([&] { return AnyBoxContains(QStringLiteral("(COM9)通讯错误, 通讯超时")); }));
    ExpectMonitoringGoesOn();
}

void MonitoringStaysWhole::EntryEmptiedAndListedAgainIsFollowed()
{
    GetSerialCommandPool().SetTableRefreshPeriod(1s);
    StartMonitoring();
    ASSERT_TRUE(view->IsWatching());
    ASSERT_TRUE(WaitFor([] { return RowsOf(2, "1") > 0; }));

    bus.Expect("entry 2 0");
    ASSERT_TRUE(WaitFor([&] { return DeviceNode(1).endsWith(kOffline); }));
    EXPECT_TRUE(WaitFor([&] { return AnyBoxContains(QStringLiteral("设备2：主机设备表中没有此设备，不监控")); }));
    EXPECT_EQ(DeviceNode(0).right(4), kOnline);
    // Two more seconds logged: device 1's, none of device 2's.
    const int64_t emptiedAt = LastStime();
    ASSERT_TRUE(WaitFor([&] { return LastStime() >= emptiedAt + 3; }));
    EXPECT_EQ(RowsOf(2, "stime > " + std::to_string(emptiedAt + 1)), 0);
    EXPECT_GT(RowsOf(1, "stime > " + std::to_string(emptiedAt + 1)), 0);

    bus.Expect("entry 2 8");
    ASSERT_TRUE(WaitFor([&] { return DeviceNode(1).endsWith(kOnline); }));
    EXPECT_TRUE(frame->StatusPaneText(0).contains(QStringLiteral("设备2重新列入主机设备表"))) << frame->StatusPaneText(0).toStdString();
    const int64_t listedAt = LastStime();
    EXPECT_TRUE(WaitFor([&] { return RowsOf(2, "stime > " + std::to_string(listedAt)) > 0; }));
    EXPECT_TRUE(view->IsWatching());
    EXPECT_FALSE(AnyBoxContains(QStringLiteral("监控失败")));
}

void MonitoringStaysWhole::CountOfZeroForThreeSecondsIsOutlived()
{
    StartMonitoring();
    ASSERT_TRUE(view->IsWatching());
    bus.Expect("table 0");
    ASSERT_TRUE(WaitFor([&] { return NodesEndWith(kOffline); }));
    // The main unit restarts: three seconds without devices, as the plant saw it.
    QElapsedTimer restart;
    restart.start();
    EXPECT_TRUE(WaitFor([&] { return restart.elapsed() >= 3000; }));
    EXPECT_TRUE(view->IsWatching());
    EXPECT_FALSE(frame->windowTitle().contains(QStringLiteral("当前通讯周期")));

    bus.Expect("table 3");
    ASSERT_TRUE(WaitFor([&] { return NodesEndWith(kOnline); }));
    EXPECT_TRUE(WaitFor([] { return TilesShow(ShowsLive); }));
    const int64_t backAt = LastStime();
    for (int device = 1; device <= kDevices; ++device) {
        EXPECT_TRUE(WaitFor([&] { return RowsOf(device, "stime > " + std::to_string(backAt)) > 0; })) << device;
    }
    EXPECT_TRUE(view->IsWatching());
    EXPECT_FALSE(AnyBoxContains(QStringLiteral("监控失败")));
}

void MonitoringStaysWhole::DecimalPointWrittenOrChangedAtTheInstrumentHoldsAtOnce()
{
    bus.Expect("set 1 0 1234");
    StartMonitoring();
    ASSERT_TRUE(view->IsWatching());
    const auto device = Device(1);
    ASSERT_TRUE(WaitFor([] { return RowsOf(1, "channelid = 1 AND " + PvIs(123.4)) > 0; }));

    // Written from the list: the new scale from the next logged second on, nothing on the old.
    const int before = bus.RequestCount();
    GetSerialCommandPool().QueueWriteReg(device, &device->m_channels[0], 1, device->m_nDptAddr, 0);
    ASSERT_TRUE(WaitFor([&] { return bus.RequestCount() > before + 2 && device->m_decimals[0] == 0; }));
    const int64_t writtenAt = LastStime();
    ASSERT_TRUE(WaitFor([&] { return RowsOf(1, "channelid = 1 AND " + PvIs(1234) + " AND stime > " + std::to_string(writtenAt)) > 0; }));
    EXPECT_EQ(RowsOf(1, "channelid = 1 AND " + PvIs(123.4) + " AND stime > " + std::to_string(writtenAt)), 0);

    // Changed at the instrument's front panel: followed within the table's refresh.
    GetSerialCommandPool().SetTableRefreshPeriod(1s);
    bus.Expect("set 1 0x10 2");
    EXPECT_TRUE(WaitFor([&] { return device->m_decimals[0] == 2; }));
    EXPECT_TRUE(WaitFor([] { return RowsOf(1, "channelid = 1 AND " + PvIs(12.34)) > 0; }));
    EXPECT_TRUE(view->IsWatching());
}

void MonitoringStaysWhole::ParameterRowsFollowTheCycle()
{
    frame->GetClassView()->OnTreeDoubleClick(frame->GetClassView()->RootItem()->child(1)->child(0));
    ASSERT_TRUE(WaitFor([&] { return view->GetSelectedPage() == 1; }));
    const CComboListCtrl& rows = *view->ParamScrollPage()->ParamList()->List();
    const auto RowText = [&](const QString& name) {
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (rows.ItemText(row, 2) == name) {
                return rows.ItemText(row, 3);
            }
        }
        return QString();
    };
    StartMonitoring();
    ASSERT_TRUE(view->IsWatching());
    for (const auto& [pv, sv] : {std::pair{"1111", "2222"}, std::pair{"1112", "2223"}}) {
        bus.Expect(std::string("set 1 0 ") + pv);
        bus.Expect(std::string("set 1 8 ") + sv);
        EXPECT_TRUE(WaitFor([&] {
            return RowText(QStringLiteral("测量值")) == QLatin1String(pv) &&
                   RowText(QStringLiteral("设定值")) == QLatin1String(sv);
        })) << pv << " " << RowText(QStringLiteral("测量值")).toStdString() << " " << RowText(QStringLiteral("设定值")).toStdString();
    }
}

void MonitoringStaysWhole::SingleFaultsApartNeverEndMonitoring()
{
    GetSerialCommandPool().SetCycleFailureLimit(3s);
    StartMonitoring();
    ASSERT_TRUE(view->IsWatching());
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    for (int fault = 0; fault < 2; ++fault) {
        if (fault > 0) {
            // Good cycles for longer than the failure limit since the first fault.
            ASSERT_TRUE(WaitFor([&] { return sinceFirst.elapsed() >= 4000; }));
        }
        bus.Expect("fault silence 1");
        ASSERT_TRUE(WaitFor([&] { return NodesEndWith(kOffline); }, 5000)) << fault;
        ASSERT_TRUE(WaitFor([&] { return NodesEndWith(kOnline); })) << fault;
    }
    EXPECT_TRUE(view->IsWatching());
    EXPECT_TRUE(GetSerialCommandPool().IsWatchEnabled());
    EXPECT_FALSE(AnyBoxContains(QStringLiteral("监控失败")));
}

void MonitoringStaysWhole::ConnectRetriesATableReadOnceThenSaysWhy()
{
    bus.Expect("fault silence 1");
    ASSERT_TRUE(ConnectAllDevices(*frame));
    EXPECT_TRUE(boxes.empty());

    bus.Expect("fault silence 2");
    frame->ConnectAllDevices();
    ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes.back(), QStringLiteral("(COM9)通讯错误, 通讯超时\n读取主机设备表失败，设备未联机！"));
    EXPECT_TRUE(NodesEndWith(kOffline));
}

void MonitoringStaysWhole::FailedFirstCycleAfterConnectIsRetried()
{
    // The connect's five requests (count, entries, three decimal points) are answered, the
    // first cycle's first is lost.
    bus.Expect("fault none 5");
    bus.Expect("fault silence 1");
    const int bulk = BulkRequests();
    frame->ConnectAllDevices();
    // The failed cycle sends no bulk request (its table read is lost); its retry does.
    ASSERT_TRUE(WaitFor([&] { return BulkRequests() > bulk && GetSerialCommandPool().QueuedCommandCount() == 0; }));
    EXPECT_TRUE(WaitFor([&] { return NodesEndWith(kOnline) && TilesShow(ShowsLive); }));
    EXPECT_TRUE(boxes.empty());
    StartMonitoring();
    EXPECT_TRUE(view->IsWatching());
}

void MonitoringStaysWhole::DeviceThatStopsAnsweringIsOfflineUntilReconnected()
{
    GetSerialCommandPool().SetTableRefreshPeriod(1s);
    StartMonitoring();
    ASSERT_TRUE(view->IsWatching());
    // Its decimal point cannot be read with the table: its block's values are on no known scale.
    bus.Expect("silent 2");
    ASSERT_TRUE(WaitFor([&] { return DeviceNode(1).endsWith(kOffline); }));
    EXPECT_EQ(DeviceNode(0).right(4), kOnline);
    frame->OnStopMonitor();
    GetSerialCommandPool().SetTableRefreshPeriod(CSerialCommandPool::kDefaultTableRefreshPeriod);

    bus.Expect("answer 2");
    ASSERT_TRUE(ConnectAllDevices(*frame));
    // The connect's cycle, reported: it keeps every device the connect found.
    const int bulk = BulkRequests();
    ASSERT_TRUE(WaitFor([&] { return BulkRequests() > bulk && GetSerialCommandPool().QueuedCommandCount() == 0; }));
    EXPECT_TRUE(NodesEndWith(kOnline));
    EXPECT_TRUE(WaitFor([] { return TilesShow(ShowsLive); }));
}

struct PlantCase {
    const char* name;
    void (MonitoringStaysWhole::*run)();
};

const PlantCase kPlantCases[] = {
    {"FailedWrite", &MonitoringStaysWhole::FailedWriteKeepsTheCyclesGoing},
    {"FailedChannelRead", &MonitoringStaysWhole::FailedChannelReadKeepsTheCyclesGoing},
    {"EntryEmptiedAndListedAgain", &MonitoringStaysWhole::EntryEmptiedAndListedAgainIsFollowed},
    {"CountZeroForThreeSeconds", &MonitoringStaysWhole::CountOfZeroForThreeSecondsIsOutlived},
    {"DecimalPoint", &MonitoringStaysWhole::DecimalPointWrittenOrChangedAtTheInstrumentHoldsAtOnce},
    {"ParameterRowsFollow", &MonitoringStaysWhole::ParameterRowsFollowTheCycle},
    {"SingleFaultsApart", &MonitoringStaysWhole::SingleFaultsApartNeverEndMonitoring},
    {"ConnectTableRetry", &MonitoringStaysWhole::ConnectRetriesATableReadOnceThenSaysWhy},
    {"FirstCycleRetried", &MonitoringStaysWhole::FailedFirstCycleAfterConnectIsRetried},
    {"SilentDeviceReconnected", &MonitoringStaysWhole::DeviceThatStopsAnsweringIsOfflineUntilReconnected},
};

std::string PlantCaseName(const ::testing::TestParamInfo<size_t>& info)
{
    return kPlantCases[info.param].name;
}

TEST_P(MonitoringStaysWhole, Case)
{
    ASSERT_TRUE(Start());
    (this->*kPlantCases[GetParam()].run)();
}

INSTANTIATE_TEST_SUITE_P(Plant, MonitoringStaysWhole, ::testing::Range<size_t>(0, std::size(kPlantCases)), PlantCaseName);
