#include "framework/ReceiverThreadCall.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

struct CallState {
    enum class Phase { Pending, Running, Done, Cancelled };
    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::Pending;
};

}  // namespace

bool CallOnReceiverThread(QObject* receiver, std::function<void()> handler, std::stop_token stop)
{
    if (receiver->thread() == QThread::currentThread()) {
        handler();
        return true;
    }
    auto state = std::make_shared<CallState>();
    PostToReceiverThread(receiver, [state, handler = std::move(handler)] {
        {
            std::lock_guard lock(state->mutex);
            if (state->phase == CallState::Phase::Cancelled) {
                return;
            }
            state->phase = CallState::Phase::Running;
        }
        handler();
        {
            std::lock_guard lock(state->mutex);
            state->phase = CallState::Phase::Done;
        }
        state->changed.notify_all();
    });

    // Registered before the lock is taken: a stop already requested runs the callback here.
    std::stop_callback wake(stop, [&state] {
        std::lock_guard stopLock(state->mutex);
        state->changed.notify_all();
    });
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return state->phase == CallState::Phase::Done || stop.stop_requested(); });
    if (state->phase == CallState::Phase::Done) {
        return true;
    }
    if (state->phase == CallState::Phase::Pending) {
        state->phase = CallState::Phase::Cancelled;
    }
    return false;
}
