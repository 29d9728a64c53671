#pragma once
#include "controls/ChartPictureMemory.h"
#include "controls/ChartPlotCanvas.h"
#include "controls/ChartSeriesPicture.h"
#include "platform/Rect.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

// A chart's picture to finish: the frame, axes and grid already drawn on the window's thread,
// the curves still to draw. A job without a picture asks for the pixels of one of `size` first.
struct ChartPictureJob {
    uint64_t generation = 0;
    ChartPictureMemory memory;  // the pixels' keeper, back to the chart with the job
    QSize size;
    QImage picture;
    Rect plot;
    std::vector<ChartSeriesPicture> series;
    bool drawn = false;  // false for a job dropped because a newer one came; true once its pixels
                         // are ready for a job without a picture
};

// Draws the curves of a chart's pictures on a thread of its own, one picture at a time, on a
// canvas the worker keeps, and makes new pixels ready for the jobs that ask for them. The thread starts with a picture; after its last one it waits a few
// seconds for the next when asked to linger (a chart on screen, whose pictures come in runs),
// else it ends at once. Handing it a picture never waits for a drawing. A job newer than the
// one waiting replaces it, and one that was overtaken while it waited is handed back undrawn.
// Every job goes back to `finished` on the receiver's thread, so the points it shares are
// released there.
class ChartPictureWorker {
public:
    using Finished = std::function<void(std::shared_ptr<ChartPictureJob>)>;
    // Draws a job's curves onto its picture; tests put a drawing they can hold up in its place.
    using DrawCurves = std::function<void(ChartPictureJob& job, ChartPlotCanvas& canvas)>;
    static void DrawJobCurves(ChartPictureJob& job, ChartPlotCanvas& canvas);

    ChartPictureWorker(QObject* receiver, Finished finished, DrawCurves draw = DrawJobCurves);
    // Drops the job waiting, waits for the one being drawn and ends the thread.
    ~ChartPictureWorker();
    ChartPictureWorker(const ChartPictureWorker&) = delete;
    ChartPictureWorker& operator=(const ChartPictureWorker&) = delete;

    void Draw(std::shared_ptr<ChartPictureJob> job, bool linger);
    // Draws what is asked for, then ends the thread; a later Draw starts it again.
    void End();
    // No picture asked for so far is wanted: the one waiting goes back undrawn, the thread ends
    // after the one it draws. Never waits for a drawing.
    void Abandon();

    // The drawing threads of every chart in the process that have not ended yet.
    static int RunningThreads() { return s_runningThreads.load(); }

private:
    void Run();

    QObject* m_receiver;
    Finished m_finished;
    DrawCurves m_draw;
    std::atomic<uint64_t> m_latest{0};  // the generation wanted; 0 for none
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<ChartPictureJob> m_waiting;  // guarded by m_mutex
    bool m_running = false;                      // guarded by m_mutex
    bool m_stop = false;                         // guarded by m_mutex
    bool m_linger = false;                       // guarded by m_mutex
    std::thread m_thread;
    ChartPlotCanvas m_canvas;  // used by the running thread only
    static std::atomic<int> s_runningThreads;
};
