/*
 * Implements new, open, save and close over g_Project. AskToSaveProject and AskToDiscardProject
 * are the gates before the current project is replaced. Discarding stops monitoring, then clears
 * the view's pages and the project. OpenProject loads from the path set on g_Project, then posts
 * rebuild and reset messages to the view and selects page 0. SaveProject asks for a path only when
 * the project has none.
 */
#include "shell/MainFrame.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/CurrentSelection.h"
#include "framework/MessageBox.h"
#include "framework/Messages.h"
#include "framework/StringTable.h"
#include "framework/WaitCursor.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "shell/ChartView.h"
#include "shell/FrameFileDialog.h"

#include <QFileInfo>

void CMainFrame::ClearProject()
{
    g_Project.NewProject();
}

bool CMainFrame::AskToSaveProject()
{
    const int answer = ShowAppMessageBox(LoadQString(10440), MessageIcon::Question, MessageButtons::YesNoCancel);
    // Cancel, or any other code such as closing the box, refuses the replacement.
    if (answer != IDYES && answer != IDNO) {
        return false;
    }
    // A save that is cancelled or fails keeps the project: nothing is discarded unsaved
    // after the user asked to save it.
    return answer == IDNO || SaveProject();
}

bool CMainFrame::AskToDiscardProject()
{
    // With nothing loaded there is nothing to lose, so no question is asked.
    if (!g_Project.m_bLoaded) {
        return true;
    }
    if (!AskToSaveProject()) {
        return false;
    }
    // OnStopMonitor reaches into the view's channel page and live curve, so it runs before
    // ClearPages removes them.
    StopMonitoringForDeviceChange();
    m_pChartView->ClearPages();
    ClearProject();
    return true;
}

void CMainFrame::OnNewProject()
{
    if (m_pChartView == nullptr || !AskToDiscardProject()) {
        return;
    }
    // The discarded project is now empty. Marking it loaded and modified enables Save at once,
    // since Save's rule needs both flags.
    g_Project.m_bLoaded = true;
    g_Project.m_bModified = true;
    RefreshTree();
    UpdateStatusBar();
}

void CMainFrame::OnOpenProject()
{
    if (m_pChartView == nullptr) {
        return;
    }
    // The open project's folder first, else the folder of the last project chosen.
    const std::string current = g_Project.GetPath();
    // An empty path gives an empty folder, which makes the dialog fall back to the last folder
    // used for .tvn files.
    const QString folder = current.empty() ? QString() : QFileInfo(QString::fromStdString(current)).absolutePath();
    const QString path = ChooseOpenFile(this, LoadQString(34701), QStringLiteral("tvn"), folder);
    if (path.isEmpty()) {
        return;
    }
    // The file is chosen first, so cancelling the file dialog leaves the loaded project untouched.
    if (g_Project.m_bLoaded) {
        if (!AskToDiscardProject()) {
            return;
        }
        RefreshTree();
        UpdateStatusBar();
    }
    // If OpenProject already showed its own error, this message follows it.
    if (!OpenProject(path.toStdString())) {
        ShowAppMessageBox(LoadQString(10442));
    }
}

void CMainFrame::OnSaveProject()
{
    SaveProject();
}

bool CMainFrame::SaveProject()
{
    std::string path = g_Project.GetPath();
    if (path.empty()) {
        // The chosen path is stored before the write, so it stays on the project even if the write
        // fails.
        path = ChooseSaveFile(this, LoadQString(34701), QStringLiteral("tvn")).toStdString();
        if (path.empty()) {
            return false;
        }
        g_Project.m_strPath = path;
    }
    if (!SaveProjectFile(path, &g_Project)) {
        ShowAppMessageBox(LoadQString(35010));
        return false;
    }
    return true;
}

void CMainFrame::OnCloseProject()
{
    if (m_pChartView == nullptr) {
        return;
    }
    // Close refuses while monitoring, whereas discarding on new or open stops monitoring itself.
    if (GetSerialCommandPool().IsWatchEnabled()) {
        ShowMonitoringRefusal();
        return;
    }
    if (g_Project.m_bLoaded) {
        m_pChartView->ClearPages();
        ClearProject();
        RefreshTree();
        UpdateStatusBar();
    }
}

void CMainFrame::ShowMonitoringRefusal()
{
    ShowPromptBox(this, LoadQString(10497), MessageIcon::Error);
}

bool CMainFrame::OpenProject(const std::string& path)
{
    if (m_pChartView == nullptr) {
        return false;
    }
    WaitCursor wait;
    // OpenProjectFile gets only the project, so the path must be set on it first.
    g_Project.m_strPath = path;
    const int code = OpenProjectFile(&g_Project);
    // A file that opens but holds no devices also fails. The project is cleared, but no prompt is
    // shown because the code is Ok.
    if (code == kProjectOpenOk && g_Project.DeviceCount() > 0) {
        g_pCurDevice = nullptr;
        g_pCurChannel = {};
        PostToView(WM_REBUILD_OVERVIEW);
        PostToView(WM_RESET_OVERVIEW);
        RefreshTree();
        UpdateStatusBar();
        if (m_pChartView->GetSelectedPage() != 0) {
            m_pChartView->SelectPage(0);
        }
        return true;
    }
    ClearProject();
    if (code != kProjectOpenOk) {
        // The string id is offset by the error code; for example, code 3 loads string 10425.
        ShowPromptBox(this, LoadQString(10422 + code), MessageIcon::Error);
    }
    return false;
}
