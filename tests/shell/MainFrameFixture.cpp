/*
 * Fixture that builds a real main frame with its chart view, tabs and pages. Message boxes, modal
 * dialogs and file dialogs are routed into recorded lists that answer with values the test sets.
 * Report hands a command result to the frame as its own. The destructor resets the handlers and
 * the global project, selection, pool and port state.
 */
#include "MainFrameFixture.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/CurrentSelection.h"
#include "model/Project.h"
#include "model/SerialSettings.h"
#include "platform/ModuleDir.h"
#include "shell/FrameFileDialog.h"
#include "shell/FrameNotifyTarget.h"
#include "shell/FrameModalRunner.h"

#include <QCoreApplication>

MainFrameTest::MainFrameTest()
{
    // Points module-directory lookups at this test's own folder.
    SetModuleDirOverride(folder.Path());
    // Port -1 means no serial port is reached unless a test sets a number.
    g_SerialPortNumber = -1;
    frame = std::make_unique<CMainFrame>();
    view = new CChartView(frame.get());
    frame->SetChartView(view);
    view->CreateTabs();
    view->CreatePages();
    // The handlers read answer, dialogResult and the paths at call time, so a test can change them
    // before the box or dialog appears.
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        boxes.push_back({request.text, request.icon, request.buttons});
        return answer;
    });
    SetModalDialogHandler([this](QDialog& dialog) {
        dialogs.push_back(dialog.metaObject()->className());
        return dialogResult;
    });
    SetFileDialogHandler([this](bool save, const QString&) { return save ? savePath : openPath; });
}

MainFrameTest::~MainFrameTest()
{
    // The handlers capture this, so they are cleared before the fixture goes away.
    SetMessageBoxHandler({});
    SetModalDialogHandler({});
    SetFileDialogHandler({});
    frame.reset();
    g_Project.NewProject();
    g_Project.m_bModified = false;
    g_pCurDevice = nullptr;
    g_pCurChannel = {};
    GetSerialCommandPool().SetWatchEnabled(false);
    GetSerialCommandPool().SetLinkOnline(false);
    GetSerialCommandPool().ClearSerialCommands();
    g_SerialPortNumber = -1;
    SetModuleDirOverride("");
}

bool MainFrameTest::Enabled(int id)
{
    // The command states are refreshed first, so the action reflects the current globals.
    frame->UpdateCommandStates();
    return frame->CommandAction(id)->isEnabled();
}

int MainFrameTest::Report(std::shared_ptr<CSerialCommandBase> command, COMM_RESULT result)
{
    // Without the frame's own notify target, OnSerialCommandDone treats the report as another
    // window's and returns 0.
    command->m_pNotify = frame->NotifyTarget();
    const int handled = frame->OnSerialCommandDone(command.get(), result);
    QCoreApplication::sendPostedEvents(frame.get(), QEvent::MetaCall);  // the boxes, once the report returned
    return handled;
}

void MainFrameTest::DeliverPosted()
{
    // The view's posted events are delivered before the frame's.
    QCoreApplication::sendPostedEvents(view);
    QCoreApplication::sendPostedEvents(frame.get());
}
