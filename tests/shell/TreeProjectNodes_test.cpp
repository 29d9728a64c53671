/*
 * Tests the data the project tree is built from, and the enable rules of the tree's context menus,
 * without any widget. BuildProjectTreeContent turns the project's device list into the root text,
 * the overview text and one entry per device, each with its channel entries. IsTreeCommandEnabled
 * decides a command from the device count, the chosen channel and that channel's curve flag.
 * Devices are added to the shared g_Project, so the fixture clears them after each test.
 */
#include "ChartViewTestPages.h"
#include "model/Project.h"
#include "shell/TreeContextMenus.h"
#include "shell/TreeProjectNodes.h"

#include <gtest/gtest.h>

namespace {

struct TreeNodesTest : ::testing::Test {
    void TearDown() override { g_Project.ClearDevices(); }
};

TEST_F(TreeNodesTest, EmptyProjectHasRootAndOverviewOnly)
{
    const ProjectTreeContent content = BuildProjectTreeContent(g_Project.Devices());
    EXPECT_EQ(content.rootText, "工程");
    EXPECT_EQ(content.overviewText, "主界面");
    EXPECT_TRUE(content.devices.empty());
}

TEST_F(TreeNodesTest, DeviceTextsShowStationNameAndState)
{
    AddProjectDevice(3, 2, true, "A");
    // Station 0x105 is shown as 5, so only the low byte reaches the text, as in the status bar
    // pane.
    AddProjectDevice(0x105, 1, false, "B");
    const ProjectTreeContent content = BuildProjectTreeContent(g_Project.Devices());
    ASSERT_EQ(content.devices.size(), 2u);
    EXPECT_EQ(content.devices[0].text, "3:A  (在线)");
    EXPECT_EQ(content.devices[1].text, "5:B  (未联机)");
    ASSERT_EQ(content.devices[0].channels.size(), 2u);
    EXPECT_EQ(content.devices[0].channels[1].text, "通道2");
    EXPECT_EQ(content.devices[0].channels[1].number, 2u);
}

TEST_F(TreeNodesTest, UnnamedDeviceIsNamedByItsPlaceAndKeepsTheName)
{
    AddProjectDevice(1, 1, false, "X");
    const auto unnamed = AddProjectDevice(2, 1, false);
    const ProjectTreeContent content = BuildProjectTreeContent(g_Project.Devices());
    // The unnamed device at index 1 is called 设备2 after its place, and GetShowName returns that
    // name afterwards.
    EXPECT_EQ(content.devices[1].text, "2:设备2  (未联机)");
    EXPECT_EQ(unnamed->GetShowName(), "设备2");
}

TEST_F(TreeNodesTest, ChannelNodesFollowTheChannelCount)
{
    const auto none = AddProjectDevice(1, 0, true);
    const auto many = AddProjectDevice(2, 1, true);
    // The count is raised after the device was made with one channel, and the tree gives ten
    // channel entries, numbered 1 to 10.
    many->m_nChannelCount = 10;
    const ProjectTreeContent content = BuildProjectTreeContent(g_Project.Devices());
    EXPECT_TRUE(content.devices[0].channels.empty());
    ASSERT_EQ(content.devices[1].channels.size(), 10u);
    EXPECT_EQ(content.devices[1].channels[9].text, "通道10");
}

TEST(TreeMenus, EnableRulesFollowDevicesAndTheCurrentCurveFlag)
{
    auto device = std::make_shared<CDevice>();
    const ChannelRef channel{device, 0};
    struct Case {
        int command;
        size_t devices;
        bool hasChannel;
        bool curveVisible;
        bool enabled;
    } cases[] = {
        {kCmdConnectAll, 0, false, false, false},
        {kCmdConnectAll, 1, false, false, true},
        {kCmdScanDevices, 0, false, false, true},
        {kCmdShowCurve, 1, false, false, false},
        {kCmdShowCurve, 1, true, false, true},
        {kCmdShowCurve, 1, true, true, false},
        {kCmdHideCurve, 1, true, true, true},
        {kCmdHideCurve, 1, true, false, false},
        {kCmdHideCurve, 1, false, true, false},
        {kCmdRenameChannel, 0, false, false, true},
        {kCmdReadChannelParams, 0, false, false, true},
        {kCmdDeleteDevice, 0, false, false, true},
    };
    // The curve flag sits on channel 0 of the one shared device, so each case sets it before the
    // check. An empty ChannelRef stands for no chosen channel. Show needs a channel whose curve is
    // hidden, and hide needs one whose curve is shown.
    for (const Case& c : cases) {
        device->m_channels[0].m_bCurveVisible = c.curveVisible;
        EXPECT_EQ(IsTreeCommandEnabled(c.command, c.devices, c.hasChannel ? channel : ChannelRef{}), c.enabled)
            << c.command;
    }
}

}  // namespace
