// The main frame with a real view and real pages (without the start-up of workers): its
// status bar, looks, commands and its handling of finished commands and progress.
#include "FileSizeLimit.h"
#include "MainFrameFixture.h"

#include "comm/SerialCommandPool.h"
#include "comm/SerialCommands.h"
#include "controls/ComboListCtrl.h"
#include "controls/ComboListCtrlPlaceEdit.h"
#include "controls/DigiStatic.h"
#include "dialogs/DlgLedMain.h"
#include "dialogs/DlgParam.h"
#include "dialogs/DlgProgressBar.h"
#include "dialogs/DlgScroll.h"
#include "dialogs/OverviewLayout.h"
#include "dialogs/DlgSerialPortSet.h"
#include "framework/MessageBox.h"
#include "history/HistoryDb.h"
#include "history/SQLTaskPool.h"
#include "model/ChartSettings.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/SerialSettings.h"
#include "platform/ModuleDir.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/FrameCommandIds.h"
#include "shell/FrameFileDialog.h"
#include "shell/FrameMenuLayout.h"
#include "shell/FrameModalRunner.h"
#include "shell/FrameNotifyTarget.h"
#include "shell/Looks.h"
#include "shell/MainFrame.h"
#include "shell/MainFramePages.h"
#include "shell/SplashWnd.h"
#include "WidgetInput.h"

#include <QCloseEvent>
#include <QDeadlineTimer>

#include <QAction>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

TEST_F(MainFrameTest, StatusBarPanes)
{
    // Before any device, port or link is set, panes 2 to 4 hold the placeholder texts for an
    // unknown port and no link, then the maker pane.
    EXPECT_EQ(frame->StatusPaneText(2), QStringLiteral(" COM??? "));
    EXPECT_EQ(frame->StatusPaneText(3), QStringLiteral(" 未联机 "));
    EXPECT_EQ(frame->StatusPaneText(4), QStringLiteral(" Norbek "));
    auto device = AddProjectDevice(1, 2, true, "设备1");
    g_pCurDevice = device;
    g_pCurChannel = {device, 0};
    g_SerialPortNumber = 3;
    GetSerialCommandPool().SetLinkOnline(true);
    frame->UpdateStatusBar();
    // Channel index 0 shows as "-- 1", because the pane counts channels from one.
    EXPECT_EQ(frame->StatusPaneText(1), QStringLiteral("设备1 -- 1"));
    EXPECT_EQ(frame->StatusPaneText(2), QStringLiteral("COM3"));
    EXPECT_EQ(frame->StatusPaneText(3), QStringLiteral(" 已联机 "));
    // Clearing the channel leaves only the device name in pane 1.
    g_pCurChannel = {};
    frame->UpdateStatusBar();
    EXPECT_EQ(frame->StatusPaneText(1), QStringLiteral("设备1"));
    // A project opened since: every device offline, the link of the last command holds for none.
    device->m_bOnline = false;
    // The pool's link flag is still on, yet pane 3 goes back to 未联机 once the current device is
    // offline. So the link pane depends on the device's state as well as the pool's flag.
    frame->UpdateStatusBar();
    EXPECT_EQ(frame->StatusPaneText(3), QStringLiteral(" 未联机 "));
}

TEST_F(MainFrameTest, TreeShowsTheProjectRootFromTheStart)
{
    // The root and the overview node are there with no project loaded and no device.
    const QTreeWidgetItem* root = frame->GetClassView()->RootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("工程"));
    EXPECT_TRUE(root->font(0).bold());
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("主界面"));
}

// As soon as the event loop has handled what was queued, the commands show what the program
// holds, without waiting for the slow catch-all timer.
TEST_F(MainFrameTest, CommandStatesFollowOnceTheEventLoopIdles)
{
    // An explicit update first, so the start command is known to be disabled while no project is
    // loaded.
    frame->UpdateCommandStates();
    QAction* start = frame->CommandAction(ID_MONITOR_START);
    ASSERT_FALSE(start->isEnabled());
    g_Project.m_bLoaded = true;
    AddProjectDevice(1, 2, true);
    // A 50 ms nested loop lets queued events run. The enable must come from the frame's own update
    // once the loop idles, since nothing here calls the update again.
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(start->isEnabled());
}

TEST_F(MainFrameTest, LookCommandsChangeThePaletteAndTheMark)
{
    EXPECT_TRUE(frame->CommandAction(kDefaultLookId)->isChecked());
    // The action is triggered rather than the handler called, so the action's wiring to the look
    // change is covered too. The looks act as one exclusive group: checking the new one unchecks
    // the default.
    frame->CommandAction(216)->trigger();
    EXPECT_EQ(frame->CurrentLook(), 216);
    EXPECT_TRUE(frame->CommandAction(216)->isChecked());
    EXPECT_FALSE(frame->CommandAction(kDefaultLookId)->isChecked());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), LookColorsFor(216, 216).window);
    // The application palette is shared by the whole process, so the default look is restored to
    // keep later tests from inheriting this palette.
    frame->OnApplicationLook(kDefaultLookId);
}

