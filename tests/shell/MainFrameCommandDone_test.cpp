// The main frame's handling of finished serial commands, through the real frame, view, pages
// and project pane: what the user sees and what is current afterwards.
#include "MainFrameFixture.h"

#include "comm/SerialCommandPool.h"
#include "comm/SerialCommands.h"
#include "controls/ComboListCtrl.h"
#include "dialogs/CurrentSelection.h"
#include "dialogs/DlgParam.h"
#include "dialogs/DlgParamScroll.h"
#include "dialogs/DlgScroll.h"
#include "history/SQLTaskPool.h"
#include "model/Project.h"
#include "model/SerialSettings.h"
#include "shell/ClassView.h"
#include "shell/FrameNotifyTarget.h"
#include "shell/MainFramePages.h"

#include <QTreeWidgetItem>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using K = SerialCommandKind;

constexpr K kAllKinds[] = {K::GetMainAllDevice, K::ReadSinglePlcStatus, K::ReadAllReg,    K::ReadSingleChannelRegs,
                           K::WatchStart,       K::ReadAllStatus,       K::WriteReg,      K::OnceReadAllPlcConnect};

std::shared_ptr<CSerialCommandBase> MakeCommand(K kind, const std::shared_ptr<CDevice>& device = nullptr,
                                                uint32_t channel = 0)
{
    std::shared_ptr<CSerialCommandBase> command;
    switch (kind) {
    case K::GetMainAllDevice: command = std::make_shared<CSerialCommandGetMainAllDevice>(); break;
    case K::ReadSinglePlcStatus: command = std::make_shared<CSerialCommandReadSinglePlcStatus_MultiChannel>(); break;
    case K::ReadAllReg: command = std::make_shared<CSerialCommandReadAllReg_MultiChannel>(); break;
    case K::ReadSingleChannelRegs:
        command = std::make_shared<CSerialCommandReadSingleChannelRegs_MultiChannel>();
        break;
    case K::WatchStart: command = std::make_shared<CSerialCommandWatchStart_MultiChannel>(); break;
    case K::ReadAllStatus: command = std::make_shared<CSerialCommandReadAllStatus_MultiChannel>(); break;
    case K::WriteReg: command = std::make_shared<CSerialCommandWriteReg_MultiChannel>(); break;
    case K::OnceReadAllPlcConnect:
        command = std::make_shared<CSerialCommandOnceReadAllPlcConnect_MultiChannel>();
        break;
    }
    command->m_pDevice = device;
    command->m_pChannel = device ? &device->m_channels[channel] : nullptr;
    return command;
}

class CommandDoneTest : public MainFrameTest {
protected:
    CommandDoneTest()
    {
        g_Project.m_bLoaded = true;
        g_SerialPortNumber = 4;
    }

    QString DeviceNodeText(int i) const { return frame->GetClassView()->RootItem()->child(1 + i)->text(0); }
};

}  // namespace

TEST_F(CommandDoneTest, ReportsOfOtherWindowsAreIgnored)
{
    auto command = std::make_shared<CSerialCommandGetMainAllDevice>();
    EXPECT_EQ(frame->OnSerialCommandDone(command.get(), COMM_OK), 0);
    command->m_pNotify = std::make_shared<FrameNotifyTarget>(nullptr);
    EXPECT_EQ(frame->OnSerialCommandDone(command.get(), COMM_OK), 0);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Norbek —— TervanaQM6"));
    EXPECT_EQ(Report(command, COMM_OK), 1);
    // No cycle runs: the title names none.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Norbek —— TervanaQM6"));
}

