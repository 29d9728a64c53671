// The whole program against the simulated bus with faults put on its replies: after every
// command the tree, the status bar and the tiles show what the program holds.
#include "RunningProgram.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/CurrentSelection.h"
#include "dialogs/DlgLedMain.h"
#include "model/Project.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QTreeWidgetItem>

// Failed starts take devices offline; each is told, and the tree, the status bar and the
// tiles show which devices are offline until 一键联机 brings them back. A failed cycle shows
// the link as down; a restart shows the current device online again.
TEST_F(RunningProgram, AnsweringDevicesAreNeverSilentlyLeftOut)
{
    ASSERT_TRUE(Start());
    const auto& devices = g_Project.Devices();

    bus.Expect("fault garbage 100000");
    for (size_t failed = 1; failed <= 2; ++failed) {
        StartMonitoring();
        ASSERT_EQ(boxes.size(), failed);
        EXPECT_FALSE(devices[failed - 1]->m_bOnline);
        EXPECT_EQ(DeviceNode(static_cast<int>(failed) - 1).right(5), QStringLiteral("(未联机)"));
        EXPECT_EQ(frame->StatusPaneText(3), QStringLiteral(" 未联机 "));
    }
    bus.Expect("clear");

    // Monitoring runs with the third device; the first two show no value, not their last values.
    StartMonitoring();
    ASSERT_TRUE(view->IsWatching());
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(WaitFor([] { return TilesShowHeldState(); }));
    EXPECT_EQ(DeviceNode(0).right(5), QStringLiteral("(未联机)"));
    EXPECT_EQ(DeviceNode(1).right(5), QStringLiteral("(未联机)"));
    EXPECT_EQ(DeviceNode(2).right(4), QStringLiteral("(在线)"));
    EXPECT_EQ(frame->StatusPaneText(3), QStringLiteral(" 已联机 "));

    ASSERT_TRUE(ConnectAllDevices(*frame));
    EXPECT_TRUE(WaitFor([] { return TilesShow(ShowsLive); }));
    EXPECT_TRUE(WaitFor([&] { return DeviceNode(0).endsWith(QStringLiteral("(在线)")); }));

    // A failed cycle while the second device is current.
    frame->GetClassView()->OnTreeClick(frame->GetClassView()->RootItem()->child(2));
    ASSERT_EQ(g_pCurDevice, devices[1]);
    GetSerialCommandPool().SetCycleFailureLimit(std::chrono::milliseconds(0));  // the first failure ends monitoring
    bus.Expect("fault garbage 100000");
    ASSERT_TRUE(WaitFor([&] { return boxes.size() == 3; }));
    EXPECT_EQ(boxes.back(), QStringLiteral("(COM9)监控失败，请检查设备是否正常联机！"));
    EXPECT_FALSE(GetSerialCommandPool().IsLinkOnline());
    EXPECT_EQ(frame->StatusPaneText(3), QStringLiteral(" 未联机 "));
    EXPECT_EQ(DeviceNode(1).right(5), QStringLiteral("(未联机)"));

    // The restart reaches the device again: the tree says so.
    bus.Expect("clear");
    StartMonitoring();
    ASSERT_TRUE(view->IsWatching());
    EXPECT_TRUE(devices[1]->m_bOnline);
    EXPECT_EQ(DeviceNode(1).right(4), QStringLiteral("(在线)"));
    EXPECT_EQ(frame->StatusPaneText(3), QStringLiteral(" 已联机 "));
    frame->OnStopMonitor();
}
