// The whole program monitoring the simulated bus while the bus and the user do what a plant
// does: a failed user command is only that command's failure, its box holds nothing up, the
// main unit's table and the decimal points are followed while monitoring, and nothing is
// logged that was not measured: every row is checked against the values the bus served.
#include "RunningProgram.h"

#include "comm/SerialCommandPool.h"
#include "framework/MessageBox.h"
#include "controls/ComboListCtrl.h"
#include "dialogs/DlgParam.h"
#include "dialogs/DlgParamScroll.h"
#include "history/HistoryDbAccess.h"
#include "history/SQLTaskPool.h"
#include "model/Project.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidgetItem>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>

namespace {

using namespace std::chrono_literals;

const QString kOnline = QStringLiteral("(在线)");
const QString kOffline = QStringLiteral("(未联机)");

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

// The seconds of [from, to) that hold a row of the device.
int64_t SecondsLogged(int device, int64_t from, int64_t to)
{
    return HistoryScalar("SELECT COUNT(DISTINCT stime) FROM history WHERE deviceid = " + std::to_string(device) +
                         " AND stime >= " + std::to_string(from) + " AND stime < " + std::to_string(to) + ";");
}

// The first column of the query's first row as text; empty when it gave none.
std::string HistoryText(const std::string& sql)
{
    std::string text;
    WithHistoryDb([&](CSqliteDb& db) {
        CSqliteStatement query = db.Prepare(sql);
        if (query.Step()) {
            text = query.ColumnText(0);
        }
        return true;
    });
    return text;
}

std::string After(int64_t second)
{
    return "stime > " + std::to_string(second);
}

int64_t WallSecond()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

class MonitoringStaysWhole : public RunningProgram, public ::testing::WithParamInterface<size_t> {
public:
    void FailedWriteBoxHeldOpenHoldsNothingUp();
    void ReadAllOfASilentInstrumentEndsAtOnce();
    void ReadAllSharesTheBus();
    void SilentInstrumentIsNotLogged();
    void EveryDeviceSilentIsAFailedCycle();
    void EntryChangesAreLoggedAsServed();
    void DecimalPointWriteWithItsReplyLost();
    void FailedWriteKeepsTheCyclesGoing();
    void FailedChannelReadKeepsTheCyclesGoing();
    void EntryEmptiedAndListedAgainIsFollowed();
    void CountOfZeroForThreeSecondsIsOutlived();
    void DecimalPointWrittenOrChangedAtTheInstrumentHoldsAtOnce();
    void ParameterRowsFollowTheCycle();
    void SingleFaultsApartNeverEndMonitoring();
    void ConnectRetriesATableReadOnceThenSaysWhy();
    void FailedFirstCycleAfterConnectIsRetried();
    void ZeroInstrumentIsLogged();

protected:
    void TearDown() override
    {
        GetSerialCommandPool().SetCycleFailureLimit(CSerialCommandPool::kDefaultCycleFailureLimit);
    }

    // From now on a box stays open `ms` as one no one is there to click (its own event loop
    // runs meanwhile, as a modal box's does), with `plant` run at its times into the box.
    // The seconds it was open land in heldFrom and heldTo.
    void HoldBoxesOpen(int ms, std::vector<std::pair<int, std::string>> plant = {})
    {
        SetMessageBoxHandler([this, ms, plant](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            heldFrom = WallSecond();
            QEventLoop open;
            for (const auto& [at, line] : plant) {
                QTimer::singleShot(at, &open, [this, line = line] { bus.Expect(line); });
            }
            QTimer::singleShot(ms, &open, &QEventLoop::quit);
            open.exec();
            heldTo = WallSecond();
            return IDOK;
        });
    }

