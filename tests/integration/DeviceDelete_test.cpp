// Deleting devices leaves the others monitored under their own numbers: a start after a
// deletion runs, and a deletion while monitoring says that it ends monitoring and leaves the
// overview showing the remaining devices' tiles.
#include "RunningProgram.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/CurrentSelection.h"
#include "dialogs/DlgLedMain.h"
#include "dialogs/DlgScroll.h"
#include "framework/MessageBox.h"
#include "model/Project.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QTreeWidgetItem>

#include <algorithm>

TEST_F(RunningProgram, DevicesLeftAfterADeletionAreMonitored)
{
    ASSERT_TRUE(Start());
    const auto ShownTilesLive = [] {
        return !g_ShownLedTiles.empty() && std::all_of(g_ShownLedTiles.begin(), g_ShownLedTiles.end(),
                                                       [](const CDlgLedMain* tile) { return ShowsLive(*tile); });
    };
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return request.icon == MessageIcon::Question ? IDYES : IDOK;
    });
    const auto devices = g_Project.Devices();
    bus.Expect("set 2 0 222");
    bus.Expect("set 3 0 333");

    frame->GetClassView()->OnTreeClick(frame->GetClassView()->RootItem()->child(1));
    ASSERT_EQ(g_pCurDevice, devices[0]);
    frame->OnDeleteDevice();
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(g_Project.DeviceCount(), 2u);

    StartMonitoring();
    ASSERT_TRUE(view->IsWatching()) << boxes.back().toStdString();
    EXPECT_EQ(boxes.size(), 1u);
    // Each remaining device holds its own instrument's values; the current one's tiles show them.
    EXPECT_TRUE(WaitFor([&] {
        return devices[1]->m_channels[0].m_nPV == 222 && devices[2]->m_channels[0].m_nPV == 333 && ShownTilesLive();
    }));

    frame->OnDeleteDevice();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("删除设备将停止监控。"))) << boxes[1].toStdString();
    EXPECT_FALSE(GetSerialCommandPool().IsWatchEnabled());
    ASSERT_EQ(g_Project.Devices(), std::vector<std::shared_ptr<CDevice>>{devices[2]});
    EXPECT_EQ(g_pCurDevice, devices[2]);
    EXPECT_EQ(g_ShownLedTiles.size(), 8u);
    EXPECT_EQ(view->GetSelectedPage(), 0);

    // The first session's cycles read the table, which lists the deleted device: that is
    // told once, and may be told while this start is waited for.
    StartMonitoring();
    ASSERT_TRUE(WaitFor([&] { return view->IsWatching(); })) << boxes.back().toStdString();
    EXPECT_TRUE(WaitFor([&] { return devices[2]->m_channels[0].m_nPV == 333 && ShownTilesLive(); }));
    frame->OnStopMonitor();
}
