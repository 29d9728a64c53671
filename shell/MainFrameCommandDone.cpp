/*
 * Reacts when a serial command finishes. Commands not aimed at this frame are dropped, the
 * command's facts are gathered, and the steps CommandDoneSteps picks for its kind, result and
 * facts are run in order. Message boxes are queued so they open after the handler returns. A box
 * whose text is already pending is skipped, and a table notice identical to the last one told is
 * not shown again. Every handled command ends with ShowHeldState, which refreshes the project
 * pane, status bar and command states.
 */
#include "shell/MainFrame.h"

#include "comm/DeviceOps.h"
#include "comm/SerialCommandPool.h"
#include "comm/SerialCommands.h"
#include "dialogs/CurrentSelection.h"
#include "dialogs/DlgParam.h"
#include "dialogs/DlgScroll.h"
#include "framework/MessageBox.h"
#include "framework/Messages.h"
#include "framework/StringTable.h"
#include "framework/WindowMessage.h"
#include "model/Device.h"
#include "model/Project.h"
#include "model/SerialSettings.h"
#include "shell/ChartView.h"
#include "shell/ChartViewMessages.h"
#include "shell/CommandDoneSteps.h"
#include "shell/FrameNotifyTarget.h"
#include "shell/MainFramePages.h"
#include "shell/StatusBarText.h"

#include <QMetaObject>

namespace {

// The command's channel as a reference into its device; empty when it is none of its channels.
ChannelRef CommandChannel(const CSerialCommandBase& command)
{
    // A command with no device or no channel pointer gives an empty reference.
    if (!command.m_pDevice || command.m_pChannel == nullptr) {
        return {};
    }
    // The channel is found by address among the device's first kMaxChannels channels. A pointer
    // that matches none of them gives an empty reference.
    for (uint32_t i = 0; i < kMaxChannels; ++i) {
        if (&command.m_pDevice->m_channels[i] == command.m_pChannel) {
            return {command.m_pDevice, i};
        }
    }
    return {};
}

// The facts of the command the steps depend on.
CommandDoneFacts FactsOf(const CSerialCommandBase& command)
{
    // The facts start at their defaults. Only the multi-channel read-all-status command fills
    // monitoringEnded and afterConnect.
    CommandDoneFacts facts;
    facts.hasDevice = command.m_pDevice != nullptr;
    facts.tableRefused = command.m_tableReport.IsRefused();
    const TableReport& table = command.m_tableReport;
    facts.tableDiffers = !table.differences.empty();
    // tableAgrees needs the table to have been read and to show no differences. tableDiffers looks
    // only at the differences.
    facts.tableAgrees = table.read && table.differences.empty();
    facts.tableReadFailed = table.readFailed;
    facts.tableRelisted = !table.relisted.empty();
    if (const auto* cycle = dynamic_cast<const CSerialCommandReadAllStatus_MultiChannel*>(&command)) {
        facts.monitoringEnded = cycle->m_bMonitoringEnded;
        facts.afterConnect = cycle->m_bAfterConnect;
    }
    return facts;
}

// The box for a table count the bus cannot serve; a scan leaves the project as it was.
QString TableRefusedText(const CSerialCommandBase& command)
{
    // A report without a refused count shows 0.
    const int count = command.m_tableReport.refusedCount.value_or(0);
    const QString listed = QStringLiteral("主机设备表列出 %1 台设备，本程序最多支持 %2 台，")
                               .arg(count)
                               .arg(CMainUnitTable::kMaxDevices);
    // A scan (GetMainAllDevice) gets one ending and every other command kind gets the other.
    return listed + (command.Kind() == SerialCommandKind::GetMainAllDevice ? QStringLiteral("设备未改变！")
                                                                          : QStringLiteral("无法监控！"));
}

// The first status pane after a table read that lists devices again.
QString TableRelistedText(const TableReport& report)
{
    QString devices;
    for (int number : report.relisted) {
        // Numbers are joined with "、": relisted {3, 5} gives "设备3、设备5" followed by the suffix. An
        // empty list leaves only the suffix.
        devices += (devices.isEmpty() ? QString() : QStringLiteral("、")) + QStringLiteral("设备%1").arg(number);
    }
    return devices + QStringLiteral("重新列入主机设备表，已恢复监控");
}

QString TableDifferencesText(const TableReport& report)
{
    QString text = QStringLiteral("主机设备表与工程不同：");
    for (const std::string& line : report.differences) {
        // Each difference goes on its own line between the heading and the closing hint.
        text += QLatin1Char('\n') + QString::fromStdString(line);
    }
    return text + QStringLiteral("\n请用“获取设备”重新读取主机设备表。");
}

}  // namespace

