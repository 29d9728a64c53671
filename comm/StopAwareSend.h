#pragma once
#include <functional>
#include <stop_token>

// Queues a task to the receiver's thread.
using PostToReceiver = std::function<bool(std::function<void()> task)>;

// Runs `handler` on the receiver's thread through `post` and waits until it has run there,
// or until `stop` is requested. A delivery that the sender has given up on before the
// receiver reached it is skipped, so the receiver never handles a report nobody waits for.
// True when the handler ran to its end; false when it could not be queued, was skipped,
// or the sender stopped waiting while it still ran.
bool SendAndWait(const PostToReceiver& post, std::function<void()> handler, std::stop_token stop);