TEST_F(MainFrameTest, ToolbarShowsTheFourteenCommandsWithLabels)
{
    const auto* toolbar = frame->findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    QStringList labels;
    // Separators are skipped, so the list holds the fourteen labelled commands in toolbar order.
    for (const QAction* action : toolbar->actions()) {
        if (!action->isSeparator()) {
            labels << action->text();
        }
    }
    EXPECT_EQ(labels, QStringList({"新建", "打开", "保存", "属性", "读全部", "读通道", "机型", "开始", "停止", "截图",
                                   "历史曲线", "历史报警", "串口", "设置"}));
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(frame->CommandAction(ID_PROJECT_NEW)->toolTip(), QStringLiteral("创建温度监控工程文件"));
}

TEST_F(MainFrameTest, MenuBarOrderAndAccelerators)
{
    QStringList titles;
    for (const QAction* action : frame->menuBar()->actions()) {
        titles << action->text();
    }
    EXPECT_EQ(titles, QStringList({"工程(&F)", "设备(&V)", "通道(&C)", "监控(&F)", "日志(&F)", "设置(&F)", "皮肤(&V)",
                                   "帮助(&H)"}));
    const QList<QAction*> project = frame->menuBar()->actions().at(0)->menu()->actions();
    // The first three entries of the first menu carry Ctrl+N, Ctrl+O and Ctrl+S.
    EXPECT_EQ(project.at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(project.at(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(project.at(2)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    const QList<QAction*> device = frame->menuBar()->actions().at(1)->menu()->actions();
    // The update runs first, so the disabled state of 添加设备 comes from the frame's rules and not
    // from how the action was created.
    frame->UpdateCommandStates();
    EXPECT_EQ(device.at(0)->text(), QStringLiteral("添加设备(&A)"));
    EXPECT_FALSE(device.at(0)->isEnabled());
}

// Pointing at a menu entry tells in the status bar what it does, in the toolbar's words where the
// toolbar has the command.
TEST_F(MainFrameTest, MenuEntriesShowTheirPromptInTheStatusBar)
{
    // Shown so that the menus and the status bar react to the active entry.
    frame->show();
    const QList<QAction*> toolbar = frame->findChild<QToolBar*>()->actions();
    const QList<QAction*> menus = frame->menuBar()->actions();
    int sharedWithToolbar = 0;
    int pointedAt = 0;
    size_t position = 0;
    for (const FrameMenu& layout : FrameCommandMenus()) {
        // The looks menu is in the bar but not in FrameCommandMenus, so the bar index steps over
        // it once it is reached. Layout menu k pairs with bar title k before that position, and
        // with title k+1 from it on.
        position += position == kLooksMenuPosition ? 1 : 0;
        QAction* title = menus.at(static_cast<int>(position++));
        frame->menuBar()->setActiveAction(title);
        const QList<QAction*> entries = title->menu()->actions();
        for (size_t i = 0; i < layout.entries.size(); ++i) {
            const int id = layout.entries[i].id;
            // Separators have id 0 and still take a slot in the menu's action list, so index i
            // keeps pairing layout entries with menu actions.
            if (id == 0) {
                continue;
            }
            QAction* entry = entries.at(static_cast<int>(i));
            EXPECT_FALSE(entry->statusTip().isEmpty()) << entry->text().toStdString();
            if (entry->isEnabled()) {  // the style lets the pointer rest on enabled entries only
                title->menu()->setActiveAction(entry);
                // Making the entry active puts its statusTip into the status bar as the current
                // message.
                EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(), entry->statusTip().toStdString());
                ++pointedAt;
            }
            // Where the same command is on the toolbar, the menu entry must use the toolbar's
            // prompt word for word.
            if (toolbar.contains(frame->CommandAction(id))) {
                EXPECT_EQ(entry->statusTip(), frame->CommandAction(id)->statusTip()) << entry->text().toStdString();
                ++sharedWithToolbar;
            }
        }
        // Each menu is hidden before the next title is made active.
        title->menu()->hide();
    }
    // These counts prove the loop checked at least one shared entry and one pointed-at entry,
    // rather than passing on an empty walk.
    EXPECT_GT(sharedWithToolbar, 0);
    EXPECT_GT(pointedAt, 0);
}

// The frame is shown after the splash, which must stay above it until its time is up.
TEST_F(MainFrameTest, SplashStaysAboveTheFrame)
{
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    // Maximizing and activating the frame must not bring it over the splash. The splash stays a
    // visible top-level window with the stay-on-top flag.
    frame->showMaximized();
    frame->activateWindow();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->isWindow());
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(MainFrameTest, NewWhileLoadedAnsweredNoDiscardsAndSaveAsksForAPath)
{
    g_Project.m_bLoaded = true;
    AddProjectDevice(1, 2, true);
    // No to the save question means the loaded project is dropped without being written.
    answer = IDNO;
    frame->OnNewProject();
    // The only box is the save question.
    ASSERT_EQ(boxes.size(), 1u);
    // The new project is loaded and empty, and it counts as modified: save is enabled, while start
    // is disabled because there are no devices.
    EXPECT_EQ(g_Project.DeviceCount(), 0u);
    EXPECT_TRUE(g_Project.m_bLoaded);
    EXPECT_TRUE(g_Project.m_bModified);
    EXPECT_TRUE(Enabled(ID_PROJECT_SAVE));
    EXPECT_FALSE(Enabled(ID_MONITOR_START));

    // The fixture answers the file dialog with savePath. The new project has no path, so the save
    // asks for one.
    savePath = QString::fromStdString(folder.File("new.tvn"));
    frame->OnSaveProject();
    EXPECT_TRUE(QFile::exists(savePath));
    EXPECT_EQ(g_Project.GetPath(), savePath.toStdString());
    EXPECT_FALSE(g_Project.m_bModified);
}

TEST_F(MainFrameTest, NewAnsweredCancelKeepsTheProject)
{
    g_Project.m_bLoaded = true;
    AddProjectDevice(1, 2, true);
    // Cancel on the save question leaves the project and its device as they were.
    answer = IDCANCEL;
    frame->OnNewProject();
    EXPECT_EQ(g_Project.DeviceCount(), 1u);
}

// "是：保存关闭" discards the project only once it is saved.
TEST_F(MainFrameTest, SaveAndCloseKeepsTheProjectWhenTheSaveIsCancelledOrFails)
{
    g_Project.m_bLoaded = true;
    AddProjectDevice(1, 2, true, "炉1");
    // Yes means save first, and discard only if the save succeeds.
    answer = IDYES;

    savePath.clear();  // the file dialog is cancelled
    frame->OnNewProject();
    EXPECT_EQ(g_Project.DeviceCount(), 1u);
    // Open takes the same save-first path. With the save cancelled, the chosen file is never read
    // and the device stays.
    openPath = QString::fromStdString(folder.File("other.tvn"));
    QFile(openPath).open(QIODevice::WriteOnly);
    frame->OnOpenProject();
    EXPECT_EQ(g_Project.DeviceCount(), 1u);

    boxes.clear();
    // A path inside folders that do not exist makes the write fail.
    savePath = QString::fromStdString(folder.File("missing/folder/p.tvn"));
    frame->OnNewProject();
    // Two boxes: the save question, then the failure message. The project keeps its device, its
    // name and its loaded state.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, QStringLiteral("保存失败：文件可能被占用！"));
    EXPECT_EQ(g_Project.DeviceCount(), 1u);
    EXPECT_EQ(g_Project.GetDevice(0)->m_strShowName, "炉1");
    EXPECT_TRUE(g_Project.m_bLoaded);

    // Clearing the path makes the next save go through the file dialog again, this time answered
    // with a writable file.
    g_Project.m_strPath.clear();
    savePath = QString::fromStdString(folder.File("saved.tvn"));
    frame->OnNewProject();
    EXPECT_TRUE(QFile::exists(savePath));
    EXPECT_EQ(g_Project.DeviceCount(), 0u);
}

TEST_F(MainFrameTest, OpenOfAnInvalidFileShowsItsCodeThenTheRefusal)
{
    openPath = QString::fromStdString(folder.File("bad.tvn"));
    QFile file(openPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed XML that is not a project file.
    file.write("<?xml version=\"1.0\"?><nothing/>");
    file.close();
    frame->OnOpenProject();
    // The first box reports the reader's own error text (格式有误), and the second gives the frame's
    // refusal. The project stays unloaded and empty.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("格式有误"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("打开失败：工程文件无效！"));
    EXPECT_FALSE(g_Project.m_bLoaded);
    EXPECT_EQ(g_Project.DeviceCount(), 0u);
}

TEST_F(MainFrameTest, SavedProjectOpensAgain)
{
    auto device = AddProjectDevice(3, 4, true, "炉1");
    g_Project.m_bLoaded = true;
    const std::string path = folder.File("saved.tvn");
    // Written straight through SaveProjectFile, then cleared with NewProject, so after the open
    // the device can only have come from the file.
    ASSERT_TRUE(SaveProjectFile(path, &g_Project));
    g_Project.NewProject();
    openPath = QString::fromStdString(path);
    frame->OnOpenProject();
    // A successful open shows no box and returns the view to page 0.
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(g_Project.DeviceCount(), 1u);
    EXPECT_TRUE(g_Project.m_bLoaded);
    EXPECT_EQ(g_Project.GetDevice(0)->m_strShowName, "炉1");
    EXPECT_EQ(view->GetSelectedPage(), 0);
}

TEST_F(MainFrameTest, CloseWhileMonitoringIsRefused)
{
    g_Project.m_bLoaded = true;
    AddProjectDevice(1, 2, true);
    // While monitoring is on, close is refused with a box and the devices stay. With monitoring
    // off, the same call unloads the project.
    GetSerialCommandPool().SetWatchEnabled(true);
    frame->OnCloseProject();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("当前设备处于监控模式,无法修改！"));
    EXPECT_EQ(g_Project.DeviceCount(), 1u);
    GetSerialCommandPool().SetWatchEnabled(false);
    frame->OnCloseProject();
    EXPECT_FALSE(g_Project.m_bLoaded);
    EXPECT_EQ(g_Project.DeviceCount(), 0u);
}

// Right after a scan or an open no device is current or online: the start names the cause
// and starts nothing.
TEST_F(MainFrameTest, StartWithNoDeviceOnlineAsksToConnectFirst)
{
    g_Project.m_bLoaded = true;
    // The device is offline and none is current, as right after a scan or an open.
    AddProjectDevice(1, 2, false);
    g_pCurDevice = nullptr;
    frame->OnStartMonitor();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("当前设备未联机，请先联机！"));
    // Nothing is queued for the serial worker, and the history task pool is not started.
    EXPECT_EQ(GetSerialCommandPool().QueuedCommandCount(), 0u);
    EXPECT_FALSE(GetSQLTaskPool().IsRunning());
}

TEST_F(MainFrameTest, DeletingTheOnlyDeviceUnloadsTheProject)
{
    g_Project.m_bLoaded = true;
    auto device = AddProjectDevice(1, 2, true);
    // The overview tiles are built first, so the test can check that deleting the device removes
    // them.
    view->OnRebuildOverview();
    g_pCurDevice = device;
    answer = IDYES;
    frame->OnDeleteDevice();
    EXPECT_EQ(g_Project.DeviceCount(), 0u);
    EXPECT_FALSE(g_Project.m_bLoaded);
    // Deleting the last device also clears the current device and channel, empties the tiles,
    // unloads the project and disables start.
    EXPECT_EQ(g_pCurDevice, nullptr);
    EXPECT_FALSE(g_pCurChannel);
    EXPECT_TRUE(g_AllLedTiles.empty());
    EXPECT_FALSE(Enabled(ID_MONITOR_START));
}

TEST_F(MainFrameTest, DeletingADeviceMakesTheFirstOneCurrent)
{
    g_Project.m_bLoaded = true;
    auto first = AddProjectDevice(1, 2, true);
    auto second = AddProjectDevice(2, 2, true);
    view->OnRebuildOverview();
    g_pCurDevice = second;
    g_pCurChannel = {second, 1};
    // The current channel is index 1 of the second device, so the reset to index 0 below can be
    // seen.
    view->OnSetCurrentDevice(second);  // the overview shows the device's tiles only

    // The confirmation is a question whose default is No. The fixture's default answer is No, so
    // nothing changes.
    frame->OnDeleteDevice();  // answered No
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageIcon::Question);
    EXPECT_EQ(boxes[0].buttons, MessageButtons::YesNoDefaultNo);
    EXPECT_EQ(g_Project.DeviceCount(), 2u);
    EXPECT_EQ(g_pCurDevice, second);

    answer = IDYES;
    // After Yes the first device becomes current, with its channel 0.
    frame->OnDeleteDevice();
    EXPECT_EQ(g_pCurDevice, first);
    EXPECT_EQ(g_pCurChannel.device, first);
    EXPECT_EQ(g_pCurChannel.index, 0u);
    // The first device has two channels, so two tiles remain, and all of them are shown again.
    EXPECT_EQ(g_AllLedTiles.size(), 2u);
    EXPECT_EQ(g_ShownLedTiles.size(), 2u);
    EXPECT_TRUE(g_Project.m_bModified);
}

TEST_F(MainFrameTest, DeletingADeviceWhileMonitoringStopsMonitoringFirst)
{
    g_Project.m_bLoaded = true;
    AddProjectDevice(1, 2, true);
    g_pCurDevice = AddProjectDevice(2, 2, true);
    view->OnRebuildOverview();
    // Both the pool and the view are in monitoring mode.
    GetSerialCommandPool().SetWatchEnabled(true);
    view->SetWatching(true);
    answer = IDYES;
    frame->OnDeleteDevice();
    ASSERT_EQ(boxes.size(), 1u);
    // A single box whose text starts with the warning: its one Yes both stops monitoring and
    // deletes the device.
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("删除设备将停止监控。"))) << boxes[0].text.toStdString();
    EXPECT_FALSE(GetSerialCommandPool().IsWatchEnabled());
    EXPECT_FALSE(view->IsWatching());
    EXPECT_EQ(g_Project.DeviceCount(), 1u);
}

