/*
 * Tests CClassView, the project tree pane, against the shared chart view and a recording frame. It
 * covers how devices and channels become nodes, how clicks, double-clicks and right-clicks change
 * the current device, channel and page, and which context menu each node kind shows. The fixture
 * replaces the popup with a runner that records the menu's id, each action's text and enabled
 * state, and answers with a chosen command, so menus run without user input. Some tests send real
 * mouse events to the tree's viewport to check hit testing, and others call the pane's handlers
 * directly.
 */
#include "ChartViewTestPages.h"
#include "comm/SerialCommandPool.h"
#include "framework/Messages.h"
#include "model/Project.h"
#include "shell/ClassView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// The pane is wired to a frame that points at the shared view, and menus go through the recording
// runner. The pane is resized and shown so rows have real geometry for visualItemRect and the
// mouse events.
struct ClassViewTest : ::testing::Test, ViewWithPages {
    ClassViewTest()
    {
        frame.view = view.get();
        pane.SetHost(&frame);
        // Records the menu id property, each action's enabled state keyed by its data, and the
        // texts in order. It returns the action whose data equals choose, or null when none
        // matches.
        pane.SetMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
            shownMenu = menu.property("menuId").toInt();
            enabled.clear();
            texts.clear();
            QAction* chosen = nullptr;
            for (QAction* action : menu.actions()) {
                enabled[action->data().toInt()] = action->isEnabled();
                texts << action->text();
                if (action->data().toInt() == choose) {
                    chosen = action;
                }
            }
            return chosen;
        });
        pane.resize(300, 500);
        pane.show();
    }

    // Child 0 of the root is the overview node, so device i sits at child 1+i.
    QTreeWidgetItem* DeviceItem(int i) const { return pane.RootItem()->child(1 + i); }
    QTreeWidgetItem* ChannelItem(int device, int channel) const { return DeviceItem(device)->child(channel); }
    // choose is set before the menu opens. shownMenu is zeroed so that a node with no menu leaves
    // it at 0.
    void Menu(QTreeWidgetItem* item, int command)
    {
        choose = command;
        shownMenu = 0;
        pane.OnContextMenu(item, {});
    }

    RecordingFrame frame;
    CClassView pane;
    int choose = 0;
    int shownMenu = 0;
    std::map<int, bool> enabled;
    QStringList texts;
};

TEST_F(ClassViewTest, EmptyProjectShowsTheRootAndTheOverviewAndClearsTheSelection)
{
    auto old = std::make_shared<CDevice>();
    // A current device that is not in the project is cleared by the refresh, along with its
    // channel.
    g_pCurDevice = old;
    g_pCurChannel = {old, 0};
    pane.RefreshTree();
    ASSERT_EQ(pane.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(pane.RootItem()->text(0), "工程");
    EXPECT_TRUE(pane.RootItem()->font(0).bold());
    ASSERT_EQ(pane.RootItem()->childCount(), 1);
    EXPECT_EQ(pane.OverviewItem()->text(0), "主界面");
    EXPECT_EQ(g_pCurDevice, nullptr);
    EXPECT_FALSE(g_pCurChannel);
}

TEST_F(ClassViewTest, DevicesAndChannelsBecomeNodes)
{
    AddProjectDevice(3, 2, true, "A");
    AddProjectDevice(4, 3, false);
    pane.RefreshTree();
    ASSERT_EQ(pane.RootItem()->childCount(), 3);
    // The label holds the device's number, its name and its state. A device without a name gets a
    // generated one.
    EXPECT_EQ(DeviceItem(0)->text(0), "3:A  (在线)");
    EXPECT_EQ(DeviceItem(1)->text(0), "4:设备2  (未联机)");
    // Channel index 2 is labelled with 3, so channel labels count from one.
    EXPECT_EQ(ChannelItem(1, 2)->text(0), "通道3");
    EXPECT_TRUE(DeviceItem(0)->isExpanded());
    EXPECT_TRUE(pane.IsDeviceItem(DeviceItem(1)));
    EXPECT_FALSE(pane.IsChannelItem(DeviceItem(1)));
    EXPECT_TRUE(pane.IsChannelItem(ChannelItem(0, 1)));
    EXPECT_FALSE(pane.IsDeviceItem(pane.OverviewItem()));
}

TEST_F(ClassViewTest, ClickingChannelsChangesWhatDiffers)
{
    const auto first = AddProjectDevice(1, 2, true);
    const auto second = AddProjectDevice(2, 2, true);
    pane.RefreshTree();
    g_pCurDevice = first;
    g_pCurChannel = {first, 0};

    // A real click on the label of the second device's second channel.
    QWidget* viewport = pane.Tree()->viewport();
    // The point is 20 px right of and 4 px below the row's top-left corner, so it falls on the
    // label rather than the expand arrow.
    const QPoint at = pane.Tree()->visualItemRect(ChannelItem(1, 1)).topLeft() + QPoint(20, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QCoreApplication::sendEvent(viewport, &release);
    EXPECT_EQ(g_pCurDevice, second);
    EXPECT_EQ(g_pCurChannel.get(), &second->m_channels[1]);
    EXPECT_EQ(pane.Tree()->currentItem(), ChannelItem(1, 1));

    Channel().log.clear();
    Overview().log.clear();
    frame.calls.clear();
    // A second click on the node that is already current changes nothing on either page; it only
    // updates the status bar.
    pane.OnTreeClick(ChannelItem(1, 1));
    EXPECT_TRUE(Channel().log.empty());
    EXPECT_TRUE(Overview().log.empty());
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"UpdateStatusBar"}));
}

