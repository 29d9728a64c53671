#pragma once
#include "comm/CommNotifyTarget.h"

#include <QPointer>

class CMainFrame;

// The main frame as the serial worker's report window: posted messages and progress
// records are queued to the frame's thread; a finished command is handled there while the
// worker waits. Once the frame is gone nothing is delivered.
class FrameNotifyTarget : public CommNotifyTarget {
public:
    explicit FrameNotifyTarget(CMainFrame* frame) : m_frame(frame) {}

    bool Post(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    bool PostProgress(unsigned message, const CommProgress& progress, intptr_t lParam) override;
    void SendCommandDone(std::shared_ptr<CSerialCommandBase> command, COMM_RESULT result,
                         std::stop_token stop) override;

    // The frame while it lives (UI thread).
    CMainFrame* Frame() const { return m_frame.data(); }

private:
    QPointer<CMainFrame> m_frame;
};