// The pane's scan asks to save a modified project and needs a port; it ends monitoring and
// leaves the devices to the scan's report, so a scan that fails keeps them.
TEST_F(MainFrameTest, ScanKeepsTheProjectUntilItsReport)
{
    g_Project.m_bLoaded = true;
    g_pCurDevice = AddProjectDevice(1, 2, true, "炉1");
    view->OnRebuildOverview();
    // With no port chosen, the scan opens the port dialog. The dialog is rejected, so the scan
    // ends with 串口错误！.
    dialogResult = QDialog::Rejected;
    frame->ScanDevices();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("串口错误！"));
    // The failed scan leaves the device, its two tiles and its tree node as they were.
    EXPECT_EQ(g_Project.DeviceCount(), 1u);
    EXPECT_EQ(g_AllLedTiles.size(), 2u);
    QTreeWidgetItem* root = frame->GetClassView()->RootItem();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("1:炉1  (在线)"));

    // With a port set, a modified project brings the save question. Cancel stops the scan before
    // anything is queued.
    g_SerialPortNumber = 3;
    g_Project.m_bModified = true;
    boxes.clear();
    answer = IDCANCEL;
    frame->ScanDevices();
    ASSERT_EQ(boxes.size(), 1u);
    // Only the first eight characters are compared, since the rest of the question is not checked
    // here.
    EXPECT_EQ(boxes[0].text.left(8), QStringLiteral("当前已经包含工程"));
    EXPECT_EQ(GetSerialCommandPool().QueuedCommandCount(), 0u);

    // While monitoring the scan asks first; No leaves monitoring running and queues nothing.
    answer = IDNO;
    GetSerialCommandPool().SetWatchEnabled(true);
    view->SetWatching(true);
    boxes.clear();
    frame->ScanDevices();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("获取设备将停止监控。确定获取设备吗？"));
    EXPECT_EQ(boxes[0].buttons, MessageButtons::YesNoDefaultNo);
    EXPECT_TRUE(GetSerialCommandPool().IsWatchEnabled());
    EXPECT_TRUE(view->IsWatching());
    EXPECT_EQ(GetSerialCommandPool().QueuedCommandCount(), 0u);

    // Yes only to the stop-monitoring question, and No to the save question that follows, so the
    // scan goes on without saving.
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        boxes.push_back({request.text});
        return request.text.startsWith(QStringLiteral("获取设备将停止监控")) ? IDYES : IDNO;
    });
    frame->ScanDevices();
    EXPECT_FALSE(GetSerialCommandPool().IsWatchEnabled());
    EXPECT_FALSE(view->IsWatching());
    EXPECT_EQ(g_Project.DeviceCount(), 1u);
    EXPECT_EQ(g_AllLedTiles.size(), 2u);
    // Exactly one GetMainAllDevice command is queued. The device and its tiles stay until that
    // command's report.
    ASSERT_EQ(GetSerialCommandPool().QueuedCommandCount(), 1u);
    EXPECT_EQ(GetSerialCommandPool().PeekSerialCommand()->Kind(), SerialCommandKind::GetMainAllDevice);
}

