/*
 * Checks the text functions behind the status bar panes, which take plain values rather than the
 * frame, so each pane's wording is tested without a window.
 */
#include "model/Device.h"
#include "shell/StatusBarText.h"

#include <gtest/gtest.h>

TEST(StatusBarText, CurrentDevicePane)
{
    CDevice device;
    device.m_strShowName = "设备1";
    device.m_nStation = 0x0101;  // only the low byte is shown
    // With no device the pane holds a single space. With a device it shows the name, then " -- "
    // and the channel number counted from one.
    EXPECT_EQ(CurrentDevicePaneText(nullptr, nullptr), QStringLiteral(" "));
    EXPECT_EQ(CurrentDevicePaneText(&device, nullptr), QStringLiteral("设备1"));
    EXPECT_EQ(CurrentDevicePaneText(&device, &device.m_channels[0]), QStringLiteral("设备1 -- 1"));
}

TEST(StatusBarText, PortAndLinkPanes)
{
    EXPECT_EQ(ComPortPaneText(3), QStringLiteral("COM3"));
    // A negative port number gets the placeholder text, with spaces around it.
    EXPECT_EQ(ComPortPaneText(-1), QStringLiteral(" COM??? "));
    EXPECT_EQ(LinkStatePaneText(false), QStringLiteral(" 未联机 "));
    EXPECT_EQ(LinkStatePaneText(true), QStringLiteral(" 已联机 "));
    EXPECT_EQ(MakerPaneText(), QStringLiteral(" Norbek "));
}
