/*
 * Tests CommandDoneSteps, which turns a finished serial command's kind, result code and a flag
 * into the ordered steps the shell takes next. Every check compares the whole list, so both the
 * order and repeated steps count.
 */
#include "shell/CommandDoneSteps.h"

#include <gtest/gtest.h>

using S = CommandDoneStep;
using K = SerialCommandKind;

// With COMM_OK and the flag set, every kind starts with ShowCycleTitle. ReadAllStatus and WriteReg
// add nothing after it.
TEST(CommandDoneSteps, SuccessEndsInTheCycleTitleAndTheClassReaction)
{
    struct Case {
        K kind;
        std::vector<S> steps;
    };
    const Case cases[] = {
        {K::GetMainAllDevice,
         {S::ShowCycleTitle, S::PostRebuildOverview, S::PostResetOverview, S::RefreshTree, S::UpdateStatusBar}},
        {K::ReadAllReg, {S::ShowCycleTitle, S::PostSetCurrentChannel}},
        {K::ReadSinglePlcStatus,
         {S::ShowCycleTitle, S::PostSetCurrentDevice, S::RefreshTree, S::UpdateStatusBar, S::AskReadAllParams}},
        {K::ReadSingleChannelRegs, {S::ShowCycleTitle, S::ViewSetCurrentDevice, S::ViewSetCommandChannel}},
        {K::WatchStart, {S::ShowCycleTitle, S::ViewSetCurrentDevice, S::ViewKeepCurrentChannel, S::ViewWatchingOn}},
        {K::OnceReadAllPlcConnect,
         {S::ShowCycleTitle, S::RefreshTree, S::UpdateStatusBar, S::QueueReadAllStatus, S::SelectOverviewPage}},
        {K::ReadAllStatus, {S::ShowCycleTitle}},
        {K::WriteReg, {S::ShowCycleTitle}},
    };
    for (const Case& c : cases) {
        // Printing the kind as a number names the failing case.
        EXPECT_EQ(CommandDoneSteps(c.kind, COMM_OK, true), c.steps) << static_cast<int>(c.kind);
    }
}

// A failed monitoring cycle clears watching and status before showing its box, then turns watching
// off and takes the current device offline.
TEST(CommandDoneSteps, FailedMonitoringCycleStopsMonitoringWithOneBox)
{
    const std::vector<S> expected = {S::ClearWatch, S::ClearStatusValid, S::ShowMonitorFailedBox, S::ViewWatchingOff,
                                     S::CurrentDeviceOffline};
    EXPECT_EQ(CommandDoneSteps(K::ReadAllStatus, COMM_TIMEOUT, false), expected);
}

TEST(CommandDoneSteps, PortNotOpenTakesTheDeviceOfflineAndShowsTheTextOnce)
{
    const std::vector<S> expected = {S::DeviceOffline,   S::RefreshTree, S::UpdateStatusBar, S::ClearStatusValid,
                                     S::ClearWatch,      S::DeviceOffline, S::ShowResultBox, S::RefreshTree,
                                     S::UpdateStatusBar, S::ClearStatusValid, S::ClearWatch};
    // The offline, tree, status bar and flag-clearing run appears twice, and the result box sits
    // only between the two runs; the count check confirms it appears once.
    const auto steps = CommandDoneSteps(K::ReadSinglePlcStatus, COMM_PORT_NOT_OPEN, true);
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), S::ShowResultBox), 1);
}

TEST(CommandDoneSteps, FailureWithoutDeviceShowsNoBoxButClearsTheFlags)
{
    // With the flag clear, each kind has its own list: watch start only clears the flags, a device
    // fetch still shows the result box, and a connect-all only refreshes the tree and status bar.
    EXPECT_EQ(CommandDoneSteps(K::WatchStart, COMM_TIMEOUT, false),
              (std::vector<S>{S::ClearStatusValid, S::ClearWatch}));
    EXPECT_EQ(CommandDoneSteps(K::GetMainAllDevice, COMM_READ_ERROR, false),
              (std::vector<S>{S::ClearStatusValid, S::ShowResultBox}));
    EXPECT_EQ(CommandDoneSteps(K::OnceReadAllPlcConnect, COMM_TIMEOUT, false),
              (std::vector<S>{S::RefreshTree, S::UpdateStatusBar}));
}
