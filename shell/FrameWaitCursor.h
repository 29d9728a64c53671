#pragma once
#include <QApplication>

// The wait cursor for the life of the object.
class FrameWaitCursor {
public:
    FrameWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~FrameWaitCursor() { QApplication::restoreOverrideCursor(); }
    FrameWaitCursor(const FrameWaitCursor&) = delete;
    FrameWaitCursor& operator=(const FrameWaitCursor&) = delete;
};
