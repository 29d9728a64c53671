// The status bar's first pane while rows wait, sampled as a user would see it: the whole program
// on the bus that TERVANA_COM_MAP names scans it, brings every device online and monitors;
// then a second process (the sqlite3 tool) holds the file of recent rows locked for HOLD seconds
// (default 25), so that each second's rows wait in memory, while commands run as a user runs
// them: 读全部 twice while the rows wait, 停止 and 开始 and 读全部 once they are written.
//     bench_shell_RowsWaitingStatus [HOLD]
// The first pane is sampled every 50 ms on the window's thread, from the lock taken until the
// line that says the rows were written is gone (or 30 s after the lock went). Prints the share of
// the samples showing the rows-waiting line while it is due (rows waited kStatusAfter and a
// second, the notice's beat, and the lock was held), the longest run of samples without it, and
// how long "written" stayed after the lock went. Target: at least 95 % of samples; "written"
// at least kWrittenShownFor. Each command prints when it returned (读全部 once its progress dialog
// ends). Every box is printed as "box: TEXT" and answered No.
#include "bench/shell/ProgramSteps.h"
#include "dialogs/CurrentSelection.h"
#include "framework/Locale.h"
#include "history/RowsWaitingNotice.h"
#include "history/SQLTaskPool.h"
#include "model/Project.h"
#include "shell/App.h"
#include "shell/ChartView.h"
#include "shell/MainFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kSampleMs = 50;
constexpr auto kNoticeBeat = 1s;  // the status notice looks at the writer once a second
constexpr int kAfterReleaseMs = 30000;
const QString kWaitingLine = QStringLiteral("有 ");
const QString kWrittenLine = QStringLiteral("暂存的历史记录已全部写入数据库");

struct Sample {
    qint64 atMs;
    QString pane;        // the first pane's text as shown; empty while a status tip covers it
    bool due;            // rows waited long enough for the line to be due, the lock held
};

// The first pane as a user sees it: a status tip over the bar hides it.
QString ShownFirstPane(CMainFrame& frame)
{
    return frame.statusBar()->currentMessage().isEmpty() ? frame.StatusPaneText(0) : QString();
}

// Looks at the writer's rows waiting every kSampleMs on a thread of its own, as the status
// notice looks once a second, so the window's thread is never held by the looks.
class WriterWatch {
public:
    // Rows waited long enough for the rows-waiting line to be due.
    bool LineDue() const { return m_due; }
    qint64 LongestLookMs() const { return m_longestLookMs; }

private:
    void Run(std::stop_token stop)
    {
        while (!stop.stop_requested()) {
            QElapsedTimer look;
            look.start();
            const RowsWaiting waiting = GetSQLTaskPool().Writer().Waiting();
            m_longestLookMs = std::max<qint64>(m_longestLookMs, look.elapsed());
            m_due = waiting.rows > 0 && waiting.waited >= CRowsWaitingNotice::kStatusAfter + kNoticeBeat;
            std::this_thread::sleep_for(std::chrono::milliseconds(kSampleMs));
        }
    }

    std::atomic<bool> m_due{false};
    std::atomic<qint64> m_longestLookMs{0};
    std::jthread m_thread{[this](std::stop_token stop) { Run(stop); }};
};

