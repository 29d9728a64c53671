#pragma once
#include <functional>
#include <stop_token>

class QObject;

// Runs `handler` on the receiver's thread and waits until it has run: the stand-in for a
// message a worker sends to a window. The wait also ends when `stop` is requested before
// the handler started; the handler then never runs. Called on the receiver's own thread,
// the handler runs at once. Returns true when the handler ran.
bool CallOnReceiverThread(QObject* receiver, std::function<void()> handler, std::stop_token stop);
