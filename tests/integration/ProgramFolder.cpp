/*
 * Lays out a private folder from which the program runs and gives tests ways to drive it, either
 * as a child process or inside the test's own process. ProgramFolder copies the executable and its
 * shipped files into a TempDir, makes the db folder and seeds setting.ini with ShowSecond=5. Every
 * launch then goes through Run, which points XDG_CONFIG_HOME into the folder and hands the rest to
 * ProgramProcess. In-process tests use ShipFiles, WaitFor and ConnectAllDevices, while
 * ProgramApplication installs a message box handler for its lifetime. TileTitles and HistoryScalar
 * read the in-process program's state.
 */
#include "ProgramFolder.h"

#include "ProgramProcess.h"

#include "dialogs/DlgLedMain.h"
#include "dialogs/DlgScroll.h"
#include "framework/Locale.h"
#include "history/HistoryDbAccess.h"
#include "framework/MessageBox.h"
#include "model/ChartSettings.h"
#include "model/Project.h"
#include "platform/ModuleDir.h"
#include "platform/PrivateProfile.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <filesystem>
#include <stdexcept>

namespace {

// How long Start waits for the database file to appear.
constexpr int kStartTimeoutMs = 30000;

// The files the program finds beside its executable.
void CopyShippedFiles(const std::string& folder)
{
    // copy_file without options fails with filesystem_error when the target exists, so shipping
    // twice into one folder throws.
    for (const char* file : {"devices/QM-6.xml", "Factory.dll", "pages/LedPanel.png"}) {
        const std::filesystem::path target = std::filesystem::path(folder) / file;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(std::filesystem::path(TERVANA_RUNTIME_DIR) / file, target);
    }
}

}  // namespace

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    // `done` is tested before the deadline, so a condition already true returns true even with a
    // time-out of 0.
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // The frame's and the pages' timers keep events coming.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void ShipFiles(const TempDir& dir)
{
    CopyShippedFiles(dir.Path());
    SetModuleDirOverride(dir.Path());
    ResetDatabasePathForTests();
}

bool ConnectAllDevices(CMainFrame& frame)
{
    // The command id is passed to the class view's tree-command handler as a number.
    constexpr int kConnectAllCommand = 32784;
    frame.GetClassView()->OnTreeCommand(kConnectAllCommand);
    // Uses WaitFor's 15000 ms default; a project with no devices is true at once, since nothing is
    // found offline.
    return WaitFor([] {
        for (const auto& device : g_Project.Devices()) {
            if (!device->m_bOnline) {
                return false;
            }
        }
        return true;
    });
}

// m_argc and m_argv are declared before m_application, so they are built first; QApplication keeps
// references to them, which is why they are members that live as long as it does.
ProgramApplication::ProgramApplication() : m_application(m_argc, m_argv)
{
    // This runs after QApplication exists, because constructing it sets the process locale from
    // the environment.
    RestoreCNumericAndTime();
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return IDNO;
    });
}

ProgramApplication::~ProgramApplication()
{
    // Clears the handler so no later box calls into this object's `boxes` after it is gone.
    SetMessageBoxHandler({});
}

ProgramFolder::ProgramFolder(const std::string& program)
    : m_program(m_dir.File(std::filesystem::path(program).filename().string()))
{
    std::filesystem::copy_file(program, m_program);
    CopyShippedFiles(m_dir.Path());
    // The db folder exists from the start, so WaitForFileCreated has a folder to watch.
    std::filesystem::create_directories(m_dir.File("db"));
    WritePrivateProfileString("Chart", "ShowSecond", "5", SettingsPath());
}

std::unique_ptr<ProgramProcess> ProgramFolder::Run(const std::string& program, const std::vector<std::string>& arguments,
                                                   const std::vector<std::string>& environment) const
{
    // XDG_CONFIG_HOME comes first and the caller's entries follow; ProgramProcess lets these
    // entries replace inherited variables of the same name.
    std::vector<std::string> env{"XDG_CONFIG_HOME=" + m_dir.File("config")};
    env.insert(env.end(), environment.begin(), environment.end());
    return std::make_unique<ProgramProcess>(program, arguments, env);
}

std::unique_ptr<ProgramProcess> ProgramFolder::Launch(const std::vector<std::string>& arguments,
                                                      const std::vector<std::string>& environment) const
{
    return Run(m_program, arguments, environment);
}

std::unique_ptr<ProgramProcess> ProgramFolder::LaunchBeside(const std::string& program,
                                                            const std::vector<std::string>& arguments,
                                                            const std::vector<std::string>& environment) const
{
    const std::string copy = m_dir.File(std::filesystem::path(program).filename().string());
    // skip_existing means a second launch with the same file name reuses the earlier copy, even if
    // the source has changed since.
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::skip_existing);
    return Run(copy, arguments, environment);
}

std::unique_ptr<ProgramProcess> ProgramFolder::Start(const std::vector<std::string>& environment) const
{
    auto program = Launch({}, environment);
    // The database is opened in the main view's start-up, after the settings were read.
    if (!WaitForFileCreated(m_dir.File("db"), "db_qm6.db3", kStartTimeoutMs)) {
        throw std::runtime_error("the program did not start");
    }
    return program;
}

std::string ProgramFolder::ShowSecond() const
{
    // Gives an empty text when the key is missing, so a test expecting "5" fails then too.
    return GetPrivateProfileString("Chart", "ShowSecond", "", SettingsPath());
}

std::set<std::string> TileTitles()
{
    std::set<std::string> titles;
    for (CDlgLedMain* tile : g_AllLedTiles) {
        // A set sorts the titles and keeps one of each duplicate.
        titles.insert(tile->Face().title);
    }
    return titles;
}

int64_t HistoryScalar(const std::string& sql)
{
    // Stays -1 when WithHistoryDb never calls the callback.
    int64_t value = -1;
    WithHistoryDb([&](CSqliteDb& db) {
        value = db.ExecScalar(sql);
        return true;
    });
    return value;
}