// A second process that holds the file of recent rows with a write lock, as a reader's
// transaction or another program's write holds it, whatever the file's journal mode.
class FileLockHolder {
public:
    bool Take(const QString& path)
    {
        m_process.start(QStringLiteral("sqlite3"), {path});
        if (!m_process.waitForStarted()) {
            return false;
        }
        m_process.write(".timeout 10000\nBEGIN EXCLUSIVE;\n.print held\n");
        while (m_process.waitForReadyRead(15000)) {
            if (m_process.readAllStandardOutput().contains("held")) {
                return true;
            }
        }
        std::printf("sqlite3: %s\n", m_process.readAllStandardError().constData());
        return false;
    }
    void Release()
    {
        m_process.write("COMMIT;\n.quit\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

void RunCommand(const char* name, const std::function<void()>& command)
{
    QElapsedTimer took;
    took.start();
    command();
    std::printf("%s returned after %lld ms\n", name, static_cast<long long>(took.elapsed()));
    std::fflush(stdout);
}

void ReadAll(CMainFrame& frame)
{
    g_pCurDevice = g_Project.Devices().front();
    RunCommand("读全部", [&frame] { frame.OnReadDeviceParams(); });
}

void PrintShares(const std::vector<Sample>& samples, qint64 releasedMs)
{
    int due = 0;
    int shown = 0;
    int longestGap = 0;
    int gap = 0;
    for (const Sample& sample : samples) {
        if (!sample.due) {
            continue;
        }
        ++due;
        if (sample.pane.startsWith(kWaitingLine)) {
            ++shown;
            gap = 0;
        } else {
            longestGap = std::max(longestGap, ++gap);
            std::printf("  at %.2f s: \"%s\"\n", sample.atMs / 1000.0, sample.pane.toUtf8().constData());
        }
    }
    std::printf("rows-waiting line in %d of %d samples while rows waited (%.1f %%; target 95 %%), longest gap %d ms\n",
                shown, due, due ? 100.0 * shown / due : 0.0, longestGap * kSampleMs);
    qint64 firstWritten = -1;
    qint64 lastWritten = -1;
    for (const Sample& sample : samples) {
        if (sample.atMs >= releasedMs && sample.pane == kWrittenLine) {
            if (firstWritten < 0) {
                firstWritten = sample.atMs;
            }
            lastWritten = sample.atMs;
        } else if (firstWritten >= 0) {
            break;
        }
    }
    if (firstWritten < 0) {
        std::printf("\"written\" never shown after the lock went\n");
    } else {
        std::printf("\"written\" shown %.2f s after the lock went, for %.2f s (target %lld s)\n",
                    (firstWritten - releasedMs) / 1000.0, (lastWritten - firstWritten + kSampleMs) / 1000.0,
                    static_cast<long long>(CRowsWaitingNotice::kWrittenShownFor.count()));
    }
}

int Fail(CMainFrame* frame, const char* step)
{
    std::printf("failed: %s\n", step);
    if (frame) {
        frame->close();
        theApp.ExitInstance();
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int holdSeconds = argc > 1 ? std::atoi(argv[1]) : 25;
    QApplication application(argc, argv);
    RestoreCNumericAndTime();
    PrintBoxesAnsweringNo();
    if (!theApp.InitInstance({QStringLiteral("TervanaQM6")})) {
        return Fail(nullptr, "start");
    }
    CMainFrame& frame = *theApp.MainFrame();
    if (const char* failed = ScanAndConnect(frame)) {
        return Fail(&frame, failed);
    }
    if (const char* failed = StartMonitoring(frame)) {
        return Fail(&frame, failed);
    }
    // A few seconds of rows in the file first, as a monitoring program has them.
    RunUntil([] { return false; }, 3000);
    FileLockHolder holder;
    if (!holder.Take(QString::fromStdString(GetSQLTaskPool().Writer().RecentFilePath()))) {
        return Fail(&frame, "lock the file of recent rows");
    }
    std::printf("file of recent rows locked for %d s\n", holdSeconds);
    std::fflush(stdout);

    QElapsedTimer clock;
    clock.start();
    std::vector<Sample> samples;
    qint64 releasedMs = -1;
    WriterWatch writer;
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        samples.push_back({clock.elapsed(), ShownFirstPane(frame), releasedMs < 0 && writer.LineDue()});
    });
    sampler.start(kSampleMs);

    const qint64 holdMs = holdSeconds * 1000LL;
    QTimer::singleShot(holdMs / 2, &frame, [&frame] { ReadAll(frame); });
    QTimer::singleShot(holdMs * 3 / 4, &frame, [&frame] { ReadAll(frame); });
    QTimer::singleShot(holdMs, &frame, [&] {
        holder.Release();
        releasedMs = clock.elapsed();
        std::printf("lock released at %.2f s\n", releasedMs / 1000.0);
        std::fflush(stdout);
    });
    // Once the rows are written: 停止, 开始 again, 读全部.
    QTimer::singleShot(holdMs + 3000, &frame, [&frame] { RunCommand("停止", [&frame] { frame.OnStopMonitor(); }); });
    QTimer::singleShot(holdMs + 4000, &frame, [&frame] { RunCommand("开始", [&frame] { frame.OnStartMonitor(); }); });
    QTimer::singleShot(holdMs + 7000, &frame, [&frame] { ReadAll(frame); });

    RunUntil(
        [&] {
            if (releasedMs < 0 || samples.empty()) {
                return false;
            }
            const qint64 since = clock.elapsed() - releasedMs;
            const bool writtenGone = samples.back().pane != kWrittenLine && since > 1000 +
                                     std::chrono::milliseconds(CRowsWaitingNotice::kStatusAfter).count();
            return writtenGone || since > kAfterReleaseMs;
        },
        holdMs + kAfterReleaseMs + 10000);
    sampler.stop();
    PrintShares(samples, releasedMs);
    std::printf("the writer's rows-waiting answer took at most %lld ms\n", static_cast<long long>(writer.LongestLookMs()));
    frame.close();
    theApp.ExitInstance();
    return 0;
}
