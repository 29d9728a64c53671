#include "shell/App.h"

#include "framework/DialogPlacement.h"
#include "framework/MessageBox.h"
#include "framework/ProfileSettings.h"
#include "framework/QtTranslation.h"
#include "framework/StringTable.h"
#include "controls/ChartCtrl.h"
#include "dialogs/FreedMemory.h"
#include "model/ChartSettings.h"
#include "shell/AppCloseSignals.h"
#include "shell/ChartView.h"
#include "shell/MainFrame.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QStyleFactory>

#include <csignal>
#include <cstdlib>
#include <ctime>

CChartApp theApp;

CChartApp::CChartApp() = default;
CChartApp::~CChartApp() = default;

bool CChartApp::InitInstance(const QStringList& arguments)
{
    // A write to a socket whose peer is gone (the X server of a lost display) fails with EPIPE
    // instead of killing the program, so the loss ends it through Qt and its orderly close.
    std::signal(SIGPIPE, SIG_IGN);
    FixMallocThresholds();
    BoundStylePixmapCache();
    InstallQtChineseTranslation();
    InstallDialogPlacement();
    LoadChartSettings();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    SetRegistryKey(QStringLiteral("Tervana"), LoadQString(57344));

    // A file named on the command line must at least be readable, or the start ends here.
    const QString projectPath = arguments.size() >= 2 ? arguments.at(1) : QString();
    if (!projectPath.isEmpty() && !QFileInfo(projectPath).isReadable()) {
        ShowAppMessageBox(QStringLiteral("无法打开文件“%1”。").arg(projectPath));
        return false;
    }

    // Every look is a palette over one style that honours it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    m_pMainFrame = std::make_unique<CMainFrame>();
    auto* view = new CChartView(m_pMainFrame.get());
    m_pMainFrame->SetChartView(view);
    view->OnInitialUpdate();
    if (m_closeRequested) {
        return false;  // a close signal ended the database box
    }

    // Hooked after the view's start-up, so it runs before the statics that start-up made go.
    [[maybe_unused]] static const bool exitHooked = std::atexit(OnExitInsideEventLoop) == 0;

    m_pMainFrame->showMaximized();
    m_pMainFrame->setWindowTitle(LoadQString(10022));
    if (!projectPath.isEmpty()) {
        m_pMainFrame->OpenProject(projectPath.toStdString());
    }
    return true;
}

int CChartApp::Run(const QStringList& arguments)
{
    // Logout, `kill` and Ctrl+C close the program as its Exit command does, also while a
    // start-up box is open.
    const AppCloseSignals closeSignals([this] { OnCloseSignal(); });
    const bool started = InitInstance(arguments);
    if (m_closeRequested) {
        if (m_pMainFrame) {
            m_pMainFrame->close();
        }
        return ExitInstance();
    }
    if (!started) {
        return kStartFailedExitCode;
    }
    m_started = true;
    const int code = QApplication::exec();
    ExitInstance();
    return code;
}

void CChartApp::OnCloseSignal()
{
    if (m_closeRequested) {
        return;  // already closing
    }
    m_closeRequested = true;
    // A box on screen returns at once (a store box posted at start may be open over the
    // event loop); a box still to come shows nothing.
    SetMessageBoxHandler([](const MessageBoxRequest&) { return IDCANCEL; });
    if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        box->reject();
    }
    // The start ends once the box has returned; a running program closes now.
    if (m_started) {
        m_pMainFrame->close();
    }
}

int CChartApp::ExitInstance()
{
    SaveChartSettings();
    m_pMainFrame.reset();
    return 0;
}

void CChartApp::OnExitInsideEventLoop()
{
    if (theApp.m_pMainFrame == nullptr) {
        return;  // ExitInstance has run
    }
    theApp.m_pMainFrame->StopWorkers();
    // The windows outlive the process, but no chart's drawing thread does.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* chart = qobject_cast<CChartCtrl*>(widget)) {
            chart->EndDrawing();
        }
    }
    SaveChartSettings();
    [[maybe_unused]] CMainFrame* leftToTheProcessEnd = theApp.m_pMainFrame.release();
}