// After 设备属性 › 确定 the overview still shows the device's tiles, with their digits.
TEST_F(MainFrameTest, DevicePropertiesLeaveTheOverviewShowingTheTiles)
{
    g_Project.m_bLoaded = true;
    AddProjectDevice(1, 2, true);
    const auto device = AddProjectDevice(2, 3, true);
    view->OnRebuildOverview();
    // On the overview page, only the second device's tiles are shown.
    view->SelectPage(0);
    view->OnSetCurrentDevice(device);
    dialogResult = QDialog::Accepted;
    frame->OnDeviceProperties();
    // The frame posts its follow-up work to the view, so that work is run here before the tiles
    // are checked.
    DeliverPosted();
    EXPECT_EQ(dialogs, std::vector<std::string>{"CDlgAddDevice"});
    // The second device has three channels, so there are three tiles, each with a visible
    // process-value display.
    ASSERT_EQ(g_ShownLedTiles.size(), 3u);
    for (CDlgLedMain* tile : g_ShownLedTiles) {
        EXPECT_EQ(tile->Device(), device);
        EXPECT_FALSE(tile->isHidden());
        ASSERT_NE(tile->PvDisplay(), nullptr);
        EXPECT_FALSE(tile->PvDisplay()->isHidden());
    }
}

// The dialog rewrites the device record: not while a worker may be reading it.
TEST_F(MainFrameTest, DevicePropertiesAreRefusedWhileTheWorkersUseTheDevices)
{
    g_Project.m_bLoaded = true;
    g_pCurDevice = AddProjectDevice(1, 2, true);
    CSerialCommandPool& pool = GetSerialCommandPool();
    // Monitoring is one refusal. A queued command is the other, because a worker may be reading
    // the device.
    pool.SetWatchEnabled(true);
    frame->OnDeviceProperties();
    pool.SetWatchEnabled(false);
    pool.QueueReadSinglePlcStatus(g_pCurDevice);  // a command that waits or runs
    frame->OnDeviceProperties();
    // With the queue cleared and monitoring off, the third call opens the dialog.
    pool.ClearSerialCommands();
    EXPECT_TRUE(dialogs.empty());
    ASSERT_EQ(boxes.size(), 2u);
    for (const ShownBox& box : boxes) {
        EXPECT_EQ(box.text, QStringLiteral("当前设备处于监控模式,无法修改！"));
    }
    frame->OnDeviceProperties();
    EXPECT_EQ(dialogs.size(), 1u);
}

