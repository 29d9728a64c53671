#include "shell/FrameNotifyTarget.h"

#include "comm/SerialCommand.h"
#include "framework/Messages.h"
#include "framework/ReceiverThreadCall.h"
#include "framework/WindowMessage.h"
#include "shell/MainFrame.h"

bool FrameNotifyTarget::Post(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    CMainFrame* frame = m_frame.data();
    if (frame == nullptr) {
        return false;
    }
    PostWindowMessage(frame, message, wParam, lParam);
    return true;
}

bool FrameNotifyTarget::PostProgress(unsigned message, const CommProgress& progress, intptr_t)
{
    CMainFrame* frame = m_frame.data();
    if (frame == nullptr) {
        return false;
    }
    // The record travels by value with the queued call; nothing is left to free.
    QPointer<CMainFrame> target(frame);
    return PostToReceiverThread(frame, [target, message, progress] {
        if (target == nullptr) {
            return;
        }
        switch (message) {
        case WM_PROGRESS_STEP_RANGE: target->OnProgressStepRange(&progress); break;
        case WM_PROGRESS_OVERALL_RANGE: target->OnProgressOverallRange(&progress); break;
        case WM_PROGRESS_STEP_POS: target->OnProgressStepPos(&progress); break;
        case WM_PROGRESS_OVERALL_POS: target->OnProgressOverallPos(&progress); break;
        case WM_PROGRESS_TEXT: target->OnProgressText(&progress); break;
        default: break;
        }
    });
}

void FrameNotifyTarget::SendCommandDone(std::shared_ptr<CSerialCommandBase> command, COMM_RESULT result,
                                        std::stop_token stop)
{
    CMainFrame* frame = m_frame.data();
    if (frame == nullptr) {
        return;
    }
    QPointer<CMainFrame> target(frame);
    // A busy window holds up a cycle's report only briefly: the next cycles, and with them the
    // readings history logs every second, go on while the report waits its turn.
    const bool cycle = command->Kind() == SerialCommandKind::ReadAllStatus;
    CallOnReceiverThread(
        frame,
        [target, command, result] {
            if (target != nullptr) {
                target->OnSerialCommandDone(command.get(), result);
            }
        },
        stop, cycle ? std::optional(kCycleReportWait) : std::nullopt);
}
