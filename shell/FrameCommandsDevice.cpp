#include "shell/MainFrame.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/CurrentSelection.h"
#include "dialogs/DlgAddDevice.h"
#include "dialogs/DlgParam.h"
#include "dialogs/DlgProgressBar.h"
#include "dialogs/DlgScroll.h"
#include "dialogs/DlgSerialPortSet.h"
#include "dialogs/DlgSetChannelName.h"
#include "framework/MessageBox.h"
#include "framework/Messages.h"
#include "framework/StringTable.h"
#include "model/Project.h"
#include "model/SerialSettings.h"
#include "shell/ChartView.h"
#include "shell/ChartViewSelection.h"
#include "shell/FrameModalRunner.h"
#include "shell/HistoryLogging.h"
#include "shell/MainFramePages.h"

namespace {

// A COM port is known, or the user chooses one now; false (after "串口错误！") otherwise.
bool EnsureSerialPort(QWidget* parent)
{
    if (g_SerialPortNumber != -1) {
        return true;
    }
    CDlgSerialPortSet dialog(parent);
    if (RunModalDialog(dialog) == QDialog::Accepted) {
        return true;
    }
    ShowAppMessageBox(QStringLiteral("串口错误！"));
    return false;
}

// Asks before a device is deleted (default No); monitoring, which the deletion ends, is named.
bool ConfirmDeleteDevice(QWidget* parent, const CDevice& device)
{
    QString text = QStringLiteral("确定删除设备“%1”吗？").arg(QString::fromStdString(device.GetShowName()));
    if (GetSerialCommandPool().IsWatchEnabled()) {
        text = QStringLiteral("删除设备将停止监控。") + text;
    }
    return ShowPromptBox(parent, text, MessageIcon::Question, MessageButtons::YesNoDefaultNo) == IDYES;
}

// Asks before a scan ends monitoring (default No).
bool ConfirmScanWhileMonitoring(QWidget* parent)
{
    return ShowPromptBox(parent, QStringLiteral("获取设备将停止监控。确定获取设备吗？"), MessageIcon::Question,
                         MessageButtons::YesNoDefaultNo) == IDYES;
}

// An empty project that was never saved holds nothing worth asking about.
bool IsProjectWorthSaving()
{
    return g_Project.m_bLoaded && g_Project.m_bModified &&
           (g_Project.DeviceCount() > 0 || !g_Project.GetPath().empty());
}

// Whether a worker may be reading the device records: monitoring, a queued or running
// command, or the logging worker (which stays on after a failed monitoring cycle).
bool AreDeviceRecordsInUse(const CHistoryLogging& logging)
{
    const CSerialCommandPool& pool = GetSerialCommandPool();
    return pool.IsWatchEnabled() || pool.QueuedCommandCount() > 0 || logging.IsRunning();
}

}  // namespace

void CMainFrame::OnDeleteDevice()
{
    CDlgScroll* overview = OverviewPageOf(m_pChartView);
    if (overview == nullptr) {
        return;
    }
    if (g_pCurDevice) {
        if (!ConfirmDeleteDevice(this, *g_pCurDevice)) {
            return;
        }
        StopMonitoringForDeviceChange();
        overview->RemoveDeviceTiles(g_pCurDevice.get());
        g_Project.RemoveDevice(g_pCurDevice.get());
    }
    if (g_Project.DeviceCount() == 0) {
        g_pCurDevice = nullptr;
        m_pChartView->OnSetCurrentChannel(nullptr, {});
        g_Project.m_bLoaded = false;
    } else {
        g_pCurDevice = g_Project.GetDevice(0);
        // The view makes the first channel current and shows it on the channel page, which
        // so leaves the deleted device's records; the overview shows the remaining tiles.
        m_pChartView->OnSetCurrentChannel(g_pCurDevice, FirstChannelOf(g_pCurDevice));
        m_pChartView->ShowAllDevices();
    }
    RefreshTree();
    UpdateStatusBar();
    g_Project.m_bModified = true;
    UpdateCommandStates();
}

