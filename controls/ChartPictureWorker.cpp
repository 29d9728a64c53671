#include "controls/ChartPictureWorker.h"

#include "framework/ReceiverThreadCall.h"

#include <chrono>
#include <utility>

namespace {

// How long the drawing thread waits for the next picture before it ends: long enough that the
// pictures of one piece of work (a query, a zoom, a pan, a resize) find it running.
constexpr std::chrono::seconds kIdleLinger{5};

}  // namespace

std::atomic<int> ChartPictureWorker::s_runningThreads{0};

void ChartPictureWorker::DrawJobCurves(ChartPictureJob& job, ChartPlotCanvas& canvas)
{
    DrawSeriesPictures(job.picture, job.plot, job.series, canvas);
}

ChartPictureWorker::ChartPictureWorker(QObject* receiver, Finished finished, DrawCurves draw)
    : m_receiver(receiver), m_finished(std::move(finished)), m_draw(std::move(draw))
{
}

ChartPictureWorker::~ChartPictureWorker()
{
    std::shared_ptr<ChartPictureJob> dropped;
    {
        const std::lock_guard lock(m_mutex);
        dropped = std::move(m_waiting);
    }
    End();
}

void ChartPictureWorker::End()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    const std::lock_guard lock(m_mutex);
    m_stop = false;
}

void ChartPictureWorker::Abandon()
{
    m_latest.store(0);
    {
        const std::lock_guard lock(m_mutex);
        m_linger = false;
    }
    m_wake.notify_one();
}

void ChartPictureWorker::Draw(std::shared_ptr<ChartPictureJob> job, bool linger)
{
    m_latest.store(job->generation);
    std::shared_ptr<ChartPictureJob> dropped;
    bool start = false;
    {
        const std::lock_guard lock(m_mutex);
        dropped = std::exchange(m_waiting, std::move(job));
        m_linger = linger;
        start = !std::exchange(m_running, true);
    }
    if (!start) {
        m_wake.notify_one();
        return;
    }
    // The thread before, if any, has left its loop: it is gone, or nearly.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    s_runningThreads.fetch_add(1);
    m_thread = std::thread([this] {
        Run();
        s_runningThreads.fetch_sub(1);
    });
}

void ChartPictureWorker::Run()
{
    for (;;) {
        std::shared_ptr<ChartPictureJob> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, m_linger ? kIdleLinger : std::chrono::seconds(0),
                            [this] { return m_stop || m_waiting || !m_linger; });
            if (!m_waiting) {
                m_running = false;
                return;
            }
            job = std::move(m_waiting);
        }
        if (job->generation == m_latest.load()) {
            if (job->picture.isNull()) {
                job->memory.Prepare(job->size);
            } else {
                m_draw(*job, m_canvas);
            }
            job->drawn = true;
        }
        // The job goes whole to the receiver, none of it is released here.
        PostToReceiverThread(m_receiver, [finished = m_finished, job = std::move(job)] { finished(job); });
    }
}
