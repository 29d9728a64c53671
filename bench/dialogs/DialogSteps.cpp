/*
 * Drives the history dialog as a user would and times each step from inside the Qt event loop.
 * RunUiStep is the core: it starts the step's action from the loop, then ticks every millisecond.
 * On each tick it records the longest gap between ticks and the longest stretch of thread CPU
 * time, with its page faults, and it stops once `done` holds. Query, Zoom, Pan and ExportXls each
 * pair one action with a `done` test read from the dialog's state. StartAsTheProgram comes before
 * the application exists and SetUpAsTheProgram after it.
 */
#include "bench/dialogs/DialogSteps.h"

#include "controls/ChartCtrl.h"
#include "dialogs/DlgHistoryChart.h"
#include "dialogs/FreedMemory.h"
#include "framework/Locale.h"
#include "shell/AppHugePages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <optional>

#include <sys/resource.h>
#include <time.h>

namespace {

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds of the calling thread's CPU time joined in ms, e.g. 2 s +
    // 500,000,000 ns gives 2500.
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The page faults the calling thread took so far: each first touch of a page of new memory.
long ThreadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

}  // namespace

void StartAsTheProgram(char** argv)
{
    RestartWithHugePages(argv);
    // Set only when unset or empty, so a caller's choice of platform stands; Qt reads it when the
    // application is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

void SetUpAsTheProgram()
{
    RestoreCNumericAndTime();
    FixMallocThresholds();
}

UiStep RunUiStep(const std::function<void()>& action, const std::function<bool()>& done)
{
    QEventLoop loop;
    QElapsedTimer clock;
    UiStep step;
    qint64 lastTick = 0;
    double cpuAtTick = 0;
    long faultsAtTick = 0;
    const auto startPiece = [&] {
        cpuAtTick = ThreadCpuMs();
        faultsAtTick = ThreadPageFaults();
    };
    // A piece is the CPU time since the last tick; only the largest is kept, with the faults taken
    // in it, e.g. 40.0 then 52.5 ms gives a 12.5 ms piece.
    const auto countCpu = [&] {
        const double cpu = ThreadCpuMs();
        const long faults = ThreadPageFaults();
        if (cpu - cpuAtTick > step.longestCpuMs) {
            step.longestCpuMs = cpu - cpuAtTick;
            step.longestCpuPageFaults = faults - faultsAtTick;
        }
        cpuAtTick = cpu;
        faultsAtTick = faults;
    };
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // The first tick measures from the clock's start, since lastTick begins at 0.
        step.longestStallMs = std::max(step.longestStallMs, (now - lastTick) / 1e6);
        lastTick = now;
        countCpu();
        step.done = done();
        // 180 s in nanoseconds is the three-minute give-up; step.done then stays false.
        if (step.done || now > 180'000'000'000) {
            loop.quit();
        }
    });
    // Run from inside loop.exec so that the clock, the first piece and the action start together,
    // as the loop serves events.
    QTimer::singleShot(0, [&] {
        clock.start();
        startPiece();
        tick.start();
        action();
    });
    loop.exec();
    // The chart's paint, a piece of the step's own.
    startPiece();
    const qint64 beforePaint = clock.nsecsElapsed();
    QCoreApplication::processEvents();
    step.longestStallMs = std::max(step.longestStallMs, (clock.nsecsElapsed() - beforePaint) / 1e6);
    countCpu();
    step.seconds = clock.nsecsElapsed() / 1e9;
    return step;
}

namespace {

// The id of the first curve drawn, none before a drawing; a new result draws new curves.
std::optional<unsigned> FirstCurveId(const CDlgHistoryChart& dialog)
{
    for (const CChartLineSerie* curve : dialog.Curves()) {
        if (curve) {
            return curve->GetId();
        }
    }
    return std::nullopt;
}

// A left drag over the tenths `from`..`to` of the plot's width and its full height.
void DragZoom(CChartCtrl* chart, int from, int to)
{
    const Rect plot = chart->PlottingRect();
    // Tenths of the width, e.g. plot 100..1100 and `from` 2 gives x0 300.
    const int x0 = plot.left + (plot.right - plot.left) * from / 10;
    const int x1 = plot.left + (plot.right - plot.left) * to / 10;
    // A left-to-right drag goes top to bottom and a reversed one bottom to top.
    const int y0 = from < to ? plot.top + 1 : plot.bottom - 1;
    const int y1 = from < to ? plot.bottom - 1 : plot.top + 1;
    for (const auto& [type, at] : {std::pair{QEvent::MouseButtonPress, QPoint(x0, y0)},
                                   std::pair{QEvent::MouseMove, QPoint(x1, y1)},
                                   std::pair{QEvent::MouseButtonRelease, QPoint(x1, y1)}}) {
        // Press and release name the left button and the move none; press and move hold it and
        // release holds nothing.
        QMouseEvent event(type, QPointF(at), QPointF(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &event);
    }
}

}  // namespace

UiStep Query(CDlgHistoryChart& dialog)
{
    // Taken before the click so that only curves of a new result end the step.
    const std::optional<unsigned> before = FirstCurveId(dialog);
    return RunUiStep([&] { dialog.QueryButton()->click(); },
                     [&] {
                         return dialog.QueryButton()->isEnabled() && FirstCurveId(dialog) != before &&
                                !dialog.Chart()->IsDrawing();
                     });
}

UiStep Zoom(CDlgHistoryChart& dialog, int from, int to)
{
    return RunUiStep([&] { DragZoom(dialog.Chart(), from, to); },
                     [&] { return !dialog.DetailJob() && !dialog.Chart()->IsDrawing(); });
}

UiStep Pan(CDlgHistoryChart& dialog)
{
    CChartCtrl* chart = dialog.Chart();
    const Rect plot = chart->PlottingRect();
    const int y = (plot.top + plot.bottom) / 2;
    // A twentieth of the width per move, three moves in all.
    const int step = (plot.right - plot.left) / 20;
    const int x0 = (plot.left + plot.right) / 2;
    return RunUiStep(
        [&] {
            const auto send = [chart](QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held) {
                QMouseEvent event(type, QPointF(x, y), QPointF(x, y), button, held, Qt::NoModifier);
                QApplication::sendEvent(chart, &event);
            };
            send(QEvent::MouseButtonPress, x0, y, Qt::RightButton, Qt::RightButton);
            for (int move = 1; move <= 3; ++move) {
                send(QEvent::MouseMove, x0 + move * step, y, Qt::NoButton, Qt::RightButton);
            }
            send(QEvent::MouseButtonRelease, x0 + 3 * step, y, Qt::RightButton, Qt::NoButton);
        },
        [&] { return !dialog.DetailJob() && !dialog.DetailWaiting() && !chart->IsDrawing(); });
}

UiStep ExportXls(CDlgHistoryChart& dialog)
{
    return RunUiStep([&] { dialog.ExportButton()->click(); }, [&] { return !dialog.ExportJob(); });
}
