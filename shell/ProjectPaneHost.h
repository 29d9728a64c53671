#pragma once

class CChartView;

// The main frame's side of the project pane: the main view and the frame's commands that
// the pane's menus and clicks run.
class ProjectPaneHost {
public:
    virtual ~ProjectPaneHost() = default;
    // The main view, or null while it does not exist.
    virtual CChartView* GetChartView() = 0;
    virtual void UpdateStatusBar() = 0;
    // Once a modified project may go and a serial port is known (asking for one when none is
    // chosen), ends monitoring and queues the bus scan, whose report replaces the devices.
    virtual void ScanDevices() = 0;
    // Queues the online check of every device and shows the wait until it reports.
    virtual void ConnectAllDevices() = 0;
    virtual void OnDeviceProperties() = 0;
    virtual void OnGetModel() = 0;
    virtual void OnDeleteDevice() = 0;
    virtual void OnRenameChannel() = 0;
    virtual void OnReadChannelParams() = 0;
};
