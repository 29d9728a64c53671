/*
 * Creates the project dock pane and passes tree and state refreshes on to it. Both refreshes do
 * nothing on the pane until CreateProjectPane has run.
 */
#include "shell/MainFrame.h"

#include "framework/StringTable.h"
#include "shell/ClassView.h"

void CMainFrame::CreateProjectPane()
{
    m_pClassView = new CClassView(this);
    m_pClassView->setObjectName(QStringLiteral("pane134"));
    m_pClassView->setWindowTitle(LoadQString(156));
    m_pClassView->setAllowedAreas(Qt::AllDockWidgetAreas);
    // The frame is the pane's host, so the pane's menus and clicks run the frame's commands.
    m_pClassView->SetHost(this);
    m_pClassView->resize(200, 200);
    addDockWidget(Qt::LeftDockWidgetArea, m_pClassView);
    // resizeDocks sets the docked width to 200 pixels.
    resizeDocks({m_pClassView}, {200}, Qt::Horizontal);
    // The project root and its overview node from the start: the scan's menu hangs there.
    m_pClassView->RefreshTree();
}

void CMainFrame::RefreshTree()
{
    if (m_pClassView != nullptr) {
        m_pClassView->RefreshTree();
    }
}

// Refreshes the project state first, then the status bar, then the command states.
void CMainFrame::ShowHeldState()
{
    if (m_pClassView != nullptr) {
        m_pClassView->ShowProjectState();
    }
    UpdateStatusBar();
    UpdateCommandStates();
}