// Whatever the command changed on the worker's side, after its report the tree and the status
// bar show the online flags and the link state the program holds.
TEST_F(CommandDoneTest, EveryReportShowsTheHeldOnlineAndLinkStates)
{
    auto device = AddProjectDevice(1, 2, true, "炉1");
    frame->GetClassView()->RefreshTree();
    for (K kind : kAllKinds) {
        for (COMM_RESULT result : {COMM_OK, COMM_TIMEOUT}) {
            for (bool online : {false, true}) {
                device->m_bOnline = online;
                GetSerialCommandPool().SetLinkOnline(online);
                Report(MakeCommand(kind), result);
                DeliverPosted();
                const std::string which = std::to_string(static_cast<int>(kind)) + "/" + std::to_string(result);
                // A failed cycle knows no device's values: every device goes offline.
                const bool deviceOnline = online && !(kind == K::ReadAllStatus && result != COMM_OK);
                EXPECT_EQ(DeviceNodeText(0), deviceOnline ? QStringLiteral("1:炉1  (在线)") : QStringLiteral("1:炉1  (未联机)"))
                    << which;
                // The link stands while the main unit answered and a device answers.
                EXPECT_EQ(frame->StatusPaneText(3), deviceOnline ? QStringLiteral(" 已联机 ") : QStringLiteral(" 未联机 "))
                    << which;
            }
        }
    }
}

// A failure is told once in a box, except those of commands without a device that are not a
// start of monitoring, a scan or a cycle, and the online check, whose result the tree shows.
// A failed user command is only its own failure: monitoring goes on; a failed start ends it
// whole (no cycles, no logging, the view not watching).
TEST_F(CommandDoneTest, FailuresAreToldOnceOrShownInTheTree)
{
    struct Case {
        K kind;
        bool withDevice;
        QString box;  // empty: none
        bool endsMonitoring;
    };
    const QString timedOut = QString::fromStdString(FormatCommResult(COMM_TIMEOUT, 4));
    const Case cases[] = {
        {K::WatchStart, false, timedOut, true},
        {K::WatchStart, true, timedOut, true},
        {K::ReadSingleChannelRegs, true, timedOut, false},
        {K::ReadSingleChannelRegs, false, {}, false},
        {K::ReadAllReg, true, timedOut, false},
        {K::WriteReg, true, timedOut, false},
        {K::WriteReg, false, {}, false},
        {K::ReadAllStatus, false, {}, false},  // retried; only a minute of failures is told
        {K::OnceReadAllPlcConnect, false, {}, false},
        {K::GetMainAllDevice, false, timedOut, false},
    };
    auto device = AddProjectDevice(1, 2, true);
    CSerialCommandPool& pool = GetSerialCommandPool();
    for (const Case& c : cases) {
        device->m_bOnline = true;
        boxes.clear();
        view->SetWatching(true);
        pool.SetWatchEnabled(true);
        GetSQLTaskPool().m_bLogging = true;
        Report(MakeCommand(c.kind, c.withDevice ? device : nullptr), COMM_TIMEOUT);
        const std::string which = std::to_string(static_cast<int>(c.kind)) + (c.withDevice ? " with device" : "");
        EXPECT_EQ(pool.IsWatchEnabled(), !c.endsMonitoring) << which;
        EXPECT_EQ(GetSQLTaskPool().m_bLogging, !c.endsMonitoring) << which;
        EXPECT_EQ(view->IsWatching(), !c.endsMonitoring) << which;
        frame->OnStopMonitor();
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.empty()) << which;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << which;
        EXPECT_EQ(boxes[0].text, c.box) << which;
        EXPECT_EQ(device->m_bOnline, !c.withDevice && c.kind != K::ReadAllStatus) << which;
    }
}

// The report returns before any box is shown, so the serial worker goes on while it is open;
// a failure repeated while its box waits or is open brings no second box.
TEST_F(CommandDoneTest, BoxesComeAfterTheReportAndRepeatsDoNotPileUp)
{
    auto device = AddProjectDevice(1, 2, true);
    const auto write = MakeCommand(K::WriteReg, device);
    write->m_pNotify = frame->NotifyTarget();
    for (int repeat = 0; repeat < 3; ++repeat) {
        EXPECT_EQ(frame->OnSerialCommandDone(write.get(), COMM_TIMEOUT), 1);
    }
    EXPECT_TRUE(boxes.empty());
    QCoreApplication::sendPostedEvents(frame.get(), QEvent::MetaCall);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromStdString(FormatCommResult(COMM_TIMEOUT, 4)));
    Report(write, COMM_TIMEOUT);
    EXPECT_EQ(boxes.size(), 2u);  // told again once the first was closed
}

