#pragma once
#include <QStringList>

#include <memory>

class CChartView;
class CMainFrame;

// The application object: sets the process up, builds the main window with its view, shows
// it and opens a project named on the command line; ExitInstance finishes after the event
// loop.
class CChartApp {
public:
    CChartApp();
    ~CChartApp();

    // Exit code of a start that ended before the event loop (a command-line project file
    // that cannot be read).
    static constexpr int kStartFailedExitCode = 1;

    // `arguments` as the process got them (the program first). False when the start ended.
    bool InitInstance(const QStringList& arguments);
    int ExitInstance();
    // The whole run: InitInstance, the event loop, ExitInstance. Returns the process's exit
    // code: the loop's, or kStartFailedExitCode when the start ended. SIGTERM, SIGHUP and
    // SIGINT close the program as the Exit command does from the first moment: a box of the
    // start-up ends, and the start with it; later close signals are absorbed.
    int Run(const QStringList& arguments);

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }

private:
    // Qt ends the process with exit() from inside the event loop when it loses its display.
    // The workers stop and [Chart] is written back then too; the windows are left to the
    // process's end, since Qt's own statics may already be gone.
    static void OnExitInsideEventLoop();
    void OnCloseSignal();

    bool m_started = false;
    bool m_closeRequested = false;

    std::unique_ptr<CMainFrame> m_pMainFrame;
};

extern CChartApp theApp;
