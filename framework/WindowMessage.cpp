#include "framework/WindowMessage.h"

#include "framework/ReceiverThreadCall.h"

#include <QCoreApplication>

QEvent::Type WindowMessageEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostWindowMessage(QObject* receiver, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    // Queued as a call that makes the event on the receiver's thread: Qt's queue then carries
    // only the hand-off, which is marked for ThreadSanitizer, and every reader of the event
    // (event filters among them) works on the receiver's own object. A receiver destroyed
    // first drops the message.
    PostToReceiverThread(receiver, [receiver, message, wParam, lParam] {
        WindowMessageEvent event(message, wParam, lParam);
        QCoreApplication::sendEvent(receiver, &event);
    });
}
