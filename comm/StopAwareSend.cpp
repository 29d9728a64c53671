/*
 * Runs a handler on a receiver thread and blocks the caller until it has finished or the stop
 * token fires. A Delivery shared by the queued task and the waiting sender steps through Pending,
 * Running and Done, or Abandoned, under its mutex. That shared state lets the two sides agree on
 * whether the handler should still run.
 */
#include "comm/StopAwareSend.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

enum class DeliveryState { Pending, Running, Done, Abandoned };

struct Delivery {
    std::mutex mutex;
    std::condition_variable_any changed;
    DeliveryState state = DeliveryState::Pending;
};

} // namespace

bool SendAndWait(const PostToReceiver& post, std::function<void()> handler, std::stop_token stop)
{
    // Shared ownership lets the queued task outlive this call when the sender gives up waiting.
    auto delivery = std::make_shared<Delivery>();
    auto task = [delivery, handler = std::move(handler)] {
        {
            std::lock_guard lock(delivery->mutex);
            // The sender gave up before the receiver got here, so the handler is skipped entirely.
            if (delivery->state == DeliveryState::Abandoned) {
                return;
            }
            delivery->state = DeliveryState::Running;
        }
        handler();
        std::lock_guard lock(delivery->mutex);
        delivery->state = DeliveryState::Done;
        delivery->changed.notify_all();
    };
    if (!post(std::move(task))) {
        return false;
    }
    std::unique_lock lock(delivery->mutex);
    // This wait returns when Done is reached or when a stop is requested. After a stop, Pending
    // becomes Abandoned so the task skips the handler. A Running handler still finishes, but
    // nobody observes it, and the call returns false.
    delivery->changed.wait(lock, stop, [&] { return delivery->state == DeliveryState::Done; });
    if (delivery->state == DeliveryState::Pending) {
        delivery->state = DeliveryState::Abandoned;
    }
    return delivery->state == DeliveryState::Done;
}
