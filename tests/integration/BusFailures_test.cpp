// The whole program on a bus that misbehaves: a late reply is never taken for another
// device's answer, and a monitoring cycle that fails leaves no device looking live.
#include "RunningProgram.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/CurrentSelection.h"
#include "dialogs/DlgLedMain.h"
#include "model/Project.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QApplication>

TEST_F(RunningProgram, LateRepliesAndFailedCyclesShowNoDeviceOnlineThatIsNot)
{
    ASSERT_TRUE(Start());

    // Device 1 answers 700 ms late, device 2 not at all: its request must not take device
    // 1's late reply for its own.
    bus.Expect("silent 2");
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

    // The bus fails under monitoring: every device, current or not, goes offline.
    bus.Expect("fault garbage 100000");
    ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes.back(), QStringLiteral("(COM9)监控失败，请检查设备是否正常联机！"));
    for (int i = 0; i < kDevices; ++i) {
        EXPECT_EQ(DeviceNode(i).right(5), QStringLiteral("(未联机)")) << i;
    }
    EXPECT_TRUE(WaitFor([] { return TilesShow(ShowsOffline); }));
    bus.Expect("clear");
}
