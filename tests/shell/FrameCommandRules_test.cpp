/*
 * Tests for IsFrameCommandEnabled, which decides from a command id and a FrameCommandState of
 * flags whether a frame command is enabled. Each test starts from a state, often the
 * LoadedWithDevices baseline, and changes one or two flags at a time to show which flags turn each
 * command on or off. No frame or view is built; only the state struct is passed in.
 */
#include "shell/FrameCommandIds.h"
#include "shell/FrameCommandRules.h"

#include <gtest/gtest.h>

namespace {

// Common baseline: a view on page 0 and a loaded project with devices. All other fields keep the
// struct's defaults, which the test at 76 relies on when it expects no link.
FrameCommandState LoadedWithDevices()
{
    FrameCommandState s;
    s.viewExists = true;
    s.selectedPage = 0;
    s.projectLoaded = true;
    s.hasDevices = true;
    return s;
}

}  // namespace

TEST(FrameCommandRules, StartWithoutProjectOffersNewAndOpenOnly)
{
    FrameCommandState s;
    s.viewExists = true;
    // Page 1 with no project loaded; the test at 105 shows that page 1 is what lets ID_CURVE_RANGE
    // be enabled here.
    s.selectedPage = 1;
    for (int id : {ID_PROJECT_NEW, ID_PROJECT_OPEN, ID_HISTORY_CURVE, ID_HISTORY_ALARM, ID_SERIAL_SETTINGS,
                   ID_SYSTEM_SETTINGS, ID_HELP_DOCUMENT, ID_USER_MANUAL, ID_APP_ABOUT, ID_CURVE_RANGE}) {
        EXPECT_TRUE(IsFrameCommandEnabled(id, s)) << id;
    }
    for (int id : {ID_PROJECT_SAVE, ID_PROJECT_CLOSE, ID_DEVICE_DELETE, ID_DEVICE_PROPERTIES, ID_GET_MODEL,
                   ID_MONITOR_START, ID_MONITOR_STOP, ID_READ_DEVICE_PARAMS, ID_READ_CHANNEL_PARAMS, ID_SCREENSHOT,
                   ID_CURVE_SHOW, ID_CURVE_HIDE, ID_CHANNEL_RENAME}) {
        EXPECT_FALSE(IsFrameCommandEnabled(id, s)) << id;
    }
}

TEST(FrameCommandRules, NeverEnabledCommands)
{
    FrameCommandState s = LoadedWithDevices();
    // Every optional flag is set, so these three staying disabled shows that no state in these
    // tests turns them on.
    s.hasCurrentDevice = s.hasCurrentChannel = s.linkOnline = true;
    for (int id : {ID_DEVICE_ADD, ID_PARAMS_EXPORT, ID_PARAMS_IMPORT}) {
        EXPECT_FALSE(IsFrameCommandEnabled(id, s)) << id;
    }
}

TEST(FrameCommandRules, MonitoringStartAndStopAlternate)
{
    FrameCommandState s = LoadedWithDevices();
    EXPECT_TRUE(IsFrameCommandEnabled(ID_MONITOR_START, s));
    EXPECT_FALSE(IsFrameCommandEnabled(ID_MONITOR_STOP, s));
    s.watching = true;
    EXPECT_FALSE(IsFrameCommandEnabled(ID_MONITOR_START, s));
    EXPECT_TRUE(IsFrameCommandEnabled(ID_MONITOR_STOP, s));
    s.hasDevices = false;  // the last device deleted
    // Stop needs devices even while watching is still set.
    EXPECT_FALSE(IsFrameCommandEnabled(ID_MONITOR_STOP, s));
    // 一键联机 running: 停止 ends it, 开始 waits for it.
    s = LoadedWithDevices();
    // With connecting alone and watching false, stop is enabled and start is held back.
    s.connecting = true;
    EXPECT_FALSE(IsFrameCommandEnabled(ID_MONITOR_START, s));
    EXPECT_TRUE(IsFrameCommandEnabled(ID_MONITOR_STOP, s));
}

TEST(FrameCommandRules, SaveNeedsAModifiedLoadedProject)
{
    FrameCommandState s = LoadedWithDevices();
    // A loaded but unmodified project has nothing to save; once it is unloaded, save is disabled
    // again even though it is still marked modified.
    EXPECT_FALSE(IsFrameCommandEnabled(ID_PROJECT_SAVE, s));
    s.projectModified = true;
    EXPECT_TRUE(IsFrameCommandEnabled(ID_PROJECT_SAVE, s));
    s.projectLoaded = false;
    EXPECT_FALSE(IsFrameCommandEnabled(ID_PROJECT_SAVE, s));
}

TEST(FrameCommandRules, ParameterReadsNeedTheLinkAndAnIdleBus)
{
    FrameCommandState s = LoadedWithDevices();
    EXPECT_FALSE(IsFrameCommandEnabled(ID_READ_DEVICE_PARAMS, s));
    s.linkOnline = true;
    EXPECT_TRUE(IsFrameCommandEnabled(ID_READ_DEVICE_PARAMS, s));
    EXPECT_TRUE(IsFrameCommandEnabled(ID_READ_CHANNEL_PARAMS, s));
    s.serialBusy = true;
    EXPECT_FALSE(IsFrameCommandEnabled(ID_READ_DEVICE_PARAMS, s));
    EXPECT_FALSE(IsFrameCommandEnabled(ID_READ_CHANNEL_PARAMS, s));
    s.serialBusy = false;
    s.projectLoaded = false;  // the channel read does not look at the project
    // The device read also needs a loaded project, unlike the channel read.
    EXPECT_FALSE(IsFrameCommandEnabled(ID_READ_DEVICE_PARAMS, s));
    EXPECT_TRUE(IsFrameCommandEnabled(ID_READ_CHANNEL_PARAMS, s));
}

TEST(FrameCommandRules, CurveCommandsFollowTheCurrentChannel)
{
    FrameCommandState s = LoadedWithDevices();
    s.hasCurrentChannel = true;
    s.currentCurveVisible = true;
    EXPECT_FALSE(IsFrameCommandEnabled(ID_CURVE_SHOW, s));
    EXPECT_TRUE(IsFrameCommandEnabled(ID_CURVE_HIDE, s));
    s.currentCurveVisible = false;
    EXPECT_TRUE(IsFrameCommandEnabled(ID_CURVE_SHOW, s));
    EXPECT_FALSE(IsFrameCommandEnabled(ID_CURVE_HIDE, s));
    EXPECT_TRUE(IsFrameCommandEnabled(ID_SCREENSHOT, s));
    // Without a view, screenshot and rename are disabled although a current channel is still set.
    s.viewExists = false;
    EXPECT_FALSE(IsFrameCommandEnabled(ID_SCREENSHOT, s));
    EXPECT_FALSE(IsFrameCommandEnabled(ID_CHANNEL_RENAME, s));
}

TEST(FrameCommandRules, CurveRangeOnTheChannelPageOrWithoutView)
{
    FrameCommandState s;
    s.viewExists = true;
    s.selectedPage = 0;
    EXPECT_FALSE(IsFrameCommandEnabled(ID_CURVE_RANGE, s));
    s.selectedPage = 1;
    EXPECT_TRUE(IsFrameCommandEnabled(ID_CURVE_RANGE, s));
    s.viewExists = false;
    // With no view the curve range is enabled whatever the page, even -1.
    s.selectedPage = -1;
    EXPECT_TRUE(IsFrameCommandEnabled(ID_CURVE_RANGE, s));
}
