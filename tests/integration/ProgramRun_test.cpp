// The whole program on the offscreen platform against the simulated bus: start-up, a bus
// scan, monitoring, and the shutdown order.
#include "ProgramFolder.h"
#include "SimBus.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/CurrentSelection.h"
#include "dialogs/DlgLedMain.h"
#include "dialogs/DlgScroll.h"
#include "framework/Locale.h"
#include "framework/MessageBox.h"
#include "history/SQLTaskPool.h"
#include "model/Project.h"
#include "model/SerialSettings.h"
#include "platform/ModuleDir.h"
#include "shell/App.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/HistoryLogging.h"
#include "shell/MainFrame.h"
#include "shell/SplashWnd.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

constexpr int kSimCom = 9;

// Threads that carry the process's own name: the main thread, every std::thread the program
// starts (Qt names its own threads) and a sanitizer's own thread.
int ProgramThreadCount()
{
    std::string processName;
    std::getline(std::ifstream("/proc/self/comm"), processName);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(entry.path() / "comm"), name);
        count += name == processName ? 1 : 0;
    }
    return count;
}

}  // namespace

TEST(ProgramRun, ScanMonitorAndShutDown)
{
    TempDir folder;
    ShipFiles(folder);
    SimBus bus({"--devices", "2", "--frozen"}, kSimCom);

    ProgramApplication application;
    std::vector<QString>& boxes = application.boxes;
    // A sanitizer starts its own thread with the first thread of the process; start that
    // first, so the count before the start holds it.
    std::thread([] {}).join();
    const int threadsBefore = ProgramThreadCount();

    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("TervanaQM6")}));
    CMainFrame* frame = theApp.MainFrame();
    CChartView* view = frame->GetChartView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(g_SerialPortNumber, kSimCom);
    EXPECT_EQ(frame->StatusPaneText(2), QStringLiteral("COM9"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Norbek —— TervanaQM6"));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(WaitFor([] { return CSplashWnd::Current() == nullptr; }));

    // The bus scan builds the devices, the tree and the tiles.
    frame->ScanDevices();
    ASSERT_TRUE(WaitFor([] { return g_Project.DeviceCount() == 2; }));
    // The scan's report rebuilds the tree.
    ASSERT_TRUE(WaitFor([&] {
        const QTreeWidgetItem* root = frame->GetClassView()->RootItem();
        return root != nullptr && root->childCount() == 3;
    }));
    QTreeWidgetItem* root = frame->GetClassView()->RootItem();
    EXPECT_EQ(root->child(1)->childCount(), 8);
    ASSERT_TRUE(WaitFor([] { return g_AllLedTiles.size() == 16; }));
    EXPECT_EQ(view->GetSelectedPage(), 0);
    EXPECT_TRUE(g_Project.m_bLoaded);

    // The online check of every device from the pane's overview menu.
    ASSERT_TRUE(ConnectAllDevices(*frame));

    // Monitoring runs cycles that fill the tiles with the instruments' values.
    frame->OnStartMonitor();
    ASSERT_TRUE(WaitFor([&] { return view->IsWatching(); }));
    EXPECT_TRUE(GetSerialCommandPool().IsWatchEnabled());
    EXPECT_TRUE(GetSQLTaskPool().IsRunning());
    EXPECT_GE(ProgramThreadCount(), threadsBefore + 3);  // serial worker, logging worker, sampling clock
    ASSERT_TRUE(WaitFor([] {
        for (CDlgLedMain* tile : g_ShownLedTiles) {
            const CDevice& device = *tile->Device();
            const uint32_t index = tile->Channel().index;
            if (device.GetChannelPV(index) == 0.0 || tile->Face().pv.text != device.FormatChannelPV(index)) {
                return false;
            }
        }
        return !g_ShownLedTiles.empty();
    }));
    EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("当前通讯周期")));

    frame->OnStopMonitor();
    EXPECT_FALSE(GetSerialCommandPool().IsWatchEnabled());
    EXPECT_FALSE(view->IsWatching());
    // The logging worker stops off the window's thread.
    EXPECT_TRUE(WaitFor([frame] { return !frame->HistoryLogging().IsRunning(); }));
    EXPECT_FALSE(GetSQLTaskPool().IsRunning());
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();

    // Shutdown leaves no worker, clock or port reader running.
    frame->close();
    EXPECT_FALSE(GetSerialCommandPool().IsRunning());
    EXPECT_EQ(ProgramThreadCount(), threadsBefore);
    theApp.ExitInstance();
    SetModuleDirOverride("");
}

TEST(ProgramRun, MissingProjectFileOnTheCommandLineEndsTheStart)
{
    TempDir folder;
    SetModuleDirOverride(folder.Path());
    std::vector<QString> boxes;
    SetMessageBoxHandler([&boxes](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return IDOK;
    });
    const QString missing = QString::fromStdString(folder.File("missing.tvn"));
    EXPECT_NE(theApp.Run({QStringLiteral("TervanaQM6"), missing}), 0);
    EXPECT_EQ(theApp.MainFrame(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(missing));
    SetMessageBoxHandler({});
    SetModuleDirOverride("");
}
