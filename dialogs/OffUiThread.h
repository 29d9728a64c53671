#pragma once
#include "framework/ReceiverThreadCall.h"
#include "history/HistoryJobs.h"

#include <QEventLoop>
#include <QWidget>

#include <utility>

// Runs `work` as a history job (HistoryJobs.h) while the window's events go on, and returns
// its result; `busy` is disabled meanwhile, so nothing on it starts a second job.
template <class Work>
auto RunOffUiThread(QWidget* busy, Work&& work)
{
    decltype(work()) result{};
    busy->setEnabled(false);
    QEventLoop loop;
    const auto job = StartHistoryJob([&](const CHistoryJob&) {
        result = work();
        PostToReceiverThread(&loop, [&loop] { loop.quit(); });
    });
    loop.exec();
    job->WaitFor(std::chrono::hours(1));
    busy->setEnabled(true);
    return result;
}
