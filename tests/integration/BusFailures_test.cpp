// The whole program on a bus that misbehaves: a late reply is never taken for another
// device's answer, a monitoring cycle that fails leaves no device looking live and is
// retried, and only cycles that fail for the whole failure limit end monitoring.
#include "RunningProgram.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/CurrentSelection.h"
#include "dialogs/DlgLedMain.h"
#include "history/SQLTaskPool.h"
#include "model/Project.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/FrameCommandIds.h"
#include "shell/MainFrame.h"

#include <QAction>
#include <QApplication>

TEST_F(RunningProgram, LateRepliesAndFailedCyclesShowNoDeviceOnlineThatIsNot)
{
    ASSERT_TRUE(Start());

    // Device 1 answers 700 ms late, device 2 not at all: its request must not take device
    // 1's late reply for its own.
    bus.Expect("silent 2");
    bus.Expect("fault none 2");  // the table's count and entries
    bus.Expect("fault late");
    frame->ConnectAllDevices();
    ASSERT_TRUE(WaitFor([] { return QApplication::overrideCursor() == nullptr; }));
    EXPECT_EQ(DeviceNode(0).right(5), QStringLiteral("(未联机)"));
    EXPECT_EQ(DeviceNode(1).right(5), QStringLiteral("(未联机)"));
    EXPECT_EQ(DeviceNode(2).right(4), QStringLiteral("(在线)"));

    bus.Expect("answer 2");
    ASSERT_TRUE(ConnectAllDevices(*frame));
    StartMonitoring();
    ASSERT_TRUE(view->IsWatching());
    ASSERT_TRUE(WaitFor([] { return TilesShow(ShowsLive); }));

    // The bus fails under monitoring: every device, current or not, goes offline, nothing is
    // logged for them, and monitoring goes on; the first good cycle brings them back.
    bus.Expect("fault garbage 100000");
    ASSERT_TRUE(WaitFor([] { return TilesShow(ShowsOffline); }));
    // The tree follows with the failed cycle's report, which may come a moment after the tiles.
    EXPECT_TRUE(WaitFor([&] {
        for (int i = 0; i < kDevices; ++i) {
            if (DeviceNode(i).right(5) != QStringLiteral("(未联机)")) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(view->IsWatching());
    EXPECT_TRUE(GetSQLTaskPool().m_bLogging);
    bus.Expect("clear");
    ASSERT_TRUE(WaitFor([] { return TilesShow(ShowsLive); }));
    EXPECT_TRUE(WaitFor([&] { return DeviceNode(0).endsWith(QStringLiteral("(在线)")); }));

    // Failures for the whole limit end monitoring, and everything that ran with it.
    GetSerialCommandPool().SetCycleFailureLimit(std::chrono::seconds(3));
    bus.Expect("fault silence 100000");
    ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes.back(), QStringLiteral("(COM9)监控失败，请检查设备是否正常联机！"));
    for (int i = 0; i < kDevices; ++i) {
        EXPECT_EQ(DeviceNode(i).right(5), QStringLiteral("(未联机)")) << i;
    }
    EXPECT_FALSE(view->IsWatching());
    EXPECT_FALSE(GetSerialCommandPool().IsWatchEnabled());
    EXPECT_FALSE(GetSQLTaskPool().m_bLogging);
    EXPECT_FALSE(frame->windowTitle().contains(QStringLiteral("通讯周期")));
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->CommandAction(ID_MONITOR_START)->isEnabled());
    EXPECT_FALSE(frame->CommandAction(ID_MONITOR_STOP)->isEnabled());
    bus.Expect("clear");
    GetSerialCommandPool().SetCycleFailureLimit(CSerialCommandPool::kDefaultCycleFailureLimit);
}