int CMainFrame::OnSerialCommandDone(CSerialCommandBase* command, COMM_RESULT result)
{
    // Returns 0 without doing anything when there is no view or no command. Every handled command
    // returns 1.
    if (m_pChartView == nullptr || command == nullptr) {
        return 0;
    }
    // Only a FrameNotifyTarget whose Frame is this frame counts, so commands notifying another
    // target are ignored.
    const auto* target = dynamic_cast<const FrameNotifyTarget*>(command->m_pNotify.get());
    if (target == nullptr || target->Frame() != this) {
        return 0;
    }
    // A parameter write that failed is undone in the parameter list.
    if (CDlgParamScroll* page = ChannelPageOf(m_pChartView)) {
        page->ParamList()->OnCommandDone(*command, result);
    }
    CSerialCommandPool& pool = GetSerialCommandPool();
    const std::shared_ptr<CDevice>& device = command->m_pDevice;
    // Clearing the connect wait lets UpdateStatusBar show the table text in pane 0 again instead
    // of the connect text.
    if (command->Kind() == SerialCommandKind::OnceReadAllPlcConnect) {
        m_connectWait.reset();
    }
    QString scanEndNote;
    // The note is only set for a scan that ended monitoring. The flag is reset on every scan so
    // the next scan does not repeat the note.
    if (command->Kind() == SerialCommandKind::GetMainAllDevice) {
        if (m_bScanEndedMonitoring) {
            scanEndNote = QStringLiteral("\n监控已停止。");
        }
        m_bScanEndedMonitoring = false;
    }
    for (CommandDoneStep step : CommandDoneSteps(command->Kind(), result, FactsOf(*command))) {
        switch (step) {
        case CommandDoneStep::ShowScannedProject:
            m_pChartView->ClearPagesForScan();
            RefreshTree();
            break;
        // The kept cycle time only reaches the title while watching is enabled (see
        // ShowCycleTitle).
        case CommandDoneStep::KeepCycleTime: m_titleCycleMs = pool.GetWatchCycleMs(); break;
        case CommandDoneStep::ForgetCycleTime: m_titleCycleMs.reset(); break;
        case CommandDoneStep::ShowCycleTitle: ShowCycleTitle(); break;
        case CommandDoneStep::PostRebuildOverview: PostToView(WM_REBUILD_OVERVIEW); break;
        case CommandDoneStep::PostResetOverview: PostToView(WM_RESET_OVERVIEW); break;
        case CommandDoneStep::PostSetCurrentChannel:
            PostToView(WM_SET_CURRENT_CHANNEL, DeviceMessageId(device.get()), 0);
            break;
        case CommandDoneStep::PostSetCurrentDevice:
            PostToView(WM_SET_CURRENT_DEVICE, DeviceMessageId(device.get()));
            break;
        case CommandDoneStep::ViewSetCurrentDevice: m_pChartView->OnSetCurrentDevice(device); break;
        case CommandDoneStep::ViewSetCommandChannel:
            m_pChartView->OnSetCurrentChannel(device, CommandChannel(*command));
            break;
        // Keeps the global current channel rather than the command's own channel.
        case CommandDoneStep::ViewKeepCurrentChannel: m_pChartView->OnSetCurrentChannel(device, g_pCurChannel); break;
        case CommandDoneStep::ViewWatchingOn: m_pChartView->SetWatching(true); break;
        case CommandDoneStep::ViewWatchingOff: m_pChartView->SetWatching(false); break;
        case CommandDoneStep::QueueReadAllStatus:
        // Both steps queue the same read-all-status request.
        case CommandDoneStep::RetryConnectCycle: pool.QueueReadAllStatus(true); break;
        case CommandDoneStep::SelectOverviewPage:
            // Posts only when a page other than 0 is selected, so an overview already on screen is
            // not selected again.
            if (m_pChartView->GetSelectedPage() != 0) {
                PostToView(WM_SELECT_PAGE, 0);
            }
            break;
        case CommandDoneStep::AskReadAllParams: {
            // String 10421 is formatted with the model code, or an empty string when there is no
            // device. The box is queued so it opens after this handler, and Yes posts
            // WM_RUN_PROGRESS_DIALOG with mode 4.
            const QString text = QString::asprintf(LoadString(10421).c_str(), device ? device->m_strModelCode.c_str() : "");
            QMetaObject::invokeMethod(
                this,
                [this, text] {
                    ShowHeldState();
                    if (ShowPromptBox(this, text, MessageIcon::Question, MessageButtons::YesNo) == IDYES) {
                        PostWindowMessage(this, WM_RUN_PROGRESS_DIALOG, 4, 0);
                    }
                },
                Qt::QueuedConnection);
            break;
        }
        case CommandDoneStep::DeviceOffline:
            if (device) {
                device->m_bOnline = false;
            }
            break;
        case CommandDoneStep::AllDevicesOffline:
            // Marks every project device offline, then redraws the overview tiles if that page
            // exists.
            for (const auto& each : g_Project.Devices()) {
                each->m_bOnline = false;
            }
            if (CDlgScroll* overview = OverviewPageOf(m_pChartView)) {
                overview->RefreshTiles();
            }
            break;
        case CommandDoneStep::StopMonitoring: OnStopMonitor(); break;
        case CommandDoneStep::TellTableDifferences:
            TellTableNotice(TableDifferencesText(command->m_tableReport), MessageIcon::Information);
            break;
        case CommandDoneStep::ForgetTableNotice: ForgetTableNotice(); break;
        // Only stored here. The text reaches pane 0 through the ShowHeldState call after the
        // steps.
        case CommandDoneStep::TellTableRelisted: m_tablePaneText = TableRelistedText(command->m_tableReport); break;
        case CommandDoneStep::ClearStatusValid: pool.SetStatusValid(false); break;
        case CommandDoneStep::ShowResultBox:
            // scanEndNote is empty unless this was a scan that ended monitoring.
            ShowBoxAfterReport(
                QString::fromStdString(FormatCommResult(result, g_SerialPortNumber, command->m_failure)) +
                    scanEndNote,
                               MessageIcon::Information);
            break;
        case CommandDoneStep::ShowTableReadFailedBox:
            ShowBoxAfterReport(QString::fromStdString(FormatCommResult(result, g_SerialPortNumber)) +
                                   QStringLiteral("\n读取主机设备表失败，设备未联机！"),
                               MessageIcon::Error);
            break;
        case CommandDoneStep::ShowTableRefusedBox:
            TellTableNotice(TableRefusedText(*command) + scanEndNote, MessageIcon::Error);
            break;
        case CommandDoneStep::ShowMonitorFailedBox:
            ShowBoxAfterReport(QString::asprintf(LoadString(35000).c_str(), g_SerialPortNumber.load()),
                               MessageIcon::Information);
            break;
        }
    }
    // Runs after all steps, so the pane, status bar and commands show the final state.
    ShowHeldState();
    return 1;
}

