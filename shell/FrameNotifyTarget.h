#pragma once
#include "comm/CommNotifyTarget.h"

#include <QPointer>

#include <chrono>

class CMainFrame;

// How long the worker waits for the window to handle a monitoring cycle's report before it
// goes on with the next cycle; the report stays queued and is handled in its turn.
inline constexpr std::chrono::milliseconds kCycleReportWait{100};

// The main frame as the serial worker's report window: posted messages and progress
// records are queued to the frame's thread; a finished command is handled there while the
// worker waits (a cycle's report at most kCycleReportWait). Once the frame is gone nothing is
// delivered.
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