TEST_F(CommandDoneTest, FailedMonitoringCycleStopsMonitoringAndShowsEveryDeviceOffline)
{
    g_pCurDevice = AddProjectDevice(1, 2, true);
    auto other = AddProjectDevice(2, 2, true);
    frame->GetClassView()->RefreshTree();
    view->SetWatching(true);
    GetSerialCommandPool().SetWatchEnabled(true);
    GetSerialCommandPool().SetLinkOnline(true);
    frame->UpdateStatusBar();
    // The box finds the tree and the status bar already showing the failure.
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        boxes.push_back({request.text});
        EXPECT_EQ(DeviceNodeText(0), QStringLiteral("1:设备1  (未联机)"));
        EXPECT_EQ(DeviceNodeText(1), QStringLiteral("2:设备2  (未联机)"));
        return IDOK;
    });
    GetSerialCommandPool().SetLinkOnline(false);
    auto cycle = std::make_shared<CSerialCommandReadAllStatus_MultiChannel>();
    cycle->m_bMonitoringEnded = true;
    GetSQLTaskPool().m_bLogging = true;
    EXPECT_EQ(Report(cycle, COMM_TIMEOUT), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("(COM4)监控失败，请检查设备是否正常联机！"));
    EXPECT_FALSE(GetSQLTaskPool().m_bLogging);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Norbek —— TervanaQM6"));
    EXPECT_FALSE(view->IsWatching());
    EXPECT_FALSE(GetSerialCommandPool().IsWatchEnabled());
    EXPECT_FALSE(g_pCurDevice->m_bOnline);
    EXPECT_FALSE(other->m_bOnline);
    EXPECT_EQ(frame->StatusPaneText(3), QStringLiteral(" 未联机 "));
}

// A scan that finds a table the bus cannot serve names its count and the limit.
TEST_F(CommandDoneTest, RefusedTableIsNamedInItsBox)
{
    auto scan = std::make_shared<CSerialCommandGetMainAllDevice>();
    for (int count : {16, -1}) {
        boxes.clear();
        scan->m_tableReport.refusedCount = count;
        Report(scan, COMM_READ_ERROR);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  QStringLiteral("主机设备表列出 %1 台设备，本程序最多支持 15 台，设备未改变！").arg(count));
    }
}

// A failed cycle within the failure limit keeps monitoring and logging: the devices show
// offline and the title names no cycle until a cycle succeeds.
TEST_F(CommandDoneTest, FailedCycleWithinTheLimitKeepsMonitoring)
{
    g_pCurDevice = AddProjectDevice(1, 2, true);
    frame->GetClassView()->RefreshTree();
    view->SetWatching(true);
    GetSerialCommandPool().SetWatchEnabled(true);
    GetSQLTaskPool().m_bLogging = true;
    Report(MakeCommand(K::ReadAllStatus), COMM_OK);
    EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("当前通讯周期")));

    Report(MakeCommand(K::ReadAllStatus), COMM_TIMEOUT);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(view->IsWatching());
    EXPECT_TRUE(GetSerialCommandPool().IsWatchEnabled());
    EXPECT_TRUE(GetSQLTaskPool().m_bLogging);
    EXPECT_FALSE(g_pCurDevice->m_bOnline);
    EXPECT_EQ(DeviceNodeText(0), QStringLiteral("1:设备1  (未联机)"));
    EXPECT_FALSE(frame->windowTitle().contains(QStringLiteral("当前通讯周期")));
    Report(MakeCommand(K::ReadAllStatus), COMM_OK);
    EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("当前通讯周期")));
    frame->OnStopMonitor();
    EXPECT_FALSE(GetSQLTaskPool().m_bLogging);
}

