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

namespace {

// The command's channel as a reference into its device; empty when it is none of its channels.
ChannelRef CommandChannel(const CSerialCommandBase& command)
{
    if (!command.m_pDevice || command.m_pChannel == nullptr) {
        return {};
    }
    for (uint32_t i = 0; i < kMaxChannels; ++i) {
        if (&command.m_pDevice->m_channels[i] == command.m_pChannel) {
            return {command.m_pDevice, i};
        }
    }
    return {};
}

// The table count of a scan that found more devices than the bus can serve; -1 otherwise.
int RefusedTableCount(const CSerialCommandBase& command)
{
    const auto* scan = dynamic_cast<const CSerialCommandGetMainAllDevice*>(&command);
    if (scan == nullptr || scan->m_nTableCount == -1 || IsServableTableCount(scan->m_nTableCount)) {
        return -1;
    }
    return scan->m_nTableCount;
}

}  // namespace

int CMainFrame::OnSerialCommandDone(CSerialCommandBase* command, COMM_RESULT result)
{
    if (m_pChartView == nullptr || command == nullptr) {
        return 0;
    }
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
    if (command->Kind() == SerialCommandKind::OnceReadAllPlcConnect) {
        m_connectWait.reset();
    }
    const int refusedCount = RefusedTableCount(*command);
    for (CommandDoneStep step : CommandDoneSteps(command->Kind(), result, device != nullptr, refusedCount != -1)) {
        switch (step) {
        case CommandDoneStep::ShowScannedProject:
            m_pChartView->ClearPagesForScan();
            RefreshTree();
            break;
        case CommandDoneStep::KeepCycleTime: m_titleCycleMs = pool.GetWatchCycleMs(); break;
        case CommandDoneStep::ForgetCycleTime: m_titleCycleMs.reset(); break;
        case CommandDoneStep::ShowCycleTitle: setWindowTitle(FrameTitleText(m_titleCycleMs)); break;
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
        case CommandDoneStep::ViewKeepCurrentChannel: m_pChartView->OnSetCurrentChannel(device, g_pCurChannel); break;
        case CommandDoneStep::ViewWatchingOn: m_pChartView->SetWatching(true); break;
        case CommandDoneStep::ViewWatchingOff: m_pChartView->SetWatching(false); break;
        case CommandDoneStep::QueueReadAllStatus: pool.QueueReadAllStatus(); break;
        case CommandDoneStep::SelectOverviewPage:
            if (m_pChartView->GetSelectedPage() != 0) {
                PostToView(WM_SELECT_PAGE, 0);
            }
            break;
        case CommandDoneStep::AskReadAllParams: {
            ShowHeldState();
            const QString text = QString::asprintf(LoadString(10421).c_str(), device ? device->m_strModelCode.c_str() : "");
            if (ShowMessageBox({this, text, LoadQString(10022), MessageIcon::Question, MessageButtons::YesNo}) == IDYES) {
                PostWindowMessage(this, WM_RUN_PROGRESS_DIALOG, 4, 0);
            }
            break;
        }
        case CommandDoneStep::DeviceOffline:
            if (device) {
                device->m_bOnline = false;
            }
            break;
        case CommandDoneStep::AllDevicesOffline:
            for (const auto& each : g_Project.Devices()) {
                each->m_bOnline = false;
            }
            if (CDlgScroll* overview = OverviewPageOf(m_pChartView)) {
                overview->RefreshTiles();
            }
            break;
        case CommandDoneStep::ClearStatusValid: pool.SetStatusValid(false); break;
        case CommandDoneStep::ClearWatch: pool.SetWatchEnabled(false); break;
        case CommandDoneStep::ShowResultBox:
            ShowHeldState();
            ShowPromptBox(this, QString::fromStdString(FormatCommResult(result, g_SerialPortNumber)),
                          MessageIcon::Information);
            break;
        case CommandDoneStep::ShowTableRefusedBox:
            ShowHeldState();
            ShowPromptBox(this,
                          QStringLiteral("主机设备表列出 %1 台设备，本程序最多支持 %2 台，设备未改变！")
                              .arg(refusedCount)
                              .arg(kMaxTableDevices),
                          MessageIcon::Error);
            break;
        case CommandDoneStep::ShowMonitorFailedBox:
            ShowHeldState();
            ShowPromptBox(this, QString::asprintf(LoadString(35000).c_str(), g_SerialPortNumber.load()),
                          MessageIcon::Information);
            break;
        }
    }
    ShowHeldState();
    return 1;
}