    // Holds the next box open 10 s while device 1's first channel raises an alarm for 4 s;
    // then every other device was logged in every whole second of it (device 2 is silent),
    // the bus served cycles all along, and the alarm was recorded.
    void ExpectBoxHeldOpenHoldsNothingUp(const std::function<void()>& failingCommand)
    {
        StartMonitoringPastTheTableRead();
        bus.Expect("silent 2");
        HoldBoxesOpen(10000, {{2000, "alarm 1 0 1"}, {6000, "alarm 1 0 0"}});
        const int bulk = BulkRequests();
        failingCommand();
        ASSERT_TRUE(WaitFor([&] { return heldTo > 0; }, 30000));
        EXPECT_TRUE(AnyBoxContains(QStringLiteral("(COM9)通讯错误, 通讯超时")));
        EXPECT_GT(BulkRequests(), bulk + 50);
        for (int device : {1, 3}) {
            EXPECT_TRUE(WaitFor([&] { return SecondsLogged(device, heldFrom + 1, heldTo) == heldTo - heldFrom - 1; }))
                << device << ": seconds logged from the box's "
                << HistoryText("SELECT group_concat(stime - " + std::to_string(heldFrom) +
                               ") FROM (SELECT DISTINCT stime FROM history WHERE deviceid = " + std::to_string(device) +
                               " AND stime >= " + std::to_string(heldFrom) + " ORDER BY stime);")
                << ", open " << heldTo - heldFrom << " s";
        }
        EXPECT_EQ(RowsOf(2, After(heldFrom)), 0);
        const std::string inBox = " AND stime > " + std::to_string(heldFrom) + " AND stime < " + std::to_string(heldTo);
        EXPECT_GE(HistoryScalar("SELECT COUNT(*) FROM alarm WHERE deviceid = 1 AND channelid = 1 AND type = 1" + inBox + ";"), 1);
        EXPECT_TRUE(view->IsWatching());
    }

    int64_t heldFrom = 0;
    int64_t heldTo = 0;

    int BulkRequests()
    {
        const std::string answer = bus.Command("bulk");
        return answer.rfind("ok ", 0) == 0 ? std::stoi(answer.substr(3)) : -1;
    }