TEST_F(MainFrameTest, ModelCommandWithoutPortAsksForOneFirst)
{
    g_Project.m_bLoaded = true;
    g_pCurDevice = AddProjectDevice(1, 2, true);
    // With no port chosen, the model command opens the port dialog first. Rejecting it gives 串口错误！
    // and queues nothing.
    dialogResult = QDialog::Rejected;
    frame->OnGetModel();
    EXPECT_EQ(dialogs, std::vector<std::string>{"CDlgSerialPortSet"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("串口错误！"));
    EXPECT_EQ(GetSerialCommandPool().QueuedCommandCount(), 0u);
}

TEST_F(MainFrameTest, ParameterReadsRefuseAnOfflineDevice)
{
    g_Project.m_bLoaded = true;
    g_pCurDevice = AddProjectDevice(1, 2, false);
    // Both reads refuse an offline device with the same box and open no dialog.
    frame->OnReadDeviceParams();
    frame->OnReadChannelParams();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("当前设备未联机，请先联机！"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("当前设备未联机，请先联机！"));
    EXPECT_TRUE(dialogs.empty());
    g_pCurDevice->m_bOnline = true;
    // Once online, reading channel parameters with no current channel asks for a channel to be
    // chosen.
    frame->OnReadChannelParams();
    EXPECT_EQ(boxes.back().text, QStringLiteral("请选择一个通道！"));
}

// 读通道 and 读全部 end an edit open in the parameter list before they read: the typed value
// is written then, and no editor is left to write it later over what was read.
TEST_F(MainFrameTest, ParameterReadsEndAnOpenEdit)
{
    g_Project.m_bLoaded = true;
    g_pCurDevice = AddProjectDevice(1, 2, true);
    g_pCurChannel = {g_pCurDevice, 0};
    ParamItem& item = g_pCurDevice->m_channels[0].m_wordItems[0];
    // A used, user-writable word parameter with a range of -1999 to 9999 and value 10, so 74 is a
    // valid edit.
    item.used = true;
    item.kind = kParamKindWord;
    item.minValue = -1999;
    item.maxValue = 9999;
    item.permission = kParamUserWritable;
    item.value = 10;
    CDlgParamScroll* page = ChannelPageOf(view);
    ASSERT_NE(page, nullptr);
    page->SetCurrentChannel(g_pCurChannel, g_pCurDevice);
    // The frame is shown and activated and events are processed, so the clicks and keys below
    // reach the channel page (page 1).
    frame->show();
    view->SelectPage(1);
    frame->activateWindow();
    QCoreApplication::processEvents();
    CComboListCtrl* rows = page->ParamList()->List();
    using Read = void (CMainFrame::*)();
    // Both read commands are called in turn through a member pointer, each on the same edit.
    for (const auto& [name, read] :
         {std::pair<const char*, Read>{"读通道", &CMainFrame::OnReadChannelParams},
          std::pair<const char*, Read>{"读全部", &CMainFrame::OnReadDeviceParams}}) {
        // The queue is cleared, so the count below only covers this round.
        GetSerialCommandPool().ClearSerialCommands();
        // A click 10 pixels inside the cell of column 3, row 0 opens the list's in-place editor.
        ClickAt(rows->viewport(), {rows->columnViewportPosition(3) + 10, rows->rowViewportPosition(0) + 10});
        ASSERT_TRUE(rows->InPlaceEditor() && rows->InPlaceEditor()->IsOpen()) << name;
        TypeText("74");
        (frame.get()->*read)();
        // The read closes the editor and commits 74 first, so at least one command is queued for
        // the write.
        EXPECT_FALSE(rows->InPlaceEditor()->IsOpen()) << name;
        EXPECT_EQ(item.value, 74) << name;
        EXPECT_GE(GetSerialCommandPool().QueuedCommandCount(), 1u) << name << ": the typed value is not written";
        // The value is reset so that the second round starts from 10 again.
        item.value = 10;
    }
}

TEST_F(MainFrameTest, ProgressWithoutADialogIsIgnored)
{
    CommProgress progress;
    // With no progress dialog open, each progress handler returns 0, even when given a null
    // pointer.
    EXPECT_EQ(frame->OnProgressOverallRange(&progress), 0);
    EXPECT_EQ(frame->OnProgressText(&progress), 0);
    EXPECT_EQ(frame->OnProgressStepPos(nullptr), 0);
    EXPECT_EQ(frame->OnProgressDone(1, 0), 0);
}

TEST_F(MainFrameTest, ProgressReachesTheOpenDialogUntilItsEnd)
{
    g_Project.m_bLoaded = true;
    g_pCurDevice = AddProjectDevice(1, 2, true);
    CDlgProgressBar* shown = nullptr;
    // The progress dialog runs modally inside OnReadDeviceParams. The zero-delay timer fires once
    // the dialog's loop is running, so the handlers are called while the dialog is open.
    SetModalDialogHandler([&](QDialog& dialog) {
        QTimer::singleShot(0, frame.get(), [&] {
            shown = GetOpenProgressDialog();
            ASSERT_NE(shown, nullptr);
            CommProgress progress;
            progress.overallRange = 8;
            progress.overallPos = 3;
            progress.stepRange = 256;
            progress.stepPos = 17;
            progress.station = 2;
            progress.address = 0x1A;
            // Each handler returns 1 when a dialog takes the update.
            EXPECT_EQ(frame->OnProgressOverallRange(&progress), 1);
            EXPECT_EQ(frame->OnProgressStepRange(&progress), 1);
            EXPECT_EQ(frame->OnProgressOverallPos(&progress), 1);
            EXPECT_EQ(frame->OnProgressStepPos(&progress), 1);
            EXPECT_EQ(frame->OnProgressText(&progress), 1);
            EXPECT_EQ(shown->OverallBar()->maximum(), 8);
            EXPECT_EQ(shown->OverallBar()->value(), 3);
            EXPECT_EQ(shown->StepBar()->maximum(), 256);
            EXPECT_EQ(shown->StepBar()->value(), 17);
            // The station is written in decimal and the address in hex: station 2 and address 0x1A
            // give "站号:2, 地址:0x1A".
            EXPECT_EQ(shown->ProgressText()->text(), QStringLiteral("正在读取站号:2, 地址:0x1A..."));
            // Done closes the dialog, which ends its exec, so OnReadDeviceParams returns.
            EXPECT_EQ(frame->OnProgressDone(1, 0), 1);
        });
        return dialog.exec();
    });
    frame->OnReadDeviceParams();
    EXPECT_NE(shown, nullptr);
    // Afterwards no dialog is open and done is ignored again.
    EXPECT_EQ(GetOpenProgressDialog(), nullptr);
    EXPECT_EQ(frame->OnProgressDone(1, 0), 0);
}

TEST_F(MainFrameTest, ScreenshotSavesTheLiveCurveAsPicture)
{
    g_pCurDevice = AddProjectDevice(1, 2, true);
    savePath = QString::fromStdString(folder.File("curve.png"));
    // The picture is 800×500 without alpha, and no box is shown on success.
    frame->OnSaveScreenshot();
    QImage picture(savePath);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(800, 500));
    EXPECT_FALSE(picture.hasAlphaChannel());
    EXPECT_TRUE(boxes.empty());

    // A folder that does not exist makes the save fail with the same box as a failed project save.
    savePath = QString::fromStdString(folder.File("missing/folder/curve.png"));
    frame->OnSaveScreenshot();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("保存失败：文件可能被占用！"));
}

