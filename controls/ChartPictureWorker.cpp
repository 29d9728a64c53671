#include "controls/ChartPictureWorker.h"

#include "framework/ReceiverThreadCall.h"
#include "framework/ThreadHandOff.h"

ChartPictureWorker::ChartPictureWorker(QObject* receiver,
                                       std::function<void(std::shared_ptr<ChartPictureJob>)> finished)
    : m_receiver(receiver), m_finished(std::move(finished))
{
    m_pool.setMaxThreadCount(1);
}

ChartPictureWorker::~ChartPictureWorker()
{
    m_pool.clear();
    m_pool.waitForDone();
    HandOffAcquire(this);
}

void ChartPictureWorker::Draw(std::shared_ptr<ChartPictureJob> job)
{
    m_latest.store(job->generation);
    m_pool.clear();
    // Qt's pool hands the job over in code the thread checker does not see.
    HandOffRelease(job.get());
    m_pool.start([this, job = std::move(job)]() mutable {
        HandOffAcquire(job.get());
        if (job->generation == m_latest.load()) {
            DrawSeriesPictures(job->picture, job->plot, job->series);
            job->drawn = true;
        }
        // The job goes whole to the receiver, none of it is released here.
        PostToReceiverThread(m_receiver, [finished = m_finished, job = std::move(job)] { finished(job); });
        HandOffRelease(this);
    });
}
