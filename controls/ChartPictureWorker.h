#pragma once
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
// the curves still to draw.
struct ChartPictureJob {
    uint64_t generation = 0;
    QImage picture;
    Rect plot;
    std::vector<ChartSeriesPicture> series;
    bool drawn = false;  // false for a job dropped because a newer one came
};

// Draws the curves of a chart's pictures on a thread of its own, which runs only while there are
// pictures to draw, one picture at a time, on a canvas the worker keeps; a job
// newer than the one waiting replaces it, and one that was overtaken while it waited is handed
// back undrawn. Every job goes back to `finished` on the receiver's thread, so the points it
// shares are released there.
class ChartPictureWorker {
public:
    ChartPictureWorker(QObject* receiver, std::function<void(std::shared_ptr<ChartPictureJob>)> finished);
    // Drops the job waiting and waits for the one being drawn.
    ~ChartPictureWorker();
    ChartPictureWorker(const ChartPictureWorker&) = delete;
    ChartPictureWorker& operator=(const ChartPictureWorker&) = delete;

    void Draw(std::shared_ptr<ChartPictureJob> job);

private:
    void Run();

    QObject* m_receiver;
    std::function<void(std::shared_ptr<ChartPictureJob>)> m_finished;
    std::atomic<uint64_t> m_latest{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<ChartPictureJob> m_waiting;  // guarded by m_mutex
    bool m_running = false;                      // guarded by m_mutex
    std::thread m_thread;
    ChartPlotCanvas m_canvas;  // used by the running thread only
};
