#pragma once

// What the enable rules of the frame's commands look at.
struct FrameCommandState {
    bool viewExists = false;
    int selectedPage = -1;        // the main view's selected page; -1 without a view
    bool projectLoaded = false;
    bool projectModified = false;
    bool hasDevices = false;
    bool hasCurrentDevice = false;
    bool hasCurrentChannel = false;
    bool currentCurveVisible = false;
    bool watching = false;        // the command pool's watch flag
    bool linkOnline = false;
    bool serialBusy = false;
    bool connecting = false;      // the online check of every device (一键联机) runs

    bool operator==(const FrameCommandState&) const = default;
};

// Whether a frame command is enabled; commands without a rule are always enabled, and
// add device, export and import never are.
bool IsFrameCommandEnabled(int commandId, const FrameCommandState& state);

// Gathers the state from the project, the current selection, the command pool and the view.
FrameCommandState CurrentFrameCommandState(bool viewExists, int selectedPage);