    bool AnyNodeEndsWith(const QString& state) const
    {
        for (int i = 0; i < kDevices; ++i) {
            if (DeviceNode(i).endsWith(state)) {
                return true;
            }
        }
        return false;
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

void MonitoringStaysWhole::FailedWriteBoxHeldOpenHoldsNothingUp()
{
    ExpectBoxHeldOpenHoldsNothingUp([&] {
        const auto device = Device(2);
        GetSerialCommandPool().QueueWriteReg(device, &device->m_channels[0], 1, device->m_nAddrBase + 0x20, 5);
    });
}

void MonitoringStaysWhole::ReadAllOfASilentInstrumentEndsAtOnce()
{
    QElapsedTimer read;
    ExpectBoxHeldOpenHoldsNothingUp([&] {
        read.start();
        GetSerialCommandPool().QueueReadAllReg(Device(2));
    });
    // One time-out ends it, not one per parameter: the box came at once.
    EXPECT_LT(read.elapsed(), 13000);
    EXPECT_FALSE(GetSerialCommandPool().IsSerialBusy());
}

// 读全部 of a healthy instrument (three dozen parameters) takes the bus time the cycles leave:
// every device is logged in every whole second around it.
void MonitoringStaysWhole::ReadAllSharesTheBus()
{
    StartMonitoringPastTheTableRead();
    const auto device = Device(1);
    const int64_t from = WallSecond();
    GetSerialCommandPool().QueueReadAllReg(device);
    ASSERT_TRUE(WaitFor([&] { return device->m_channels[0].m_bParamsLoaded && !GetSerialCommandPool().IsSerialBusy(); }));
    const int64_t to = std::max(WallSecond(), from + 3);
    for (int number = 1; number <= kDevices; ++number) {
        EXPECT_TRUE(WaitFor([&] { return SecondsLogged(number, from + 1, to) == to - from - 1; })) << number;
    }
    EXPECT_TRUE(boxes.empty());
}

// An instrument that stops answering, whether the main unit then sends zeros for it or repeats
// its last block: not logged from the moment the program can know (within 3 s of the
// silence), the others logged every second, and logged again soon after it answers.
void MonitoringStaysWhole::SilentInstrumentIsNotLogged()
{
    StartMonitoringPastTheTableRead();
    for (const char* silence : {"silent 2", "repeat 2"}) {
        bus.Expect("set 2 0 2221");
        ASSERT_TRUE(WaitFor([] { return RowsOf(2, "channelid = 1 AND " + PvIs(222.1)) > 0; })) << silence;
        const int64_t silentAt = WallSecond();
        bus.Expect(silence);
        bus.Expect("set 2 0 2222");  // what the instrument measures now, and no one hears
        ASSERT_TRUE(WaitFor([&] { return DeviceNode(1).endsWith(kOffline); })) << silence;
        EXPECT_LE(WallSecond(), silentAt + 3) << silence;
        const int64_t noticedAt = WallSecond();
        ASSERT_TRUE(WaitFor([&] { return LastStime() >= noticedAt + 3; }));
        EXPECT_EQ(RowsOf(2, After(noticedAt)), 0) << silence;
        EXPECT_EQ(RowsOf(2, After(silentAt + 3)), 0) << silence;
        EXPECT_EQ(RowsOf(2, PvIs(0)), 0) << silence;
        for (int device : {1, 3}) {
            EXPECT_EQ(SecondsLogged(device, silentAt + 1, noticedAt + 3), noticedAt + 2 - silentAt) << device;
        }
        bus.Expect("answer 2");
        const int64_t answerAt = WallSecond();
        EXPECT_TRUE(WaitFor([&] { return RowsOf(2, "channelid = 1 AND " + PvIs(222.2)) > 0; })) << silence;
        EXPECT_LE(WallSecond(), answerAt + 12) << silence;
    }
    EXPECT_TRUE(view->IsWatching());
}

// Every instrument silent behind a main unit that still answers is a failed cycle: the
// title names no cycle, the link pane says so, and the failure limit ends monitoring.
void MonitoringStaysWhole::EveryDeviceSilentIsAFailedCycle()
{
    GetSerialCommandPool().SetCycleFailureLimit(3s);
    StartMonitoringPastTheTableRead();
    for (int device = 1; device <= kDevices; ++device) {
        bus.Expect("silent " + std::to_string(device));
    }
    ASSERT_TRUE(WaitFor([&] { return NodesEndWith(kOffline); }));
    EXPECT_TRUE(WaitFor([&] {
        return !frame->windowTitle().contains(QStringLiteral("当前通讯周期")) &&
               frame->StatusPaneText(3) == QStringLiteral(" 未联机 ");
    }));
    EXPECT_TRUE(WaitFor([&] { return AnyBoxContains(QStringLiteral("监控失败")); }));
    EXPECT_FALSE(view->IsWatching());
}

// The main unit's entry of device 2 emptied, cut to 4 channels and grown back to 8: never a
// row of a value it did not serve on the scale in force, and the grown channels from their
// first read on.
void MonitoringStaysWhole::EntryChangesAreLoggedAsServed()
{
    for (int k = 0; k < 8; ++k) {
        bus.Expect("set 2 " + std::to_string(k) + " " + std::to_string(2001 + k));
    }
    StartMonitoringPastTheTableRead();
    ASSERT_TRUE(WaitFor([] { return RowsOf(2, "channelid = 8 AND " + PvIs(200.8)) > 0; }));
    // Channel 5 measures 210.5 once it is cut off: what it held before is never logged after.
    const auto servedOnly = [] {
        return HistoryScalar("SELECT COUNT(*) FROM history WHERE deviceid = 2 AND ABS(pv - (200 + channelid / 10.0)) > 0.0001 "
                             "AND NOT (channelid = 5 AND ABS(pv - 210.5) < 0.0001);");
    };
    int64_t grownAt = 0;
    for (const char* entry : {"entry 2 0", "entry 2 4", "entry 2 8"}) {
        const int64_t changedAt = WallSecond();
        bus.Expect(entry);
        if (std::string(entry) == "entry 2 4") {
            bus.Expect("set 2 4 2105");
        }
        grownAt = changedAt;
        ASSERT_TRUE(WaitFor([&] { return LastStime() >= changedAt + 4; })) << entry;
        EXPECT_EQ(servedOnly(), 0) << entry;
    }
    EXPECT_EQ(RowsOf(2, "channelid = 5 AND " + After(grownAt - 1) + " AND NOT " + PvIs(210.5)), 0);
    EXPECT_GT(RowsOf(2, "channelid = 5 AND " + After(grownAt)), 0);
    EXPECT_TRUE(view->IsWatching());
}

// A decimal point written from the list whose reply is lost: the instrument took it, so the
// values are on a scale the program has not read until it reads it; nothing is logged on the
// old one.
void MonitoringStaysWhole::DecimalPointWriteWithItsReplyLost()
{
    bus.Expect("set 1 0 1234");
    StartMonitoringPastTheTableRead();
    ASSERT_TRUE(WaitFor([] { return RowsOf(1, "channelid = 1 AND " + PvIs(123.4)) > 0; }));
    const auto device = Device(1);
    const int64_t writtenAt = WallSecond();
    bus.Expect("fault silence 3 write");  // every try of the write
    GetSerialCommandPool().QueueWriteReg(device, &device->m_channels[0], 1, device->m_nDptAddr, 2);
    ASSERT_TRUE(WaitFor([&] { return device->m_decimals[0] == 2; }));
    const int64_t readAt = WallSecond();
    ASSERT_TRUE(WaitFor([&] { return RowsOf(1, "channelid = 1 AND " + After(readAt)) > 0; }));
    EXPECT_GT(RowsOf(1, "channelid = 1 AND " + After(writtenAt)), 0);
    EXPECT_EQ(RowsOf(1, "channelid = 1 AND NOT " + PvIs(123.4)), 0);
    EXPECT_TRUE(AnyBoxContains(QStringLiteral("通讯超时")));
    EXPECT_TRUE(view->IsWatching());
}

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

// The instrument keeps its temperature (123.4) when its decimal point changes and scales the
// raw value by the new one: every row says 123.4, or 123 on no decimals, except on the old
// scale within 3 s of a change at the front panel, which the program cannot know sooner.
void MonitoringStaysWhole::DecimalPointWrittenOrChangedAtTheInstrumentHoldsAtOnce()
{
    bus.Expect("set 1 0 1234");
    StartMonitoringPastTheTableRead();
    const auto device = Device(1);
    ASSERT_TRUE(WaitFor([] { return RowsOf(1, "channelid = 1 AND " + PvIs(123.4)) > 0; }));

    // Written from the list: the new scale from the next logged second on, nothing on the old.
    const int64_t writtenAt = WallSecond();
    GetSerialCommandPool().QueueWriteReg(device, &device->m_channels[0], 1, device->m_nDptAddr, 0);
    ASSERT_TRUE(WaitFor([&] { return RowsOf(1, "channelid = 1 AND " + PvIs(123) + " AND " + After(writtenAt)) > 0; }));
    EXPECT_EQ(RowsOf(1, "channelid = 1 AND " + After(writtenAt) + " AND NOT " + PvIs(123) + " AND NOT " + PvIs(123.4)), 0);

    // Changed at the instrument's front panel: followed within the confirmations' turn.
    const int64_t changedAt = WallSecond();
    bus.Expect("set 1 0x10 2");
    EXPECT_TRUE(WaitFor([&] { return device->m_decimals[0] == 2; }));
    EXPECT_LE(WallSecond(), changedAt + 3);
    const int64_t followedAt = WallSecond();
    ASSERT_TRUE(WaitFor([&] { return RowsOf(1, "channelid = 1 AND " + PvIs(123.4) + " AND " + After(followedAt)) > 0; }));
    EXPECT_EQ(RowsOf(1, "channelid = 1 AND " + PvIs(12340) + " AND " + After(changedAt + 3)), 0);
    EXPECT_EQ(RowsOf(1, "channelid = 1 AND " + After(followedAt) + " AND NOT " + PvIs(123.4)), 0);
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
    // The first cycle's read of the table asks a lost reply again: the faults go past it.
    StartMonitoringPastTheTableRead();
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    for (int fault = 0; fault < 2; ++fault) {
        if (fault > 0) {
            // Good cycles for longer than the failure limit since the first fault.
            ASSERT_TRUE(WaitFor([&] { return sinceFirst.elapsed() >= 4000; }));
        }
        // Two replies lost: confirmations' or a bulk reply, each taking what it read offline.
        bus.Expect("fault silence 2");
        ASSERT_TRUE(WaitFor([&] { return AnyNodeEndsWith(kOffline); }, 5000)) << fault;
        ASSERT_TRUE(WaitFor([&] { return NodesEndWith(kOnline); })) << fault;
    }
    EXPECT_TRUE(view->IsWatching());
    EXPECT_TRUE(GetSerialCommandPool().IsWatchEnabled());
    EXPECT_FALSE(AnyBoxContains(QStringLiteral("监控失败")));
}

void MonitoringStaysWhole::ConnectRetriesATableReadOnceThenSaysWhy()
{
    ASSERT_TRUE(WaitFor([] { return GetSerialCommandPool().QueuedCommandCount() == 0; }));  // the connect's cycle ran
    bus.Expect("fault silence 1");
    frame->ConnectAllDevices();
    ASSERT_TRUE(WaitFor([] { return QApplication::overrideCursor() == nullptr; }));
    QCoreApplication::processEvents();  // the boxes its report brings
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(NodesEndWith(kOnline));

    ASSERT_TRUE(WaitFor([] { return GetSerialCommandPool().QueuedCommandCount() == 0; }));  // the connect's cycle ran
    bus.Expect("fault silence 2");
    frame->ConnectAllDevices();
    ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes.back(), QStringLiteral("(COM9)通讯错误, 通讯超时\n读取主机设备表失败，设备未联机！"));
    EXPECT_TRUE(NodesEndWith(kOffline));
}

void MonitoringStaysWhole::FailedFirstCycleAfterConnectIsRetried()
{
    // The connect's five requests (count, entries, three decimal points) are answered, the
    // first cycle's two (its check of the table, its bulk request) are lost.
    bus.Expect("fault none 5");
    bus.Expect("fault silence 2");
    const int bulk = BulkRequests();
    frame->ConnectAllDevices();
    // The failed cycle is retried: a second bulk request, answered.
    ASSERT_TRUE(WaitFor([&] { return BulkRequests() > bulk + 1 && GetSerialCommandPool().QueuedCommandCount() == 0; }));
    EXPECT_TRUE(WaitFor([&] { return NodesEndWith(kOnline) && TilesShow(ShowsLive); }));
    EXPECT_TRUE(boxes.empty());
    StartMonitoring();
    EXPECT_TRUE(view->IsWatching());
}

// An instrument that answers and whose PVs, SVs and status words are all 0: a reading, logged
// as 0.0 in every second and shown, while monitoring goes on.
void MonitoringStaysWhole::ZeroInstrumentIsLogged()
{
    for (int k = 0; k < 8; ++k) {
        for (int first : {0x00, 0x08, 0x18}) {
            bus.Expect("set 2 " + std::to_string(first + k) + " 0");
        }
    }
    StartMonitoringPastTheTableRead();
    const int64_t from = WallSecond() + 1;
    ASSERT_TRUE(WaitFor([&] { return LastStime() >= from + 10; }));
    EXPECT_GE(SecondsLogged(2, from, from + 10), 9);
    EXPECT_EQ(RowsOf(2, "stime >= " + std::to_string(from) + " AND NOT " + PvIs(0)), 0);
    EXPECT_TRUE(DeviceNode(1).endsWith(kOnline));
    EXPECT_TRUE(view->IsWatching());
}

struct PlantCase {
    const char* name;
    void (MonitoringStaysWhole::*run)();
};

const PlantCase kPlantCases[] = {
    {"FailedWriteBoxHeldOpen", &MonitoringStaysWhole::FailedWriteBoxHeldOpenHoldsNothingUp},
    {"ReadAllOfSilentInstrument", &MonitoringStaysWhole::ReadAllOfASilentInstrumentEndsAtOnce},
    {"ReadAllSharesTheBus", &MonitoringStaysWhole::ReadAllSharesTheBus},
    {"SilentInstrument", &MonitoringStaysWhole::SilentInstrumentIsNotLogged},
    {"EveryDeviceSilent", &MonitoringStaysWhole::EveryDeviceSilentIsAFailedCycle},
    {"EntryChanges", &MonitoringStaysWhole::EntryChangesAreLoggedAsServed},
    {"DecimalPointWriteReplyLost", &MonitoringStaysWhole::DecimalPointWriteWithItsReplyLost},
    {"FailedWrite", &MonitoringStaysWhole::FailedWriteKeepsTheCyclesGoing},
    {"FailedChannelRead", &MonitoringStaysWhole::FailedChannelReadKeepsTheCyclesGoing},
    {"EntryEmptiedAndListedAgain", &MonitoringStaysWhole::EntryEmptiedAndListedAgainIsFollowed},
    {"CountZeroForThreeSeconds", &MonitoringStaysWhole::CountOfZeroForThreeSecondsIsOutlived},
    {"DecimalPoint", &MonitoringStaysWhole::DecimalPointWrittenOrChangedAtTheInstrumentHoldsAtOnce},
    {"ParameterRowsFollow", &MonitoringStaysWhole::ParameterRowsFollowTheCycle},
    {"SingleFaultsApart", &MonitoringStaysWhole::SingleFaultsApartNeverEndMonitoring},
    {"ConnectTableRetry", &MonitoringStaysWhole::ConnectRetriesATableReadOnceThenSaysWhy},
    {"FirstCycleRetried", &MonitoringStaysWhole::FailedFirstCycleAfterConnectIsRetried},
    {"ZeroInstrument", &MonitoringStaysWhole::ZeroInstrumentIsLogged},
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
