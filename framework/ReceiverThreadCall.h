#pragma once
#include "framework/ThreadHandOff.h"

#include <QMetaObject>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

class QObject;

// Queues `function` to run on the receiver's thread and returns at once; false when it
// could not be queued. What the caller wrote before is visible to the function, also to
// ThreadSanitizer. A receiver destroyed first drops the call.
template <typename Function>
bool PostToReceiverThread(QObject* receiver, Function function)
{
    return QMetaObject::invokeMethod(receiver, HandedOff<Function>(std::move(function)), Qt::QueuedConnection);
}

// Runs `handler` on the receiver's thread and waits until it has run: the stand-in for a
// message a worker sends to a window. The wait also ends when `stop` is requested: a handler
// that has not started then never runs, one that is running (say, inside a message box)
// finishes on its own, so it must own everything it uses (capture by value). Called on the
// receiver's own thread, the handler runs at once. Returns true when the handler ran to its end
// before the wait ended. With `waitAtMost`, the wait also ends when that time has passed; a
// handler that has not started by then stays queued and runs later, as a posted call would.
bool CallOnReceiverThread(QObject* receiver, std::function<void()> handler, std::stop_token stop,
                          std::optional<std::chrono::milliseconds> waitAtMost = std::nullopt);
