/*
 * Test fixture that runs the whole program against a simulated bus, answering every message box
 * with OK and recording its text in `boxes`. Start initializes the app, scans, waits for the
 * expected device count, connects every device and waits until all tiles show live values. The
 * destructor shuts the app down only when Start obtained a frame, then resets the project and the
 * handlers for the next case. The tile checks compare each tile's face text with its device's
 * record.
 */
#include "RunningProgram.h"

#include "dialogs/DlgLedMain.h"
#include "dialogs/LedTileFace.h"
#include "dialogs/DlgScroll.h"
#include "framework/Locale.h"
#include "framework/MessageBox.h"
#include "model/Project.h"
#include "platform/ModuleDir.h"
#include "shell/App.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/FrameFileDialog.h"
#include "shell/MainFrame.h"

#include <QTreeWidgetItem>

namespace {

constexpr int kSimCom = 9;

}  // namespace

// The default case is three frozen devices on COM9.
RunningProgram::RunningProgram() : RunningProgram({"--devices", std::to_string(kDevices), "--frozen"}, kDevices) {}

RunningProgram::RunningProgram(const std::vector<std::string>& simOptions, int devices)
    : devices(devices), bus(simOptions, kSimCom)
{
    ShipFiles(folder);
    RestoreCNumericAndTime();
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return IDOK;
    });
}

RunningProgram::~RunningProgram()
{
    if (frame != nullptr) {
        frame->close();
        theApp.ExitInstance();
    }
    g_Project.ClearDevices();  // the next case scans a bus of its own
    SetMessageBoxHandler({});
    SetFileDialogHandler({});
    SetModuleDirOverride("");
}

bool RunningProgram::Start()
{
    if (!theApp.InitInstance({QStringLiteral("TervanaQM6")})) {
        return false;
    }
    frame = theApp.MainFrame();
    view = frame->GetChartView();
    frame->ScanDevices();
    // The `&&` chain short-circuits, so a failed step skips the later waits and Start returns
    // false.
    return WaitFor([this] { return g_Project.DeviceCount() == static_cast<size_t>(devices); }) &&
           ConnectAllDevices(*frame) &&
           WaitFor([] { return TilesShow(ShowsLive); });
}

void RunningProgram::StartMonitoring()
{
    const size_t before = boxes.size();
    frame->OnStartMonitor();
    // Returns once either a new box arrives or the view is watching, so a refused start does not
    // wait for watching.
    ASSERT_TRUE(WaitFor([&] { return boxes.size() > before || view->IsWatching(); }));
}

QString RunningProgram::DeviceNode(int i) const
{
    // Device i sits at root child 1 + i.
    return frame->GetClassView()->RootItem()->child(1 + i)->text(0);
}

bool RunningProgram::ShowsLive(const CDlgLedMain& tile)
{
    const std::string& pv = tile.Face().pv.text;
    // A PV of exactly "0.0" never counts as live, even when it matches the record.
    return pv == tile.Device()->FormatChannelPV(tile.Channel().index) && pv != "0.0";
}

bool RunningProgram::ShowsOffline(const CDlgLedMain& tile)
{
    return tile.Face().pv.text == kLedNoValue && tile.Face().sv.text == kLedNoValue;
}

bool RunningProgram::TilesShow(const std::function<bool(const CDlgLedMain&)>& expected)
{
    for (const CDlgLedMain* tile : g_AllLedTiles) {
        if (!expected(*tile)) {
            return false;
        }
    }
    // An empty tile list fails the check.
    return !g_AllLedTiles.empty();
}

bool RunningProgram::TilesShowHeldState()
{
    return TilesShow([](const CDlgLedMain& tile) { return tile.Device()->m_bOnline ? ShowsLive(tile) : ShowsOffline(tile); });
}
