#include "controls/ChartPictureWorker.h"

#include "framework/ReceiverThreadCall.h"

#include <utility>

ChartPictureWorker::ChartPictureWorker(QObject* receiver,
                                       std::function<void(std::shared_ptr<ChartPictureJob>)> finished)
    : m_receiver(receiver), m_finished(std::move(finished))
{
}

ChartPictureWorker::~ChartPictureWorker()
{
    std::shared_ptr<ChartPictureJob> dropped;
    {
        const std::lock_guard lock(m_mutex);
        dropped = std::move(m_waiting);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ChartPictureWorker::Draw(std::shared_ptr<ChartPictureJob> job)
{
    m_latest.store(job->generation);
    std::shared_ptr<ChartPictureJob> dropped;
    bool start = false;
    {
        const std::lock_guard lock(m_mutex);
        dropped = std::exchange(m_waiting, std::move(job));
        start = !std::exchange(m_running, true);
    }
    if (start) {
        // The thread before has left its loop, or is about to.
        if (m_thread.joinable()) {
            m_thread.join();
        }
        m_thread = std::thread([this] { Run(); });
    }
}

void ChartPictureWorker::Run()
{
    for (;;) {
        std::shared_ptr<ChartPictureJob> job;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_waiting) {
                m_running = false;
                return;
            }
            job = std::move(m_waiting);
        }
        if (job->generation == m_latest.load()) {
            DrawSeriesPictures(job->picture, job->plot, job->series, m_canvas);
            job->drawn = true;
        }
        // The job goes whole to the receiver, none of it is released here.
        PostToReceiverThread(m_receiver, [finished = m_finished, job = std::move(job)] { finished(job); });
    }
}