void CMainFrame::ShowDeviceOfflineRefusal()
{
    ShowAppMessageBox(QStringLiteral("当前设备未联机，请先联机！"));
}

void CMainFrame::OnDeviceProperties()
{
    CDlgScroll* overview = OverviewPageOf(m_pChartView);
    if (overview == nullptr) {
        return;
    }
    if (!g_pCurDevice) {
        ShowPromptBox(this, LoadQString(10443), MessageIcon::Information);
        return;
    }
    // The dialog rewrites the record in place: not while the serial or the logging worker
    // may be reading it.
    if (AreDeviceRecordsInUse(*m_pLogging)) {
        ShowMonitoringRefusal();
        return;
    }
    CDlgAddDevice dialog(g_pCurDevice, this, m_prototypes);
    if (RunModalDialog(dialog) != QDialog::Accepted) {
        return;
    }
    PostToView(WM_REBUILD_OVERVIEW);
    RefreshTree();
    UpdateStatusBar();
    g_Project.m_bModified = true;
    overview->RefreshTiles();
}

void CMainFrame::OnRenameChannel()
{
    if (!g_pCurChannel) {
        return;
    }
    CDlgSetChannelName dialog(g_pCurChannel, this);
    if (RunModalDialog(dialog) != QDialog::Accepted) {
        return;
    }
    RefreshTree();
    UpdateStatusBar();
    g_Project.m_bModified = true;
}

void CMainFrame::OnShowCurve()
{
    if (g_pCurChannel) {
        g_pCurChannel->m_bCurveVisible = true;
    }
}

void CMainFrame::OnHideCurve()
{
    if (g_pCurChannel) {
        g_pCurChannel->m_bCurveVisible = false;
    }
}

void CMainFrame::OnGetModel()
{
    if (!EnsureSerialPort(this)) {
        return;
    }
    UpdateStatusBar();
    if (g_pCurDevice) {
        GetSerialCommandPool().QueueReadSinglePlcStatus(g_pCurDevice);
    } else {
        ShowAppMessageBox(LoadQString(10443));
    }
}

void CMainFrame::ScanDevices()
{
    // The project stays until a scan has read the main unit's table in full: its report
    // puts the new devices on the pages.
    const bool monitoring = GetSerialCommandPool().IsWatchEnabled();
    if (monitoring && !ConfirmScanWhileMonitoring(this)) {
        return;
    }
    const bool mayReplace = !IsProjectWorthSaving() || AskToSaveProject();
    if (mayReplace && EnsureSerialPort(this)) {
        m_bScanEndedMonitoring = monitoring;
        StopMonitoringForDeviceChange();
        ForgetTableNotice();
        GetSerialCommandPool().QueueGetMainAllDevice();
    }
    ShowHeldState();
}

void CMainFrame::EndParamEdit()
{
    if (CDlgParamScroll* page = ChannelPageOf(m_pChartView)) {
        page->ParamList()->EndEdit();
    }
}

void CMainFrame::OnReadDeviceParams()
{
    EndParamEdit();
    if (!g_pCurDevice) {
        ShowAppMessageBox(LoadQString(10443));
    } else if (!g_pCurDevice->m_bOnline) {
        ShowDeviceOfflineRefusal();
    } else {
        OnRunProgressDialog(CDlgProgressBar::kModeReadAllParams);
    }
}

void CMainFrame::OnReadChannelParams()
{
    EndParamEdit();
    if (!g_pCurDevice) {
        ShowAppMessageBox(LoadQString(10443));
    } else if (!g_pCurDevice->m_bOnline) {
        ShowDeviceOfflineRefusal();
    } else if (!g_pCurChannel) {
        ShowAppMessageBox(LoadQString(10445));
    } else {
        GetSerialCommandPool().QueueReadSingleChannelRegs(g_pCurDevice, g_pCurChannel.get());
    }
}
