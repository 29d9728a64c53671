// The whole program on the bus that TERVANA_COM_MAP names, monitoring every device it finds:
//     bench_shell_MonitorRun SECONDS [--open PROJECT] [--save PROJECT] [--read-all AFTER]
// scans the bus (or, with --open, opens the project), runs 一键联机 and waits for its report,
// starts monitoring, prints "monitoring N devices from T" (T its wall time in seconds) once
// monitoring runs, goes on for SECONDS in the event loop and closes as the Exit command does;
// --save saves the project just before. A device that goes offline or comes online again
// while monitoring is printed as "device D offline at T" or "device D online at T".
// Every box is printed as "box: TEXT" and answered No. An opened project's devices that
// stay offline are printed as "device D offline". A failure prints its reason, closes the program
// as Exit does (its workers and its charts' drawing threads end) and ends with 1.
// --read-all runs 读全部 of the first device AFTER seconds into monitoring, as its button does,
// and prints "read all from T to T: N ms" (wall times in seconds) once its parameters show.
#include "bench/shell/ProgramSteps.h"
#include "comm/SerialCommandPool.h"
#include "dialogs/CurrentSelection.h"
#include "framework/Locale.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "shell/App.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

struct Options {
    int seconds = 60;
    std::string open;
    std::string save;
    int readAllAfter = -1;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--open" || arg == "--save") && i + 1 < argc) {
            (arg == "--open" ? options.open : options.save) = argv[++i];
        } else if (arg == "--read-all" && i + 1 < argc) {
            options.readAllAfter = std::atoi(argv[++i]);
        } else {
            options.seconds = std::atoi(argv[i]);
        }
    }
    return options;
}

// Opens the project and runs 一键联机 until its report; the devices it leaves offline are
// printed. False when the project cannot be opened or no device came online.
bool OpenAndConnect(CMainFrame& frame, const std::string& path)
{
    if (!frame.OpenProject(path)) {
        return false;
    }
    frame.GetClassView()->OnTreeCommand(kConnectAllCommand);
    if (!RunUntil([] { return QApplication::overrideCursor() == nullptr; }, kStepTimeoutMs)) {
        return false;
    }
    bool anyOnline = false;
    for (const auto& device : g_Project.Devices()) {
        if (device->m_bOnline) {
            anyOnline = true;
        } else {
            std::printf("device %d offline\n", device->m_nDeviceId);
        }
    }
    return anyOnline;
}


// 读全部 of the first device through the frame: its dialog runs until the last parameter
// is read, and the parameter page shows them once the events it posted are handled.
void ReadAllOfFirstDevice(CMainFrame& frame)
{
    g_pCurDevice = g_Project.Devices().front();
    const double from = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    QElapsedTimer took;
    took.start();
    frame.OnReadDeviceParams();
    QCoreApplication::processEvents();
    std::printf("read all from %.3f to %.3f: %lld ms\n", from, QDateTime::currentMSecsSinceEpoch() / 1000.0,
                static_cast<long long>(took.elapsed()));
    std::fflush(stdout);
}

// Prints each change of a device's online flag, looked at every 100 ms.
void WatchOnlineChanges()
{
    auto* watch = new QTimer(theApp.MainFrame());
    auto online = std::make_shared<std::map<int, bool>>();
    for (const auto& device : g_Project.Devices()) {
        (*online)[device->m_nDeviceId] = device->m_bOnline;
    }
    QObject::connect(watch, &QTimer::timeout, [online] {
        for (const auto& device : g_Project.Devices()) {
            const bool now = device->m_bOnline;
            bool& was = (*online)[device->m_nDeviceId];
            if (now != was) {
                std::printf("device %d %s at %.3f\n", device->m_nDeviceId, now ? "online" : "offline",
                            QDateTime::currentMSecsSinceEpoch() / 1000.0);
                std::fflush(stdout);
                was = now;
            }
        }
    });
    watch->start(100);
}

int Fail(const char* step)
{
    std::printf("failed: %s\n", step);
    return 1;
}

// A failure once the program stands: it is closed as Exit closes it, so that its workers and its
// charts' drawing threads end before the process does.
int FailAndClose(CMainFrame& frame, const char* step)
{
    frame.close();
    theApp.ExitInstance();
    return Fail(step);
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    QApplication application(argc, argv);
    RestoreCNumericAndTime();
    PrintBoxesAnsweringNo();
    if (!theApp.InitInstance({QStringLiteral("TervanaQM6")})) {
        return Fail("start");
    }
    CMainFrame* frame = theApp.MainFrame();
    if (!options.open.empty()) {
        if (!OpenAndConnect(*frame, options.open)) {
            return FailAndClose(*frame, "open and connect");
        }
    } else if (const char* failed = ScanAndConnect(*frame)) {
        return FailAndClose(*frame, failed);
    }
    if (const char* failed = StartMonitoring(*frame)) {
        return FailAndClose(*frame, failed);
    }
    std::printf("monitoring %zu devices from %.3f\n", g_Project.DeviceCount(),
                QDateTime::currentMSecsSinceEpoch() / 1000.0);
    std::fflush(stdout);
    QTimer::singleShot(options.seconds * 1000, frame, [frame, save = options.save] {
        if (!save.empty() && !SaveProjectFile(save, &g_Project)) {
            std::printf("failed: save %s\n", save.c_str());
        }
        frame->close();
    });
    WatchOnlineChanges();
    if (options.readAllAfter >= 0) {
        QTimer::singleShot(options.readAllAfter * 1000, frame, [frame] { ReadAllOfFirstDevice(*frame); });
    }
    const int code = QApplication::exec();
    theApp.ExitInstance();
    return code;
}
