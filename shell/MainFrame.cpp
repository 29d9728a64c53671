#include "shell/MainFrame.h"

#include "comm/SerialCommandPool.h"
#include "framework/Messages.h"
#include "framework/ProfileSettings.h"
#include "framework/StringTable.h"
#include "framework/WaitCursor.h"
#include "framework/WindowMessage.h"
#include "history/HistoryDb.h"
#include "history/SampleClock.h"
#include "model/PLCFactory.h"
#include "shell/ChartView.h"
#include "shell/FrameCommandIds.h"
#include "shell/FrameCommandRules.h"
#include "shell/FrameNotifyTarget.h"
#include "shell/HistoryDbNotices.h"
#include "shell/HistoryLogging.h"
#include "shell/Looks.h"
#include "shell/SplashWnd.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <utility>

static void InitFrameResources()
{
    Q_INIT_RESOURCE(frame);
}

namespace {

CMainFrame* g_pMainFrame = nullptr;
int g_nOffice2007Look = 215;

// The commands' enable states are brought up to date whenever the event loop has handled what
// was queued and is about to wait; this timer only catches a worker's flag that changed without
// a message to the frame.
constexpr int kCommandUpdateMs = 1000;
// The smallest frame: the project pane beside a whole column of overview tiles.
constexpr QSize kFrameMinimumSize(1024, 640);

}  // namespace

CMainFrame* GetMainFrame()
{
    return g_pMainFrame;
}

CMainFrame::CMainFrame()
    : m_pNotify(std::make_shared<FrameNotifyTarget>(this)), m_pLogging(new CHistoryLogging(this))
{
    InitFrameResources();
    g_pMainFrame = this;
    setWindowTitle(LoadQString(10022));
    setWindowIcon(QIcon(QStringLiteral(":/frame/app.png")));
    CSplashWnd::EnableSplashScreen(true);
    CSplashWnd::ShowSplashScreen(this);
    OnApplicationLook(m_nAppLook);
    BuildCommands();
    BuildToolBar();
    BuildStatusBar();
    CreateProjectPane();
    BuildMenuBar();  // its bar menu lists the toolbar and the pane
    LoadPlcCatalog();
    // Every toolbar command and status pane, and a column of overview tiles, stay whole.
    setMinimumSize(std::max({kFrameMinimumSize.width(), m_pToolBar->sizeHint().width(), statusBar()->sizeHint().width()}),
                   kFrameMinimumSize.height());

    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &CMainFrame::UpdateChangedCommandStates);
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, &CMainFrame::UpdateChangedCommandStates);
    idle->start(kCommandUpdateMs);
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    if (g_pMainFrame == this) {
        g_pMainFrame = nullptr;
    }
}

void CMainFrame::SetChartView(CChartView* view)
{
    m_pChartView = view;
    if (view != nullptr) {
        view->SetHost(this);
        setCentralWidget(view);
    }
}

void CMainFrame::LoadPlcCatalog()
{
    GetPLCFactory()->LoadCatalog();
}

void CMainFrame::OnApplicationLook(int lookId)
{
    WaitCursor wait;
    m_nAppLook = lookId;
    if (IsOffice2007Look(lookId)) {
        g_nOffice2007Look = lookId;
    }
    QApplication::setPalette(MakeLookPalette(LookColorsFor(lookId, g_nOffice2007Look)));
    update();
    WriteProfileInt(QStringLiteral("Workspace"), QStringLiteral("ApplicationLook"), lookId);
    UpdateCommandStates();
}

QAction* CMainFrame::CommandAction(int commandId) const
{
    auto found = m_actions.lower_bound(commandId);
    return found != m_actions.end() && found->first == commandId ? found->second : nullptr;
}

FrameCommandState CMainFrame::CommandState() const
{
    FrameCommandState state = CurrentFrameCommandState(m_pChartView != nullptr,
                                                       m_pChartView != nullptr ? m_pChartView->GetSelectedPage() : -1);
    state.connecting = m_connectWait.has_value();
    return state;
}

void CMainFrame::UpdateCommandStates()
{
    ApplyCommandStates(CommandState());
}

void CMainFrame::UpdateChangedCommandStates()
{
    const FrameCommandState state = CommandState();
    if (state != m_shownCommandState || m_nAppLook != m_shownLook) {
        ApplyCommandStates(state);
    }
}

void CMainFrame::ApplyCommandStates(const FrameCommandState& state)
{
    m_shownCommandState = state;
    m_shownLook = m_nAppLook;
    for (auto& [id, action] : m_actions) {
        if (id >= kFirstLookId && id <= kLastLookId) {
            action->setChecked(id == m_nAppLook);
        } else if (id != ID_VIEW_STATUS_BAR) {
            action->setEnabled(IsFrameCommandEnabled(id, state));
        }
    }
}

void CMainFrame::PostToView(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    if (m_pChartView != nullptr) {
        PostWindowMessage(m_pChartView, message, wParam, lParam);
    }
}

bool CMainFrame::event(QEvent* event)
{
    if (event->type() != WindowMessageEvent::EventType()) {
        return QMainWindow::event(event);
    }
    const auto* message = static_cast<WindowMessageEvent*>(event);
    switch (message->Message()) {
    case WM_LINK_STATE_CHANGED: OnLinkStateChanged(); break;
    case WM_CONNECT_PROGRESS: OnConnectProgress(message->WParam(), message->LParam()); break;
    case WM_PROGRESS_DONE: OnProgressDone(message->WParam(), message->LParam()); break;
    case WM_RUN_PROGRESS_DIALOG: OnRunProgressDialog(static_cast<int>(message->WParam())); break;
    default: break;
    }
    return true;
}

void CMainFrame::StopWorkers()
{
    // Each step ends what the next ones rely on being quiet: no logging task after the
    // first, no look at the writer after the second, no beat after the third, no bus traffic
    // after the last.
    TellHistoryWriteFailuresOnStandardError();
    m_pLogging->StopAndWait();
    delete std::exchange(m_rowsWaitingWatch, nullptr);
    StopSampleTimer();
    CloseHistoryDb();
    StopSerialCommandPool();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!MayCloseWithWaitingRows()) {
        event->ignore();
        return;
    }
    hide();  // the workers' stop can take a while beside a reader: no window waits on screen meanwhile
    StopWorkers();
    event->accept();
    QCoreApplication::quit();
}
