/*
 * Tests the chart view's selection helpers against the global project: choosing a default channel,
 * widening the curve range, deciding whether to plot, and resolving message ids back to devices
 * and channels. AddProjectDevice registers each device in g_Project. The fixture therefore clears
 * the project after each test, so no test sees another's devices.
 */
#include "ChartViewTestPages.h"
#include "model/Project.h"
#include "shell/ChartViewMessages.h"
#include "shell/ChartViewSelection.h"

#include <gtest/gtest.h>

namespace {

struct ProjectFixture : ::testing::Test {
    void TearDown() override { g_Project.ClearDevices(); }
};

using ChooseChannelTest = ProjectFixture;

TEST_F(ChooseChannelTest, DefaultsToTheFirstChannelOfTheGivenOrTheFirstDevice)
{
    const auto first = AddProjectDevice(1, 2, true);
    const auto second = AddProjectDevice(2, 4, true);
    // Channel index 2 of the second device is an explicit choice, and ChooseChannel keeps it as
    // given.
    const ChannelRef third{second, 2};

    ChannelChoice choice = ChooseChannel(second, third, g_Project.Devices());
    EXPECT_EQ(choice.channel.get(), &second->m_channels[2]);
    EXPECT_EQ(choice.device, second);

    // With no channel given, the given device's first channel is chosen. With no device either,
    // the first device in the project is chosen.
    choice = ChooseChannel(second, {}, g_Project.Devices());
    EXPECT_EQ(choice.channel.get(), &second->m_channels[0]);
    EXPECT_EQ(choice.device, second);

    choice = ChooseChannel(nullptr, {}, g_Project.Devices());
    EXPECT_EQ(choice.channel.get(), &first->m_channels[0]);
    EXPECT_EQ(choice.device, first);
}

TEST_F(ChooseChannelTest, EmptyProjectChoosesNothing)
{
    const ChannelChoice choice = ChooseChannel(nullptr, {}, g_Project.Devices());
    EXPECT_FALSE(choice.channel);
    EXPECT_EQ(choice.device, nullptr);
}

TEST(CurveRange, SamplesOfTheWindowGiveTheRangeOneDegreeWider)
{
    CDevice device;
    CDeviceChannel& channel = device.m_channels[0];
    channel.m_samples.Reset(600);
    channel.PushChannelSample(1.0, 20.0);
    channel.PushChannelSample(2.0, 25.5);
    // From min 20 and max 25.5 the range becomes 19 to 26.5, one degree either side. The second
    // call shows that the range is replaced, not widened to cover both.
    UpdateCurveRange(device, channel.m_samples.minValue, channel.m_samples.maxValue);
    EXPECT_DOUBLE_EQ(device.m_dRangeLow, 19.0);
    EXPECT_DOUBLE_EQ(device.m_dRangeHigh, 26.5);
    UpdateCurveRange(device, 120.0, 125.0);
    EXPECT_DOUBLE_EQ(device.m_dRangeLow, 119.0);
    EXPECT_DOUBLE_EQ(device.m_dRangeHigh, 126.0);
}

TEST_F(ProjectFixture, PlottingNeedsMonitoringAnOnlineDeviceAndAChannel)
{
    const auto online = AddProjectDevice(1, 2, true);
    const auto offline = AddProjectDevice(2, 2, false);
    // Plotting needs all three of monitoring on, an online device and a non-empty channel. Each
    // false case drops one of them.
    struct Case {
        bool watch;
        std::shared_ptr<CDevice> device;
        ChannelRef channel;
        bool plots;
    } cases[] = {
        {true, online, {online, 0}, true},
        {false, online, {online, 0}, false},
        {true, offline, {offline, 0}, false},
        {true, online, {}, false},
        {true, nullptr, {online, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShouldPlotCurrentChannel(c.watch, c.device, c.channel), c.plots);
    }
}

TEST_F(ProjectFixture, MessageIdsFindOnlyDevicesStillInTheProject)
{
    const auto device = AddProjectDevice(1, 3, true);
    const uintptr_t id = DeviceMessageId(device.get());
    EXPECT_EQ(FindMessageDevice(id), device);
    EXPECT_EQ(FindMessageDevice(0), nullptr);

    const ChannelRef channel = FindMessageChannel(device, ChannelMessageId(ChannelRef{device, 2}));
    EXPECT_EQ(channel.get(), &device->m_channels[2]);
    EXPECT_FALSE(FindMessageChannel(device, 0));
    const auto other = AddProjectDevice(2, 3, true);
    EXPECT_FALSE(FindMessageChannel(device, ChannelMessageId(ChannelRef{other, 1})));
    EXPECT_FALSE(FindMessageChannel(nullptr, ChannelMessageId(ChannelRef{device, 1})));

    // Once the project has cleared the device, the same id no longer resolves, even though the
    // test's shared pointer still holds the object.
    g_Project.ClearDevices();
    EXPECT_EQ(FindMessageDevice(id), nullptr);
}

}  // namespace
