#pragma once
#include "TempDir.h"

#include <QApplication>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ProgramProcess;

// Runs the event loop until `done` holds; false after the time-out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 15000);

// The program's folder: the shipped files copied beside a stand-in executable, which the
// program then takes as its own folder.
void ShipFiles(const TempDir& dir);

// The real program (or another build of it, `program` a path) with its shipped files in a
// folder of its own, run as its own process with its settings store beside it. "setting.ini"
// starts with ShowSecond=5, a [Chart] value that the program reads at start and must write
// back at its end.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& program = TERVANA_RUNTIME_DIR "/TervanaQM6");

    // Starts the program (arguments after the program's name) with `environment` added.
    std::unique_ptr<ProgramProcess> Launch(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& environment) const;
    // Starts another program (`program` a path), copied into this folder, as a second program
    // of the folder.
    std::unique_ptr<ProgramProcess> LaunchBeside(const std::string& program, const std::vector<std::string>& arguments,
                                                 const std::vector<std::string>& environment) const;
    // Launches without arguments and waits until the main view's start-up has opened the
    // database; throws when it does not come about.
    std::unique_ptr<ProgramProcess> Start(const std::vector<std::string>& environment) const;

    std::string File(const std::string& name) const { return m_dir.File(name); }
    std::string SettingsPath() const { return m_dir.File("setting.ini"); }
    std::string DatabasePath() const { return m_dir.File("db/db_qm6.db3"); }
    std::string ShowSecond() const;

private:
    std::unique_ptr<ProgramProcess> Run(const std::string& program, const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment) const;

    TempDir m_dir;
    std::string m_program;
};

class CMainFrame;

// The project pane's online check of every device; false when not all came online in time.
bool ConnectAllDevices(CMainFrame& frame);

// The titles of every LED tile the program has made ("D1-CH1", ...).
std::set<std::string> TileTitles();

// One number that `sql` reads from the program's history database; -1 when it cannot be read.
int64_t HistoryScalar(const std::string& sql);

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
