// The whole program on a main unit whose table changes while it runs: every connect holds
// the table against the project and tells how it differs, monitoring follows a table that
// grows or shrinks without ending, and 一键联机 can be stopped.
#include "RunningProgram.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/DlgLedMain.h"
#include "model/Project.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QApplication>

namespace {

// Runs 一键联机 and waits for its report.
bool ConnectAndWait(CMainFrame& frame)
{
    frame.ConnectAllDevices();
    return WaitFor([] { return QApplication::overrideCursor() == nullptr; });
}

bool AnyBoxContains(const std::vector<QString>& boxes, const QString& text)
{
    return std::any_of(boxes.begin(), boxes.end(), [&](const QString& box) { return box.contains(text); });
}

}  // namespace

TEST_F(RunningProgram, ConnectsFollowTheMainUnitsTable)
{
    ASSERT_TRUE(Start());
    // Device 1's tiles past `served` channels blank, every other tile live.
    const auto TilesShowServed = [](uint32_t served) {
        return TilesShow([served](const CDlgLedMain& tile) {
            if (tile.Device()->m_nDeviceId == 1 && tile.Channel().index >= served) {
                return tile.Face().pv.text.empty() && tile.Face().sv.text.empty();
            }
            return ShowsLive(tile);
        });
    };

    // Device 3's entry emptied: it stays offline and is named.
    bus.Expect("entry 3 0");
    ASSERT_TRUE(ConnectAndWait(*frame));
    EXPECT_EQ(DeviceNode(2).right(5), QStringLiteral("(未联机)"));
    EXPECT_EQ(DeviceNode(0).right(4), QStringLiteral("(在线)"));
    EXPECT_TRUE(WaitFor([&] { return AnyBoxContains(boxes, QStringLiteral("设备3：主机设备表中没有此设备，不监控")); }));

    // Device 1 lists 4 channels: its channels 5-8 show no value, the rest are monitored.
    bus.Expect("entry 3 8");
    bus.Expect("entry 1 4");
    boxes.clear();
    ASSERT_TRUE(ConnectAndWait(*frame));
    EXPECT_TRUE(WaitFor(
        [&] { return AnyBoxContains(boxes, QStringLiteral("设备1：主机设备表列出 4 个通道，工程中为 8 个，通道 5-8 不监控")); }));
    StartMonitoring();
    ASSERT_TRUE(view->IsWatching());
    EXPECT_TRUE(WaitFor([&] { return TilesShowServed(4); }));

    // The table grows under monitoring: read again, told, monitoring goes on.
    boxes.clear();
    bus.Expect("table 4");
    ASSERT_TRUE(WaitFor([&] { return AnyBoxContains(boxes, QStringLiteral("设备4：在主机设备表中，不在工程中")); }));
    EXPECT_TRUE(WaitFor([&] { return TilesShowServed(4); }));
    EXPECT_TRUE(view->IsWatching());
    EXPECT_FALSE(AnyBoxContains(boxes, QStringLiteral("监控失败")));

    // It shrinks: device 3 goes offline, the others stay monitored.
    bus.Expect("table 2");
    ASSERT_TRUE(WaitFor([&] { return DeviceNode(2).endsWith(QStringLiteral("(未联机)")); }));
    EXPECT_TRUE(WaitFor([&] { return AnyBoxContains(boxes, QStringLiteral("设备3：主机设备表中没有此设备")); }));
    EXPECT_TRUE(view->IsWatching());
    EXPECT_EQ(DeviceNode(0).right(4), QStringLiteral("(在线)"));
    EXPECT_FALSE(AnyBoxContains(boxes, QStringLiteral("监控失败")));

    // A scan while monitoring asks first; declined, monitoring goes on.
    boxes.clear();
    frame->ScanDevices();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], QStringLiteral("获取设备将停止监控。确定获取设备吗？"));
    EXPECT_TRUE(view->IsWatching());
    EXPECT_EQ(g_Project.DeviceCount(), static_cast<size_t>(kDevices));
    frame->OnStopMonitor();

    // 一键联机 on silent devices is stopped by 停止 before its next device.
    bus.Expect("table 3");
    for (int device = 1; device <= kDevices; ++device) {
        bus.Expect("silent " + std::to_string(device));
    }
    frame->ConnectAllDevices();
    ASSERT_TRUE(WaitFor([&] { return frame->StatusPaneText(0).startsWith(QStringLiteral("正在联机 1/3")); }));
    EXPECT_EQ(frame->StatusPaneText(3), QStringLiteral(" 未联机 "));
    frame->UpdateCommandStates();
    frame->OnStopMonitor();
    ASSERT_TRUE(WaitFor([] { return QApplication::overrideCursor() == nullptr; }));
    EXPECT_FALSE(frame->StatusPaneText(0).startsWith(QStringLiteral("正在联机")));
    EXPECT_LE(GetSerialCommandPool().QueuedCommandCount(), 1u);
}
