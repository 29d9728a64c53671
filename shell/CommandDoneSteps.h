#pragma once
#include "comm/CommResult.h"
#include "comm/SerialCommand.h"

#include <vector>

// What the main frame does with a finished serial command, step by step in order. Before
// each box and after the last step the frame shows the state it holds in the tree and the
// status bar, so no step does that.
enum class CommandDoneStep {
    KeepCycleTime,           // the cycle just reported is the one the title names
    ForgetCycleTime,         // the title names no cycle until one succeeds again
    ShowCycleTitle,          // title := string 35009 with the cycle kept, string 10022 without one
    ShowScannedProject,      // pages cleared of the devices the scan replaced, tree rebuilt
    PostRebuildOverview,     // WM_REBUILD_OVERVIEW to the view
    PostResetOverview,       // WM_RESET_OVERVIEW
    PostSetCurrentChannel,   // WM_SET_CURRENT_CHANNEL (command's device, default channel)
    PostSetCurrentDevice,    // WM_SET_CURRENT_DEVICE (command's device)
    ViewSetCurrentDevice,    // the view's OnSetCurrentDevice (command's device)
    ViewSetCommandChannel,   // the view's OnSetCurrentChannel (command's device and channel)
    ViewKeepCurrentChannel,  // the view's OnSetCurrentChannel (command's device, current channel)
    ViewWatchingOn,
    ViewWatchingOff,
    QueueReadAllStatus,      // the cycle that follows a connect
    RetryConnectCycle,       // that cycle failed: it is queued again
    SelectOverviewPage,      // WM_SELECT_PAGE (0) when the selected page is not 0
    AskReadAllParams,        // string 10421; Yes posts WM_RUN_PROGRESS_DIALOG (4)
    DeviceOffline,           // the command's device
    AllDevicesOffline,       // every device of the project: a failed cycle knows no device's values
    ClearStatusValid,
    ShowResultBox,           // string 34664 + result with the COM number
    ShowMonitorFailedBox,    // string 35000 with the COM number
    ShowTableRefusedBox,     // the main unit's table count and the most devices served (once per connect)
    ShowTableReadFailedBox,  // the connect could not read the main unit's table: result with the COM number
    TellTableDifferences,    // how the main unit's table differs from the project (once per connect)
    ForgetTableNotice,       // the table agrees with the project again: a later difference is told anew
    TellTableRelisted,       // the status pane names the devices the table lists again
    StopMonitoring,          // as the stop command: no cycles, no logging, the view not watching
};

// What the frame knows of a finished command besides its kind and result.
struct CommandDoneFacts {
    bool hasDevice = false;
    bool tableRefused = false;     // a read of the main unit's table found a count the bus cannot serve
    bool tableDiffers = false;     // a read of the table found it differing from the project
    bool tableAgrees = false;      // a read of the table found it agreeing with the project
    bool tableReadFailed = false;  // a connect could not read the table
    bool tableRelisted = false;    // a read of the table lists devices again that it did not list
    bool monitoringEnded = false;  // a failed cycle ended monitoring (cycles failed for the limit)
    bool afterConnect = false;     // the cycle that follows a connect
};

std::vector<CommandDoneStep> CommandDoneSteps(SerialCommandKind kind, COMM_RESULT result,
                                              const CommandDoneFacts& facts);
