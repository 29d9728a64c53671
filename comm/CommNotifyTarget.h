#pragma once
#include "comm/CommProgress.h"
#include "comm/CommResult.h"

#include <cstdint>
#include <memory>
#include <stop_token>

class CSerialCommandBase;

// The window that the serial worker and its commands report to: the main frame in the
// program. Posting queues a message to the receiver's thread and never waits; the report
// of a finished command waits until the receiver has handled it.
class CommNotifyTarget {
public:
    virtual ~CommNotifyTarget() = default;

    // WM_LINK_STATE_CHANGED and WM_PROGRESS_DONE; false when the message could not be queued.
    virtual bool Post(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
    // WM_PROGRESS_STEP_RANGE .. WM_PROGRESS_TEXT: the receiver gets its own copy of the record.
    virtual bool PostProgress(unsigned message, const CommProgress& progress, intptr_t lParam) = 0;
    // WM_SERIAL_COMMAND_DONE: returns once the receiver has handled the command, or as soon
    // as `stop` is requested before the receiver took it up (it then never handles it).
    virtual void SendCommandDone(std::shared_ptr<CSerialCommandBase> command, COMM_RESULT result,
                                 std::stop_token stop) = 0;
};
