/*
 * Tests that ChartPictureWorker draws jobs on its own thread and that Abandon returns without
 * waiting for a draw in progress. Jobs go in through Draw and come back to the receiver's event
 * loop through the finished callback, marked drawn or not.
 */
#include "controls/ChartPictureWorker.h"

#include "TestApplication.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The generation tells the finished jobs apart, and the 4×4 picture gives the worker something to
// draw into.
std::shared_ptr<ChartPictureJob> Job(uint64_t generation)
{
    auto job = std::make_shared<ChartPictureJob>();
    job->generation = generation;
    job->picture = QImage(4, 4, QImage::Format_RGB32);
    return job;
}

}  // namespace

// Abandoning (a chart hidden) while a picture is drawn and another waits returns at once; the
// one drawn comes back drawn, the one waiting undrawn, and the thread ends.
TEST(ChartPictureWorker, AbandonedPicturesComeBackUndrawnWithoutAWait)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<uint64_t> drawnGenerations;  // by the drawing thread, read after it ended
    QObject receiver;
    std::vector<std::shared_ptr<ChartPictureJob>> finished;
    // The count taken here is the baseline, so the test checks that this worker's thread ended,
    // whatever other threads run.
    const int threadsBefore = ChartPictureWorker::RunningThreads();
    {
        ChartPictureWorker worker(
            &receiver, [&finished](std::shared_ptr<ChartPictureJob> job) { finished.push_back(std::move(job)); },
            [&](ChartPictureJob& job, ChartPlotCanvas&) {
                drawnGenerations.push_back(job.generation);
                if (job.generation == 1) {
                    entered.set_value();
                    released.wait();
                }
            });
        worker.Draw(Job(1), true);
        // Waiting here makes sure job 1 is mid-draw before job 2 is queued.
        entered.get_future().wait();
        worker.Draw(Job(2), true);

        // Holds the first picture until Abandon returned, or for ten seconds when it waits.
        std::promise<void> abandoned;
        // If Abandon waited for the draw, the draw would be released only after 10 s. The test
        // then fails on the 5 s check instead of hanging.
        std::thread releaser([&release, done = abandoned.get_future()] {
            done.wait_for(10s);
            release.set_value();
        });
        const auto before = std::chrono::steady_clock::now();
        worker.Abandon();
        const auto took = std::chrono::steady_clock::now() - before;
        abandoned.set_value();
        releaser.join();
        EXPECT_LT(took, 5s) << "Abandon waited for the picture being drawn";

        // Finished jobs arrive through the event loop, so events are pumped until both have
        // returned and the thread has ended, for up to 10 s.
        const QDeadlineTimer deadline(10'000);
        const auto done = [&] { return finished.size() == 2 && ChartPictureWorker::RunningThreads() == threadsBefore; };
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        EXPECT_EQ(ChartPictureWorker::RunningThreads(), threadsBefore) << "the drawing thread lingers";
    }
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0]->generation, 1u);
    EXPECT_TRUE(finished[0]->drawn);
    EXPECT_EQ(finished[1]->generation, 2u);
    EXPECT_FALSE(finished[1]->drawn);
    EXPECT_EQ(drawnGenerations, std::vector<uint64_t>{1}) << "an abandoned picture was drawn";
}