// The differences of the table from the project are told once per connect.
TEST_F(CommandDoneTest, TableDifferencesAreToldOncePerConnect)
{
    AddProjectDevice(1, 2, true);
    for (int connect = 0; connect < 2; ++connect) {
        frame->ConnectAllDevices();
        GetSerialCommandPool().ClearSerialCommands();
        boxes.clear();
        for (int report = 0; report < 2; ++report) {
            auto command = MakeCommand(report == 0 ? K::OnceReadAllPlcConnect : K::ReadAllStatus);
            command->m_tableReport.differences = {"设备3：主机设备表中没有此设备，不监控"};
            Report(command, COMM_OK);
            DeliverPosted();
        }
        ASSERT_EQ(boxes.size(), 1u) << connect;
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("设备3：主机设备表中没有此设备，不监控")));
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("获取设备")));
    }
    GetSerialCommandPool().ClearSerialCommands();
}

// 一键联机 shows the wait (cursor, first status pane) until its report.
TEST_F(CommandDoneTest, OnlineCheckShowsTheWaitUntilItsReport)
{
    AddProjectDevice(1, 2, false);
    frame->ConnectAllDevices();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(frame->StatusPaneText(0), QStringLiteral("正在联机，请稍候..."));
    GetSerialCommandPool().ClearSerialCommands();

    Report(MakeCommand(K::OnceReadAllPlcConnect), COMM_TIMEOUT);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(frame->StatusPaneText(0), QStringLiteral(" "));
    EXPECT_EQ(frame->StatusPaneText(3), QStringLiteral(" 未联机 "));
}

// A store notice keeps the first pane through commands and link changes until a newer store
// notice replaces it; the commands' text waits and comes back once "written" has had its time.
TEST_F(CommandDoneTest, StoreNoticesKeepTheFirstPaneUntilANewerOneReplacesThem)
{
    const QString waiting = QStringLiteral("有 1200 条历史记录暂存在内存中，尚未写入数据库");
    const QString written = QStringLiteral("暂存的历史记录已全部写入数据库");
    AddProjectDevice(1, 2, false);
    frame->ShowStoreNotice(waiting, false);
    frame->ConnectAllDevices();
    EXPECT_EQ(frame->StatusPaneText(0), waiting);
    GetSerialCommandPool().ClearSerialCommands();
    Report(MakeCommand(K::OnceReadAllPlcConnect), COMM_TIMEOUT);
    frame->OnLinkStateChanged();
    EXPECT_EQ(frame->StatusPaneText(0), waiting);

    frame->ShowStoreNotice(written, true);
    frame->ConnectAllDevices();
    EXPECT_EQ(frame->StatusPaneText(0), written);
    GetSerialCommandPool().ClearSerialCommands();
    // Past the time "written" stays, the online check's text, still running, shows again.
    QTimer* end = frame->findChild<QTimer*>(QStringLiteral("storeNoticeEnd"));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->interval(), 10000);
    EXPECT_EQ(end->timerType(), Qt::PreciseTimer);  // at least 10 s: a coarse timer may end 5 % early
    EXPECT_TRUE(end->isActive());
    end->start(0);
    QDeadlineTimer deadline(5000);
    while (end->isActive() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    EXPECT_EQ(frame->StatusPaneText(0), QStringLiteral("正在联机，请稍候..."));
    Report(MakeCommand(K::OnceReadAllPlcConnect), COMM_TIMEOUT);
}

TEST_F(CommandDoneTest, PortNotOpenTakesTheCommandsDeviceOffline)
{
    auto device = AddProjectDevice(1, 2, true);
    g_SerialPortNumber = 5;
    Report(MakeCommand(K::ReadSinglePlcStatus, device), COMM_PORT_NOT_OPEN);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("(COM5)通讯错误, 串口无法打开"));
    EXPECT_FALSE(device->m_bOnline);
}

