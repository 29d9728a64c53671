#pragma once
#include "ProgramFolder.h"
#include "SimBus.h"
#include "TestApplication.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

class CChartView;
class CDlgLedMain;
class CMainFrame;

// The whole program on the offscreen platform against a simulated bus of three devices (or
// of what `simOptions` make of qm6sim): started, scanned and every device online. Boxes are
// answered OK and recorded.
class RunningProgram : public ::testing::Test {
protected:
    static constexpr int kDevices = 3;

    RunningProgram();
    RunningProgram(const std::vector<std::string>& simOptions, int devices);
    ~RunningProgram() override;

    // Starts, scans and brings every device online; false when a step did not come about.
    bool Start();
    // Starts monitoring and waits for its report: a box, or the view watching.
    void StartMonitoring();
    // The text of the tree node of device i (0-based).
    QString DeviceNode(int i) const;

    // A tile shows its record's live values, or the offline look ("0.0" twice).
    static bool ShowsLive(const CDlgLedMain& tile);
    static bool ShowsOffline(const CDlgLedMain& tile);
    // Every tile of the project passes the check.
    static bool TilesShow(const std::function<bool(const CDlgLedMain&)>& expected);
    // Offline devices' tiles in their offline look, the others live.
    static bool TilesShowHeldState();

    int devices;
    TempDir folder;
    SimBus bus;
    std::vector<QString> boxes;
    CMainFrame* frame = nullptr;
    CChartView* view = nullptr;
};
