/*
 * Runs a handler synchronously on a QObject's thread by posting it and waiting on a condition
 * variable until it finishes, a stop is requested or the optional timeout passes. A CallState
 * shared by the posted closure and the waiter moves from Pending to Running to Done, or to
 * Cancelled when the waiter gives up first.
 */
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

bool CallOnReceiverThread(QObject* receiver, std::function<void()> handler, std::stop_token stop,
                          std::optional<std::chrono::milliseconds> waitAtMost)
{
    // Waiting on the receiver's own thread would deadlock, because the queued call could run only
    // after this function returned.
    if (receiver->thread() == QThread::currentThread()) {
        handler();
        return true;
    }
    auto state = std::make_shared<CallState>();
    PostToReceiverThread(receiver, [state, stop, handler = std::move(handler)] {
        {
            std::lock_guard lock(state->mutex);
            // Checked under the same lock the waiter uses to set Cancelled, so the handler cannot
            // start after the waiter has given up.
            if (state->phase == CallState::Phase::Cancelled || stop.stop_requested()) {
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
    const auto finished = [&] { return state->phase == CallState::Phase::Done || stop.stop_requested(); };
    if (waitAtMost) {
        state->changed.wait_for(lock, *waitAtMost, finished);
    } else {
        state->changed.wait(lock, finished);
    }
    if (state->phase == CallState::Phase::Done) {
        return true;
    }
    // Only a stop cancels a call that has not started; after a timeout the phase stays Pending and
    // the handler still runs later.
    if (state->phase == CallState::Phase::Pending && stop.stop_requested()) {
        state->phase = CallState::Phase::Cancelled;
    }
    return false;
}