TEST_F(ClassViewTest, ClickingADeviceMakesItAndItsFirstChannelCurrent)
{
    AddProjectDevice(1, 2, true);
    const auto second = AddProjectDevice(2, 2, true);
    pane.RefreshTree();
    pane.OnTreeClick(DeviceItem(1));
    EXPECT_EQ(g_pCurDevice, second);
    EXPECT_EQ(g_pCurChannel.get(), &second->m_channels[0]);

    view->SelectPage(1);
    // A click on the overview node selects page 0 and keeps the current device.
    pane.OnTreeClick(pane.OverviewItem());
    EXPECT_EQ(view->GetSelectedPage(), 0);
    EXPECT_EQ(g_pCurDevice, second);
}

TEST_F(ClassViewTest, NodesOfDevicesThatLeftTheProjectDoNothing)
{
    AddProjectDevice(1, 2, true);
    pane.RefreshTree();
    // The node is kept across clearing the project, so it refers to a channel that no longer
    // exists.
    QTreeWidgetItem* stale = ChannelItem(0, 1);
    g_Project.ClearDevices();
    pane.OnTreeClick(stale);
    pane.OnTreeDoubleClick(stale);
    // Delivers anything the double-click posted, so the check covers the posted path too.
    QCoreApplication::sendPostedEvents(view.get());
    EXPECT_EQ(g_pCurDevice, nullptr);
    EXPECT_FALSE(g_pCurChannel);
}

TEST_F(ClassViewTest, DoubleClicksOpenTheChannelPageOrTheOverview)
{
    const auto device = AddProjectDevice(1, 3, true);
    pane.RefreshTree();

    EXPECT_EQ(view->GetSelectedPage(), 1);
    // A channel double-click acts through a posted message, hence the flush before the checks.
    pane.OnTreeDoubleClick(ChannelItem(0, 2));
    QCoreApplication::sendPostedEvents(view.get());
    EXPECT_EQ(view->GetSelectedPage(), 1);
    EXPECT_EQ(Channel().shownChannel.get(), &device->m_channels[2]);
    EXPECT_EQ(g_pCurDevice, device);

    // A device double-click acts at once: it selects the overview and makes the device's first
    // channel current.
    pane.OnTreeDoubleClick(DeviceItem(0));
    EXPECT_EQ(view->GetSelectedPage(), 0);
    EXPECT_EQ(g_pCurChannel.get(), &device->m_channels[0]);

    pane.OnTreeDoubleClick(ChannelItem(0, 1));
    QCoreApplication::sendPostedEvents(view.get());
    EXPECT_EQ(view->GetSelectedPage(), 1);
}