TEST_F(CommandDoneTest, SuccessfulConnectionTestOffersTheBatchRead)
{
    auto device = AddProjectDevice(1, 2, true);
    device->m_strModelCode = "0608";
    answer = IDNO;
    Report(MakeCommand(K::ReadSinglePlcStatus, device), COMM_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("联机成功，当前型号：0608\n\n是否立即读取全部参数？"));
    DeliverPosted();
    EXPECT_EQ(g_pCurDevice, device);
}

TEST_F(CommandDoneTest, SuccessesMoveTheSelectionAndThePages)
{
    auto first = AddProjectDevice(1, 2, true);
    auto second = AddProjectDevice(2, 3, true);

    // The scan: every channel gets a tile, all are shown on the overview, none is current.
    g_pCurDevice = second;
    Report(MakeCommand(K::GetMainAllDevice), COMM_OK);
    DeliverPosted();
    EXPECT_EQ(g_AllLedTiles.size(), 5u);
    EXPECT_EQ(g_ShownLedTiles.size(), 5u);
    EXPECT_EQ(g_pCurDevice, nullptr);
    EXPECT_EQ(view->GetSelectedPage(), 0);

    // The batch read shows the device's first channel; a channel read shows its channel.
    Report(MakeCommand(K::ReadAllReg, second), COMM_OK);
    DeliverPosted();
    EXPECT_EQ(g_pCurChannel.get(), &second->m_channels[0]);
    Report(MakeCommand(K::ReadSingleChannelRegs, first, 1), COMM_OK);
    EXPECT_EQ(g_pCurDevice, first);
    EXPECT_EQ(g_pCurChannel.get(), &first->m_channels[1]);

    // A start makes its device current, keeps the channel and turns the view's watching on.
    Report(MakeCommand(K::WatchStart, second), COMM_OK);
    EXPECT_EQ(g_pCurDevice, second);
    EXPECT_EQ(g_pCurChannel.get(), &first->m_channels[1]);
    EXPECT_TRUE(view->IsWatching());

    // The online check queues a monitoring cycle and goes back to the overview.
    view->SelectPage(1);
    Report(MakeCommand(K::OnceReadAllPlcConnect), COMM_OK);
    DeliverPosted();
    ASSERT_EQ(GetSerialCommandPool().QueuedCommandCount(), 1u);
    EXPECT_EQ(GetSerialCommandPool().PeekSerialCommand()->Kind(), K::ReadAllStatus);
    EXPECT_EQ(view->GetSelectedPage(), 0);
    view->SetWatching(false);
}

// The list must show what the instrument holds: a write it never got (here no port reaches
// it) puts the value the program held before the edit back, in the cell and in the table.
TEST_F(CommandDoneTest, FailedParameterWriteShowsTheHeldValueAgain)
{
    g_SerialPortNumber = -1;
    g_Project.m_bLoaded = true;
    auto device = AddProjectDevice(1, 2, true);
    ParamItem& item = device->m_channels[1].m_wordItems[4];
    item.used = true;
    item.kind = kParamKindWord;
    item.addr = 0x24;
    item.permission = kParamUserWritable;
    item.value = 25;
    view->OnSetCurrentChannel(device, ChannelRef{device, 1});
    CDlgParamScroll* page = ChannelPageOf(view);
    ASSERT_NE(page, nullptr);
    CComboListCtrl* list = page->ParamList()->List();
    ASSERT_EQ(list->rowCount(), 1);

    list->SetItemText(0, 3, "30");
    emit list->endEdit(CDlgParam::kListId, 0, 3, "30");
    const auto write = GetSerialCommandPool().PeekSerialCommand();
    ASSERT_TRUE(write);
    ASSERT_EQ(write->Kind(), SerialCommandKind::WriteReg);
    GetSerialCommandPool().ClearSerialCommands();
    const COMM_RESULT result = write->Execute();
    ASSERT_NE(result, COMM_OK);
    Report(write, result);

    EXPECT_EQ(list->ItemText(0, 3), "25");
    EXPECT_EQ(item.value, 25);
    page->RefreshValues();
    EXPECT_EQ(list->ItemText(0, 3), "25");
}