TEST_F(MainFrameTest, HelpAndManualMissingBesideTheProgram)
{
    // Neither file is beside the program in the test, and each command has its own message.
    frame->OnHelpDocument();
    frame->OnUserManual();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("帮助文档未找到！"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("文件未找到！"));
}

// At the smallest size the frame allows, every toolbar command, every status pane's text and
// a whole column of overview tiles beside the project pane stay in view.
TEST_F(MainFrameTest, TheSmallestFrameKeepsEveryControlWhole)
{
    frame->show();
    // A 1×1 request is clamped to the frame's minimum size.
    frame->resize(1, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->size(), frame->minimumSize());
    const auto* toolbar = frame->findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    for (QAction* action : toolbar->actions()) {
        const QWidget* button = toolbar->widgetForAction(action);
        if (!action->isSeparator() && button) {
            EXPECT_TRUE(button->isVisible()) << action->text().toStdString();
            // No button may be hidden or reach past the toolbar's right edge.
            EXPECT_LE(button->geometry().right(), toolbar->width()) << action->text().toStdString();
        }
    }
    for (const QLabel* pane : frame->statusBar()->findChildren<QLabel*>()) {
        if (pane->isVisible()) {
            // Each visible pane is at least as wide as its text.
            EXPECT_GE(pane->width(), pane->fontMetrics().horizontalAdvance(pane->text())) << pane->text().toStdString();
        }
    }
    const auto* overview = frame->findChild<CDlgScroll*>();
    ASSERT_NE(overview, nullptr);
    // After room for a vertical scrollbar, the overview still fits one tile step plus the gap, so
    // one whole column of tiles.
    EXPECT_GE(overview->width() - overview->verticalScrollBar()->sizeHint().width(),
              kOverviewTileStep + kOverviewTileGap);
}

