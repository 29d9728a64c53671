/*
 * Checks CDevice value formatting, station and colour setup, assignment and sample windows, and
 * CProject's device list, all on objects built in memory.
 */
#include "model/Device.h"
#include "model/Project.h"

#include <gtest/gtest.h>

TEST(Device, ValueScaling)
{
    // The raw register is read as signed 16 bits and divided by ten to the power of the decimals.
    // 0xFFF6 is -10, giving -1.0, and 0x8000 is -32768, giving -327.68 with two decimals. The
    // expected PV number is the value rounded to float.
    const struct {
        uint16_t raw;
        uint16_t decimals;
        const char* text;
        double number;
    } cases[] = {
        {1234, 1, "123.4", static_cast<float>(123.4)},
        {1234, 0, "1234", 1234},
        {0xFFF6, 1, "-1.0", -1.0},
        {0x7FFF, 1, "3276.7", static_cast<float>(3276.7)},
        {0x8000, 2, "-327.68", static_cast<float>(-327.68)},
    };
    CDevice device;
    for (const auto& c : cases) {
        device.m_channels[2].m_nPV = static_cast<int16_t>(c.raw);
        device.m_channels[2].m_nSV = static_cast<int16_t>(c.raw);
        device.m_decimals[2] = c.decimals;
        EXPECT_EQ(device.FormatChannelPV(2), c.text);
        EXPECT_EQ(device.FormatChannelSV(2), c.text);
        EXPECT_EQ(device.GetChannelPV(2), c.number);
    }
    device.m_channels[2].m_nSV = 1234;
    device.m_decimals[2] = 1;
    EXPECT_EQ(device.GetChannelSV(2), 123.4);  // the SV is not rounded to single precision
    // Channel index 8 is past the eight channels, so it gives empty text and 0.
    EXPECT_EQ(device.FormatChannelPV(8), "");
    EXPECT_EQ(device.GetChannelPV(8), 0);
}

TEST(Device, StationAndCurveColoursFollowUsedChannels)
{
    CDevice device;
    device.m_bChannelUsed[0] = device.m_bChannelUsed[1] = device.m_bChannelUsed[3] = true;
    device.m_channels[2].m_crCurve = 0xABCDEF;
    // Only the used channels 0, 1 and 3 take the station and a fixed colour. Unused channel 2
    // keeps its colour and its default station 1.
    device.SetDeviceStation(7);
    EXPECT_EQ(device.m_nStation, 7);
    EXPECT_EQ(device.m_channels[0].m_crCurve, 0xFF0000u);
    EXPECT_EQ(device.m_channels[1].m_crCurve, 0x3C993Cu);
    EXPECT_EQ(device.m_channels[3].m_crCurve, 0x8000FFu);
    EXPECT_EQ(device.m_channels[3].m_nStation, 7u);
    EXPECT_EQ(device.m_channels[2].m_crCurve, 0xABCDEFu);
    EXPECT_EQ(device.m_channels[2].m_nStation, 1u);
}

TEST(Device, ConstructionAssignmentAndBounds)
{
    CDevice device;
    EXPECT_EQ(device.m_nIndex, -1);
    EXPECT_EQ(device.m_nLastResult, 1);
    // Channels are numbered from 1, and each points back to its device.
    EXPECT_EQ(device.m_channels[7].m_nChannelNo, 8);
    EXPECT_EQ(device.m_channels[7].m_pDevice, &device);

    CDevice source;
    source.SetShowName("源");
    source.SetDeviceName("1234");
    source.SetChannelCount(12);
    source.m_decimals[3] = 2;
    source.m_channels[3].m_strName = "通道";
    device.SetShowName("设备1");
    // Assignment copies the device name, the channel count (12 clamped to 8) and the decimals. It
    // keeps the target's show name, points the channels at the target and does not carry over
    // channel names.
    device = source;
    EXPECT_EQ(device.GetShowName(), "设备1");
    EXPECT_EQ(device.GetDeviceName(), "1234");
    EXPECT_EQ(device.m_nChannelCount, 8u);
    EXPECT_EQ(device.m_decimals[3], 2);
    EXPECT_EQ(device.m_channels[3].m_pDevice, &device);
    EXPECT_EQ(device.m_channels[3].m_strName, "");
}

TEST(Device, ResizeSampleWindowsOnlyForUsedChannelsOfOtherCapacity)
{
    CDevice device;
    device.SetChannelCount(2);
    device.m_channels[0].m_samples.Reset(5);
    device.m_channels[0].m_samples.Push(1, 1);
    device.m_channels[1].m_samples.Reset(9);
    device.m_channels[1].m_samples.Push(1, 1);
    // Channel 0's window of 5 is remade at 9 and emptied, channel 1, already at 9, keeps its
    // sample, and channel 2, past the count of 2, is left alone.
    device.ResizeSampleWindows(9);
    EXPECT_EQ(device.m_channels[0].m_samples.capacity, 9u);
    EXPECT_EQ(device.m_channels[0].m_samples.count, 0u);
    EXPECT_EQ(device.m_channels[1].m_samples.count, 1u);
    EXPECT_NE(device.m_channels[2].m_samples.capacity, 9u);
}

TEST(Project, DeviceListRemovalRenumbersAndRefusesStrangers)
{
    CProject project;
    EXPECT_EQ(project.GetDevice(0), nullptr);
    EXPECT_EQ(project.RenumberDevices(), 0u);
    for (int i = 0; i < 3; ++i) {
        project.AddDevice(std::make_shared<CDevice>());
    }
    EXPECT_EQ(project.RenumberDevices(), 3u);
    EXPECT_EQ(project.GetDevice(3), nullptr);

    CDevice stranger;
    // Neither a device from outside the list nor null is removed, and neither call marks the
    // project modified.
    EXPECT_FALSE(project.RemoveDevice(&stranger));
    EXPECT_FALSE(project.RemoveDevice(nullptr));
    EXPECT_FALSE(project.m_bModified);

    std::shared_ptr<CDevice> second = project.GetDevice(1);
    std::shared_ptr<CDevice> third = project.GetDevice(2);
    EXPECT_TRUE(project.RemoveDevice(second.get()));
    EXPECT_EQ(project.DeviceCount(), 2u);
    // Removing the second device renumbers the third to index 1.
    EXPECT_EQ(third->m_nIndex, 1);
    EXPECT_TRUE(project.m_bModified);
    EXPECT_EQ(second.use_count(), 1);  // a holder keeps a removed device alive

    project.m_strPath = "/tmp/a.tvn";
    project.m_bLoaded = true;
    // NewProject clears the path, the devices and the loaded flag, marks the project modified, and
    // sets the baud back to 9600 with no parity.
    project.NewProject();
    EXPECT_EQ(project.GetPath(), "");
    EXPECT_FALSE(project.m_bLoaded);
    EXPECT_EQ(project.DeviceCount(), 0u);
    EXPECT_TRUE(project.m_bModified);
    EXPECT_EQ(project.m_strBaud, "9600");
    EXPECT_EQ(project.m_strParity, "None");
}
