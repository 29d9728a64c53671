/*
 * Builds the main frame's toolbar, menu bar and status bar from the command tables and wires each
 * command id to its frame handler. BuildCommands must run before BuildToolBar, which looks up each
 * button's action with CommandAction. BuildMenuBar puts m_pToolBar's and m_pClassView's toggle
 * actions in its view menu, so both must already exist. Every action built here is registered in
 * m_actions under its command id. BuildStatusBar creates one label per pane, a single-shot timer
 * that ends the store notice, and the watch that reports rows waiting to be written.
 */
#include "shell/MainFrame.h"

#include "framework/StringTable.h"
#include "shell/ClassView.h"
#include "shell/FrameCommandIds.h"
#include "shell/FrameMenuLayout.h"
#include "shell/HistoryDbNotices.h"
#include "shell/StatusBarText.h"
#include "history/RowsWaitingNotice.h"
#include "history/SQLTaskPool.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

using Handler = void (CMainFrame::*)();

// The frame's handler of each command; commands missing here have none that can run.
const std::map<int, Handler>& CommandHandlers()
{
    // Built once, on the first call. ID_APP_EXIT has no entry here; BuildMenuBar connects it to
    // close instead.
    static const std::map<int, Handler> handlers = {
        {ID_PROJECT_NEW, &CMainFrame::OnNewProject},
        {ID_PROJECT_OPEN, &CMainFrame::OnOpenProject},
        {ID_PROJECT_SAVE, &CMainFrame::OnSaveProject},
        {ID_PROJECT_CLOSE, &CMainFrame::OnCloseProject},
        {ID_DEVICE_DELETE, &CMainFrame::OnDeleteDevice},
        {ID_DEVICE_PROPERTIES, &CMainFrame::OnDeviceProperties},
        {ID_GET_MODEL, &CMainFrame::OnGetModel},
        {ID_CURVE_SHOW, &CMainFrame::OnShowCurve},
        {ID_CURVE_HIDE, &CMainFrame::OnHideCurve},
        {ID_CHANNEL_RENAME, &CMainFrame::OnRenameChannel},
        {ID_READ_CHANNEL_PARAMS, &CMainFrame::OnReadChannelParams},
        {ID_MONITOR_START, &CMainFrame::OnStartMonitor},
        {ID_MONITOR_STOP, &CMainFrame::OnStopMonitor},
        {ID_SCREENSHOT, &CMainFrame::OnSaveScreenshot},
        {ID_READ_DEVICE_PARAMS, &CMainFrame::OnReadDeviceParams},
        {ID_HISTORY_CURVE, &CMainFrame::OnHistoryCurve},
        {ID_HISTORY_ALARM, &CMainFrame::OnHistoryAlarm},
        {ID_CURVE_RANGE, &CMainFrame::OnSetCurveRange},
        {ID_SERIAL_SETTINGS, &CMainFrame::OnSerialSettings},
        {ID_SYSTEM_SETTINGS, &CMainFrame::OnSystemSettings},
        {ID_HELP_DOCUMENT, &CMainFrame::OnHelpDocument},
        {ID_USER_MANUAL, &CMainFrame::OnUserManual},
        {ID_APP_ABOUT, &CMainFrame::OnAbout},
    };
    return handlers;
}

// A menu text "name\tkey" gives the entry's text and its shortcut.
QString MenuText(const char* text)
{
    // section(tab, 0, 0) keeps the text before the first tab, or the whole text when there is no
    // tab: "Open\tCtrl+O" gives "Open".
    return QString::fromUtf8(text).section(QLatin1Char('\t'), 0, 0);
}

// section(tab, 1) keeps everything after the first tab, so "Open\tCtrl+O" gives Ctrl+O. Without a
// tab the string is empty and the entry gets no shortcut.
QKeySequence MenuShortcut(const char* text)
{
    return QKeySequence::fromString(QString::fromUtf8(text).section(QLatin1Char('\t'), 1));
}

}  // namespace

void CMainFrame::BuildCommands()
{
    // The toolbar's buttons; the menus add their own actions for the same commands.
    for (const FrameToolButton& button : FrameToolButtons()) {
        // An id of 0 marks a separator. BuildToolBar adds it to the bar; it needs no action here.
        if (button.id == 0) {
            continue;
        }
        // The icon comes from the Qt resource ":/frame/<icon>". The frame is the action's parent,
        // so the frame owns it.
        auto* action = new QAction(QIcon(QStringLiteral(":/frame/%1").arg(QString::fromUtf8(button.icon))),
                                   QString::fromUtf8(button.label), this);
        action->setToolTip(QString::fromUtf8(CommandPrompt(button.id)));
        action->setStatusTip(action->toolTip());
        m_actions.emplace(button.id, action);
    }
}