namespace {

// A close while rows wait in memory and no folder can take them (every write of the process
// fails past a byte): the box says how many would be lost and offers to wait; 是 keeps the
// program running with the rows, 否 closes.
TEST_F(MainFrameTest, ACloseThatWouldLoseWaitingRowsOffersToWait)
{
    // Six rows with the same time, all for device 1, channels 1 to 6.
    std::vector<HistorySample> second(6);
    for (uint32_t i = 0; i < second.size(); ++i) {
        second[i].stime = 1700000000;
        second[i].deviceId = 1;
        second[i].channelId = i + 1;
    }
    CHistoryWriter& writer = GetSQLTaskPool().Writer();
    writer.AddHistory(second);
    // The limit lasts until the end of the test, so it covers both close attempts.
    const FileSizeLimit full(1);
    answer = IDYES;
    QCloseEvent wait;
    // sendEvent delivers the close at once. Yes ignores it, so the window stays open.
    QApplication::sendEvent(frame.get(), &wait);
    EXPECT_FALSE(wait.isAccepted());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral("有 6 条历史记录无法写入数据库，也无法保存到任何文件，现在退出将丢失这些记录。")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].buttons, MessageButtons::YesNo);
    // The six rows are still waiting in memory after the refused close.
    EXPECT_EQ(writer.WaitingRows(), 6u);

    answer = IDNO;
    // No accepts the close even though the rows would be lost.
    QCloseEvent close;
    QApplication::sendEvent(frame.get(), &close);
    EXPECT_TRUE(close.isAccepted());
}

}  // namespace

