#include "controls/ChartPictureWorker.h"

#include "framework/ReceiverThreadCall.h"

#include <utility>

ChartPictureWorker::ChartPictureWorker(QObject* receiver,
                                       std::function<void(std::shared_ptr<ChartPictureJob>)> finished)
    : m_receiver(receiver), m_finished(std::move(finished)), m_thread([this] { Run(); })
{
}

ChartPictureWorker::~ChartPictureWorker()
{
    std::shared_ptr<ChartPictureJob> dropped;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        dropped = std::move(m_waiting);
    }
    m_wake.notify_one();
    m_thread.join();
}

void ChartPictureWorker::Draw(std::shared_ptr<ChartPictureJob> job)
{
    m_latest.store(job->generation);
    std::shared_ptr<ChartPictureJob> dropped;
    {
        const std::lock_guard lock(m_mutex);
        dropped = std::exchange(m_waiting, std::move(job));
    }
    m_wake.notify_one();
}

void ChartPictureWorker::Run()
{
    for (;;) {
        std::shared_ptr<ChartPictureJob> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_waiting; });
            if (m_stop) {
                return;
            }
            job = std::move(m_waiting);
        }
        if (job->generation == m_latest.load()) {
            DrawSeriesPictures(job->picture, job->plot, job->series);
            job->drawn = true;
        }
        // The job goes whole to the receiver, none of it is released here.
        PostToReceiverThread(m_receiver, [finished = m_finished, job = std::move(job)] { finished(job); });
    }
}