void CMainFrame::BuildMenuBar()
{
    QMenuBar* bar = menuBar();
    const auto& handlers = CommandHandlers();
    size_t index = 0;
    for (const FrameMenu& menuDef : FrameCommandMenus()) {
        // The index is compared before it is incremented, so the looks menu goes in front of the
        // menu at position kLooksMenuPosition: with 2 it becomes the third top-level menu. If the
        // position is past the last menu, the looks menu is never added.
        if (index++ == kLooksMenuPosition) {
            QMenu* looks = bar->addMenu(QStringLiteral("皮肤(&V)"));
            QMenu* bars = looks->addMenu(QStringLiteral("工具栏和停靠窗口(&T)"));
            // Requires m_pToolBar and m_pClassView to exist, because their toggle actions are
            // added here.
            bars->addAction(m_pToolBar->toggleViewAction());
            bars->addAction(m_pClassView->toggleViewAction());
            QAction* statusBarToggle = looks->addAction(QStringLiteral("状态栏(&S)"));
            statusBarToggle->setCheckable(true);
            // The entry starts checked, and each toggle shows or hides the status bar to match.
            statusBarToggle->setChecked(true);
            connect(statusBarToggle, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
            m_actions.emplace(ID_VIEW_STATUS_BAR, statusBarToggle);
            looks->addSeparator();
            QMenu* lookMenu = looks->addMenu(QStringLiteral("皮肤外观(&A)"));
            // A QActionGroup is exclusive by default, so only one look can be checked at a time.
            // None is checked when the menu is built.
            auto* group = new QActionGroup(this);
            for (const FrameLookEntry& look : FrameLookMenu()) {
                QAction* action = lookMenu->addAction(QString::fromUtf8(look.text));
                action->setCheckable(true);
                group->addAction(action);
                const int id = look.id;
                connect(action, &QAction::triggered, this, [this, id] { OnApplicationLook(id); });
                m_actions.emplace(look.id, action);
            }
        }
        QMenu* menu = bar->addMenu(QString::fromUtf8(menuDef.title));
        // Command enablement is recomputed each time this menu opens, not when commands change.
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
        for (const FrameMenuEntry& entry : menuDef.entries) {
            if (entry.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(MenuText(entry.text));
            action->setShortcut(MenuShortcut(entry.text));
            action->setStatusTip(QString::fromUtf8(CommandPrompt(entry.id)));
            auto handler = handlers.find(entry.id);
            // The exit id is tested before the handler table, so it always closes the window. An
            // id that is neither exit nor in the table gets an action with no connection.
            if (entry.id == ID_APP_EXIT) {
                connect(action, &QAction::triggered, this, &QWidget::close);
            } else if (handler != handlers.end()) {
                connect(action, &QAction::triggered, this, handler->second);
            }
            m_actions.emplace(entry.id, action);
        }
    }
}

void CMainFrame::BuildToolBar()
{
    // The toolbar needs an object name for QMainWindow::saveState and restoreState to store and
    // restore it.
    m_pToolBar = new QToolBar(LoadQString(124), this);
    m_pToolBar->setObjectName(QStringLiteral("toolbar128"));
    m_pToolBar->setIconSize(QSize(24, 24));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_pToolBar->setContentsMargins(1, 1, 1, 1);
    const auto& handlers = CommandHandlers();
    for (const FrameToolButton& button : FrameToolButtons()) {
        if (button.id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        // The toolbar's action is the first one made for the command (BuildCommands).
        QAction* action = CommandAction(button.id);
        auto handler = handlers.find(button.id);
        if (handler != handlers.end()) {
            connect(action, &QAction::triggered, this, handler->second);
        }
        m_pToolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

void CMainFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    for (int pane = 0; pane < kStatusPaneCount; ++pane) {
        // Pane 0 starts as " ". Each other pane starts with string 10200 + pane, so pane 3 uses
        // 10203.
        auto* label = new QLabel(pane == 0 ? QStringLiteral(" ") : LoadQString(10200 + pane), bar);
        label->setTextFormat(Qt::PlainText);
        // Pane 0 stretches on the left with a 300-pixel minimum. The other panes are permanent and
        // sit on the right in pane order.
        if (pane == 0) {
            label->setMinimumWidth(300);
            bar->addWidget(label, 1);
        } else {
            bar->addPermanentWidget(label);
        }
        m_statusPanes.push_back(label);
    }
    // ShowStoreNotice starts this timer once a write is reported. After kWrittenShownFor it clears
    // the notice, and pane 0 goes back to the command text.
    m_storeNoticeEnd = new QTimer(this);
    m_storeNoticeEnd->setObjectName(QStringLiteral("storeNoticeEnd"));
    m_storeNoticeEnd->setSingleShot(true);
    m_storeNoticeEnd->setTimerType(Qt::PreciseTimer);  // "written" stays at least its time, never 5 % less
    m_storeNoticeEnd->setInterval(CRowsWaitingNotice::kWrittenShownFor);
    connect(m_storeNoticeEnd, &QTimer::timeout, this, [this] {
        m_storeNotice.clear();
        UpdateStatusBar();
    });
    // The watch polls the SQL writer's waiting count and passes each notice text and its written
    // flag to ShowStoreNotice. It is kept in m_rowsWaitingWatch.
    m_rowsWaitingWatch = ShowRowsWaiting(
        this, [] { return GetSQLTaskPool().Writer().Waiting(); },
        [this](const QString& text, bool written) { ShowStoreNotice(text, written); });
}
