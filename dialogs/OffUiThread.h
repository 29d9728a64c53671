#pragma once
#include "framework/ReceiverThreadCall.h"

#include <QEventLoop>
#include <QWidget>

#include <thread>
#include <utility>

// Runs `work` on a thread of its own while the window's events go on, and returns its result;
// `busy` is disabled meanwhile, so nothing on it starts a second job.
template <class Work>
auto RunOffUiThread(QWidget* busy, Work&& work)
{
    decltype(work()) result{};
    busy->setEnabled(false);
    QEventLoop loop;
    std::jthread worker([&] {
        result = work();
        PostToReceiverThread(&loop, [&loop] { loop.quit(); });
    });
    loop.exec();
    worker.join();
    busy->setEnabled(true);
    return result;
}