// Reports of the monitoring cycles bring the tree up to date without rebuilding it, so the
// node under the user's mouse stays; a change of devices rebuilds it.
TEST_F(ClassViewTest, ShowingTheProjectStateRewritesOnlyWhatChanged)
{
    const auto first = AddProjectDevice(1, 2, true, "A");
    AddProjectDevice(2, 2, true, "B");
    pane.RefreshTree();
    QTreeWidgetItem* firstNode = DeviceItem(0);
    // Sets a current node so the test can check that the in-place update keeps it.
    pane.Tree()->setCurrentItem(ChannelItem(1, 1));

    first->m_bOnline = false;
    pane.ShowProjectState();
    // The same item pointer with new text shows the node was rewritten, not rebuilt.
    EXPECT_EQ(DeviceItem(0), firstNode);
    EXPECT_EQ(firstNode->text(0), QStringLiteral("1:A  (未联机)"));
    EXPECT_EQ(DeviceItem(1)->text(0), QStringLiteral("2:B  (在线)"));
    EXPECT_EQ(pane.Tree()->currentItem(), ChannelItem(1, 1));

    AddProjectDevice(3, 1, false, "C");
    pane.ShowProjectState();
    // A new device forces a rebuild: the overview node plus three device nodes.
    ASSERT_EQ(pane.RootItem()->childCount(), 4);
    EXPECT_EQ(DeviceItem(2)->text(0), QStringLiteral("3:C  (未联机)"));
}

TEST_F(ClassViewTest, RightClickOnAnotherDeviceMakesItCurrent)
{
    AddProjectDevice(1, 2, true);
    const auto second = AddProjectDevice(2, 2, true);
    pane.RefreshTree();
    pane.OnTreeRightClick(DeviceItem(1));
    EXPECT_EQ(g_pCurDevice, second);
    EXPECT_EQ(g_pCurChannel.get(), &second->m_channels[0]);
}

// A click on a node's expand arrow only folds the node; a click on its label selects it.
TEST_F(ClassViewTest, ClickOnTheExpandArrowIsNoClickOnTheNode)
{
    AddProjectDevice(1, 2, true);
    const auto second = AddProjectDevice(2, 2, true);
    pane.RefreshTree();
    QTreeWidgetItem* node = DeviceItem(1);
    const QRect row = pane.Tree()->visualItemRect(node);
    const auto click = [this](const QPoint& at) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, pane.Tree()->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(pane.Tree()->viewport(), &event);
        }
    };

    // Half an indentation left of the row's rectangle lands on the expand arrow. The click folds
    // the expanded node and selects nothing.
    click({row.left() - pane.Tree()->indentation() / 2, row.center().y()});
    EXPECT_EQ(g_pCurDevice, nullptr);
    EXPECT_TRUE(frame.calls.empty());
    EXPECT_FALSE(node->isExpanded());

    click({row.left() + 30, row.center().y()});
    EXPECT_EQ(g_pCurDevice, second);
}

// The channel menu's commands act on the right-clicked channel and its device.
TEST_F(ClassViewTest, RightClickOnAChannelMakesItAndItsDeviceCurrent)
{
    const auto first = AddProjectDevice(1, 2, true);
    const auto second = AddProjectDevice(2, 3, true);
    pane.RefreshTree();
    g_pCurDevice = first;
    g_pCurChannel = {first, 0};
    pane.OnTreeRightClick(ChannelItem(1, 2));
    EXPECT_EQ(g_pCurDevice, second);
    EXPECT_EQ(g_pCurChannel.get(), &second->m_channels[2]);
    EXPECT_EQ(Channel().shownChannel.get(), &second->m_channels[2]);
    EXPECT_EQ(frame.calls.back(), "UpdateStatusBar");
}