void CMainFrame::TellTableNotice(const QString& text, MessageIcon icon)
{
    // The same text as the last notice told is dropped. A different text replaces it and is shown.
    if (text == m_toldTableNotice) {
        return;
    }
    m_toldTableNotice = text;
    ShowBoxAfterReport(text, icon);
}

void CMainFrame::ShowBoxAfterReport(const QString& text, MessageIcon icon)
{
    // A box with this text that is still queued or open is not queued again.
    if (m_resultBoxes.contains(text)) {
        return;
    }
    m_resultBoxes.insert(text);
    // Queued, so the box opens from the event loop after the current call returns. The text is
    // removed from m_resultBoxes once ShowPromptBox returns, so the same text can be shown again
    // later.
    QMetaObject::invokeMethod(
        this,
        [this, text, icon] {
            ShowHeldState();
            ShowPromptBox(this, text, icon);
            m_resultBoxes.remove(text);
        },
        Qt::QueuedConnection);
}

void CMainFrame::ShowCycleTitle()
{
    // The cycle time appears only while watching is enabled, even if m_titleCycleMs still holds a
    // value.
    const bool cycling = GetSerialCommandPool().IsWatchEnabled();
    setWindowTitle(FrameTitleText(cycling ? m_titleCycleMs : std::nullopt));
}
