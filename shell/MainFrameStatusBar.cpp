#include "shell/MainFrame.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/CurrentSelection.h"
#include "model/Device.h"
#include "model/Project.h"
#include "model/SerialSettings.h"
#include "shell/StatusBarText.h"

#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace {

// The link pane says online while the main unit answered the last command and the project
// holds a device that answers: after a project is opened, with every device offline, it does not.
bool LinkAnswers()
{
    const auto devices = g_Project.Devices();
    return GetSerialCommandPool().IsLinkOnline() &&
           std::any_of(devices.begin(), devices.end(), [](const auto& device) { return device->m_bOnline.load(); });
}

}  // namespace

void CMainFrame::UpdateStatusBar()
{
    const QString commandText =
        m_connectWait ? m_connectPaneText : (m_tablePaneText.isEmpty() ? QStringLiteral(" ") : m_tablePaneText);
    const QString texts[kStatusPaneCount] = {
        m_storeNotice.isEmpty() ? commandText : m_storeNotice,
        CurrentDevicePaneText(g_pCurDevice.get(), g_pCurChannel.get()),
        ComPortPaneText(g_SerialPortNumber),
        LinkStatePaneText(LinkAnswers()),
        MakerPaneText(),
    };
    for (int pane = 0; pane < kStatusPaneCount && pane < static_cast<int>(m_statusPanes.size()); ++pane) {
        // Called after every command: a pane repaints only when its text changed.
        if (m_statusPanes[pane]->text() != texts[pane]) {
            m_statusPanes[pane]->setText(texts[pane]);
        }
    }
}

void CMainFrame::ShowStoreNotice(const QString& text, bool written)
{
    m_storeNotice = text;
    if (written) {
        m_storeNoticeEnd->start();
    } else {
        m_storeNoticeEnd->stop();
    }
    UpdateStatusBar();
}

QString CMainFrame::StatusPaneText(int pane) const
{
    return pane >= 0 && pane < static_cast<int>(m_statusPanes.size()) ? m_statusPanes[pane]->text() : QString();
}

int CMainFrame::OnLinkStateChanged()
{
    UpdateStatusBar();
    return 0;
}