TEST_F(ClassViewTest, EachNodeKindShowsItsMenu)
{
    AddProjectDevice(1, 2, true);
    pane.RefreshTree();
    // The root and an empty spot show no menu. The overview, device and channel nodes each show
    // their own menu id.
    Menu(pane.RootItem(), 0);
    EXPECT_EQ(shownMenu, 0);
    Menu(nullptr, 0);
    EXPECT_EQ(shownMenu, 0);
    Menu(pane.OverviewItem(), 0);
    EXPECT_EQ(shownMenu, 640);
    EXPECT_EQ(texts, QStringList({"获取设备", "一键联机"}));
    Menu(DeviceItem(0), 0);
    EXPECT_EQ(shownMenu, 1100);
    EXPECT_EQ(texts, QStringList({"设备属性(&S)", "联机测试(&C)", "删除(&D)"}));
    Menu(ChannelItem(0, 0), 0);
    EXPECT_EQ(shownMenu, 1101);
    EXPECT_EQ(texts, QStringList({"显示曲线(&S)", "隐藏曲线(&H)", "修改名称(&S)", "更新参数(&U)"}));

    // Asked for from the keyboard: no node, no menu.
    pane.Tree()->setCurrentItem(DeviceItem(0));
    shownMenu = 0;
    // A keyboard request carries no clicked node, so even with a current item no menu runs.
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, {5, 5});
    QCoreApplication::sendEvent(pane.Tree(), &keyboard);
    EXPECT_EQ(shownMenu, 0);
}

TEST_F(ClassViewTest, CurveCommandsFollowTheCurrentChannelsFlag)
{
    const auto device = AddProjectDevice(1, 2, true);
    pane.RefreshTree();
    // The first menu shows both curve commands disabled. Once channel 1 is made current, the
    // commands follow its visible flag, and each choice flips that flag.
    Menu(ChannelItem(0, 0), kCmdShowCurve);
    EXPECT_FALSE(enabled[kCmdShowCurve]);
    EXPECT_FALSE(enabled[kCmdHideCurve]);

    g_pCurChannel = {device, 1};
    device->m_channels[1].m_bCurveVisible = true;
    Menu(ChannelItem(0, 1), kCmdHideCurve);
    EXPECT_FALSE(enabled[kCmdShowCurve]);
    EXPECT_TRUE(enabled[kCmdHideCurve]);
    EXPECT_FALSE(device->m_channels[1].m_bCurveVisible);

    Menu(ChannelItem(0, 1), kCmdShowCurve);
    EXPECT_TRUE(enabled[kCmdShowCurve]);
    EXPECT_TRUE(device->m_channels[1].m_bCurveVisible);
}

TEST_F(ClassViewTest, DeviceAndChannelCommandsGoToTheFrame)
{
    AddProjectDevice(1, 2, true);
    pane.RefreshTree();
    for (int command : {kCmdDeviceProperties, kCmdConnectionTest, kCmdDeleteDevice}) {
        Menu(DeviceItem(0), command);
    }
    for (int command : {kCmdRenameChannel, kCmdReadChannelParams}) {
        Menu(ChannelItem(0, 0), command);
    }
    // Each command produces one frame call, in the order chosen. The connection test command maps
    // to OnGetModel.
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"OnDeviceProperties", "OnGetModel", "OnDeleteDevice",
                                                     "OnRenameChannel", "OnReadChannelParams"}));
}

TEST_F(ClassViewTest, ConnectAllGoesToTheFrameOnlyWithDevices)
{
    pane.RefreshTree();
    // With no devices, connect-all never reaches the frame.
    pane.OnTreeCommand(kCmdConnectAll);
    EXPECT_TRUE(frame.calls.empty());

    AddProjectDevice(1, 2, true);
    pane.RefreshTree();
    Menu(pane.OverviewItem(), kCmdConnectAll);
    EXPECT_EQ(frame.calls, std::vector<std::string>{"ConnectAllDevices"});
}

TEST_F(ClassViewTest, ScanFromTheOverviewMenuGoesToTheFrame)
{
    AddProjectDevice(1, 2, true);
    pane.RefreshTree();
    Menu(pane.OverviewItem(), kCmdScanDevices);
    EXPECT_TRUE(enabled[kCmdConnectAll]);
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"ScanDevices"}));

    g_Project.ClearDevices();
    pane.RefreshTree();
    Menu(pane.OverviewItem(), 0);
    // Connect-all is enabled only while the project has devices.
    EXPECT_FALSE(enabled[kCmdConnectAll]);
}

}  // namespace
