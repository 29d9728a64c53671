#pragma once
#include "TempDir.h"

#include <QApplication>
#include <QString>

#include <functional>
#include <vector>

// Runs the event loop until `done` holds; false after the time-out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 15000);

// The program's folder: the shipped files copied beside a stand-in executable, which the
// program then takes as its own folder.
void ShipFiles(const TempDir& dir);

class CMainFrame;

// The project pane's online check of every device; false when not all came online in time.
bool ConnectAllDevices(CMainFrame& frame);

// The application of a test that runs the whole program in-process: named as the program,
// with C number and time formats, every message box recorded in `boxes` and answered No.
class ProgramApplication {
public:
    ProgramApplication();
    ~ProgramApplication();
    ProgramApplication(const ProgramApplication&) = delete;
    ProgramApplication& operator=(const ProgramApplication&) = delete;

    std::vector<QString> boxes;

private:
    int m_argc = 1;
    char m_name[11] = "TervanaQM6";
    char* m_argv[2] = {m_name, nullptr};
    QApplication m_application;
};
