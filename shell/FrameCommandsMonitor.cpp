/*
 * Starts and stops the serial link, monitoring and the connect-all online check, and saves the
 * live curve as an image. StartSerialLink sets up the command pool with watching off and then
 * starts it. OnStartMonitor starts logging, and logging's callback queues the watch start.
 * OnStopMonitor clears the watch flag, aborts a running online check, and then resets the view's
 * watching state, logging and live curve. StopMonitoringForDeviceChange is the guard other
 * commands call before they change devices.
 */
#include "shell/MainFrame.h"

#include "comm/SerialCommandPool.h"
#include "controls/ChartCtrl.h"
#include "dialogs/CurrentSelection.h"
#include "dialogs/DlgChart.h"
#include "dialogs/DlgParamScroll.h"
#include "dialogs/SerialPortChoice.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/WaitCursor.h"
#include "model/ChartSettings.h"
#include "model/Project.h"
#include "model/SerialSettings.h"
#include "shell/ChartView.h"
#include "shell/FrameFileDialog.h"
#include "shell/FrameNotifyTarget.h"
#include "shell/HistoryLogging.h"
#include "shell/MainFramePages.h"

#include <QLabel>

#include <algorithm>

void CMainFrame::StartSerialLink()
{
    // -1 means no real port was found, and the previously stored port number is kept.
    const int port = FindFirstRealComPort();
    if (port != -1) {
        g_SerialPortNumber = port;
    }
    CSerialCommandPool& pool = GetSerialCommandPool();
    pool.SetWatchEnabled(false);
    pool.SetNotifyTarget(m_pNotify);
    StartSerialCommandPool();
}

void CMainFrame::OnStartMonitor()
{
    // Without a current device the start polls the online devices: with none, there is
    // nothing to start.
    const auto devices = g_Project.Devices();
    const bool anyOnline = std::any_of(devices.begin(), devices.end(), [](const auto& d) { return d->m_bOnline.load(); });
    if (!g_pCurDevice && !anyOnline) {
        ShowDeviceOfflineRefusal();
        return;
    }
    m_tablePaneText.clear();
    // The bus is polled once snapshots can be logged, so no second goes unlogged.
    m_pLogging->Start([] { GetSerialCommandPool().QueueWatchStart(g_pCurDevice); });
}

void CMainFrame::ConnectAllDevices()
{
    ForgetTableNotice();
    m_tablePaneText.clear();
    GetSerialCommandPool().QueueOnceReadAllPlcConnect();
    // An existing wait is kept, so a second connect-all while one is running does not restart it.
    if (!m_connectWait) {
        m_connectWait.emplace();
    }
    m_connectPaneText = QStringLiteral("正在联机，请稍候...");
    UpdateStatusBar();
    UpdateCommandStates();
}

void CMainFrame::OnConnectProgress(uintptr_t device, intptr_t devices)
{
    // For example, device 3 of 8 shows 正在联机 3/8.
    m_connectPaneText = QStringLiteral("正在联机 %1/%2").arg(device).arg(devices);
    UpdateStatusBar();
}

void CMainFrame::OnStopMonitor()
{
    CSerialCommandPool& pool = GetSerialCommandPool();
    pool.SetWatchEnabled(false);
    if (m_connectWait) {
        pool.RequestSerialAbort();  // the online check ends before its next device
    }
    // Clearing the cycle time makes the title show no cycle.
    m_titleCycleMs.reset();
    ShowCycleTitle();
    // The pool is stopped even without a view. The view, logging and curve are only touched when
    // the view exists.
    if (m_pChartView == nullptr) {
        return;
    }
    m_pChartView->SetWatching(false);
    m_pLogging->Stop();
    CDlgParamScroll* page = ChannelPageOf(m_pChartView);
    if (page != nullptr && page->LiveCurve() != nullptr) {
        page->LiveCurve()->HideAllSeries();
    }
    UpdateCommandStates();
}

void CMainFrame::StopMonitoringForDeviceChange()
{
    // This runs only while the watch flag is set, so an online check that runs with watching off
    // is left alone.
    if (GetSerialCommandPool().IsWatchEnabled()) {
        OnStopMonitor();
    }
}

void CMainFrame::OnSaveScreenshot()
{
    WaitCursor wait;
    CDlgParamScroll* page = ChannelPageOf(m_pChartView);
    // Without a current device or a live curve, no file dialog opens. The wait cursor covers both
    // the dialog and the save.
    if (g_pCurDevice && page != nullptr && page->LiveCurve() != nullptr) {
        const QString path = ChooseSaveFile(this, LoadQString(10453), QStringLiteral("png"));
        // An empty path means the user cancelled and is not treated as a failure. Only a failed
        // image save shows a message.
        if (!path.isEmpty() && !page->LiveCurve()->Chart()->SaveAsImage(path.toStdString(), g_ChartSettings.captureRect)) {
            ShowAppMessageBox(LoadQString(35010));
        }
    }
}
