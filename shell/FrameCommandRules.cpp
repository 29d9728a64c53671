/*
 * Decides which frame commands are enabled. CurrentFrameCommandState takes a snapshot of the
 * project, the current device and channel, the view and the serial command pool into a
 * FrameCommandState. IsFrameCommandEnabled then maps a command id and that snapshot to yes or no.
 * The rule function reads only the snapshot and never the globals.
 */
#include "shell/FrameCommandRules.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/CurrentSelection.h"
#include "model/Project.h"
#include "shell/FrameCommandIds.h"

bool IsFrameCommandEnabled(int commandId, const FrameCommandState& s)
{
    switch (commandId) {
    case ID_PROJECT_SAVE: return s.projectLoaded && s.projectModified;
    case ID_PROJECT_CLOSE: return s.projectLoaded;
    case ID_DEVICE_ADD:
    case ID_PARAMS_EXPORT:
    case ID_PARAMS_IMPORT: return false;
    case ID_DEVICE_DELETE:
    case ID_DEVICE_PROPERTIES: return s.projectLoaded && s.hasCurrentDevice;
    case ID_GET_MODEL: return s.projectLoaded && s.hasDevices;
    case ID_CURVE_SHOW: return s.hasCurrentChannel && !s.currentCurveVisible;
    case ID_CURVE_HIDE: return s.hasCurrentChannel && s.currentCurveVisible;
    case ID_CHANNEL_RENAME: return s.viewExists && s.hasCurrentChannel;
    case ID_READ_CHANNEL_PARAMS: return s.linkOnline && !s.serialBusy;
    // Start and stop are complementary. When a project is loaded and has devices, exactly one of
    // them is enabled: stop while watching or connecting, start otherwise.
    case ID_MONITOR_START: return s.projectLoaded && s.hasDevices && !s.watching && !s.connecting;
    case ID_MONITOR_STOP: return s.projectLoaded && s.hasDevices && (s.watching || s.connecting);
    case ID_SCREENSHOT: return s.viewExists && s.hasCurrentChannel;
    case ID_READ_DEVICE_PARAMS: return s.projectLoaded && s.linkOnline && !s.serialBusy;
    // With a view, the range is enabled only on page 1; for example, selectedPage 0 disables it.
    // Without a view it stays enabled.
    case ID_CURVE_RANGE: return !s.viewExists || s.selectedPage == 1;
    default: return true;
    }
}

FrameCommandState CurrentFrameCommandState(bool viewExists, int selectedPage)
{
    const CSerialCommandPool& pool = GetSerialCommandPool();
    FrameCommandState s;
    s.viewExists = viewExists;
    s.selectedPage = selectedPage;
    s.projectLoaded = g_Project.m_bLoaded;
    s.projectModified = g_Project.m_bModified;
    s.hasDevices = g_Project.DeviceCount() > 0;
    s.hasCurrentDevice = g_pCurDevice != nullptr;
    s.hasCurrentChannel = static_cast<bool>(g_pCurChannel);
    // The short-circuit keeps g_pCurChannel from being dereferenced when there is no current
    // channel.
    s.currentCurveVisible = s.hasCurrentChannel && g_pCurChannel->m_bCurveVisible;
    s.watching = pool.IsWatchEnabled();
    s.linkOnline = pool.IsLinkOnline();
    s.serialBusy = pool.IsSerialBusy();
    return s;
}
