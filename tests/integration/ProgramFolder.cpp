#include "ProgramFolder.h"

#include "framework/Locale.h"
#include "framework/MessageBox.h"
#include "model/ChartSettings.h"
#include "model/Project.h"
#include "platform/ModuleDir.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <filesystem>

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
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
    for (const char* file : {"devices/QM-6.xml", "Factory.dll", "pages/LedPanel.png"}) {
        const std::filesystem::path target = std::filesystem::path(dir.Path()) / file;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(std::filesystem::path(TERVANA_RUNTIME_DIR) / file, target);
    }
    SetModuleDirOverride(dir.Path());
    ResetDatabasePathForTests();
}

bool ConnectAllDevices(CMainFrame& frame)
{
    constexpr int kConnectAllCommand = 32784;
    frame.GetClassView()->OnTreeCommand(kConnectAllCommand);
    return WaitFor([] {
        for (const auto& device : g_Project.Devices()) {
            if (!device->m_bOnline) {
                return false;
            }
        }
        return true;
    });
}

ProgramApplication::ProgramApplication() : m_application(m_argc, m_argv)
{
    RestoreCNumericAndTime();
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return IDNO;
    });
}

ProgramApplication::~ProgramApplication()
{
    SetMessageBoxHandler({});
}