// The close's stop of the workers can take a while beside a reader: the window leaves the
// screen first, while the store is still open.
TEST_F(MainFrameTest, TheWindowLeavesTheScreenBeforeTheStoreCloses)
{
    ResetDatabasePathForTests();
    std::string error;
    // The test owns the history store, so the close has a store to shut.
    ASSERT_EQ(OpenHistoryDbAs(&error), HistoryDbOpening::Owned) << error;
    frame->show();
    // Records whether the store was still open when the frame got its Hide event.
    struct HideWatch : QObject {
        bool storeOpenAtHide = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Hide) {
                storeOpenAtHide = g_bHistoryDbOpen;
            }
            return false;
        }
    } watch;
    frame->installEventFilter(&watch);
    frame->close();
    // The store was open when the window hid, and it is closed once close returns.
    EXPECT_TRUE(watch.storeOpenAtHide);
    EXPECT_FALSE(g_bHistoryDbOpen);
    // The path is reset again, so later tests start from the default.
    ResetDatabasePathForTests();
}

// 开始 while logging is on already (a start whose poll failed left it on) polls the bus at once.
TEST_F(MainFrameTest, StartWithLoggingOnPollsTheBus)
{
    g_Project.m_bLoaded = true;
    g_pCurDevice = AddProjectDevice(1, 2, true);
    // The first start turns logging on. The second starts while logging is already on.
    for (int start = 0; start < 2; ++start) {
        frame->OnStartMonitor();
        // Queueing happens later on the event loop, so events are processed in 10 ms slices for up
        // to 15 seconds.
        QDeadlineTimer deadline(15000);
        while (GetSerialCommandPool().QueuedCommandCount() == 0 && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // Each start queues exactly one command, which is then cleared for the next round.
        EXPECT_EQ(GetSerialCommandPool().QueuedCommandCount(), 1u) << "start " << start;
        GetSerialCommandPool().ClearSerialCommands();
    }
    // Closing the frame here stops what the starts set running.
    frame->close();
}
