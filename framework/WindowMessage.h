#pragma once
#include <QEvent>

#include <cstdint>

class QObject;

// A posted window message: the system's message number and its two parameters, delivered
// to the receiver's event() on the receiver's thread.
class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(unsigned message, uintptr_t wParam, intptr_t lParam)
        : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam)
    {
    }
    static QEvent::Type EventType();

    unsigned Message() const { return m_message; }
    uintptr_t WParam() const { return m_wParam; }
    intptr_t LParam() const { return m_lParam; }

private:
    unsigned m_message;
    uintptr_t m_wParam;
    intptr_t m_lParam;
};

// Queues a message to the receiver's thread; safe from any thread. Parameters carry ids or
// owned copies, never pointers to records that may be freed before the message arrives.
void PostWindowMessage(QObject* receiver, unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);
