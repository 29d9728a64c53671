#include "framework/WindowMessage.h"

#include "framework/ThreadHandOff.h"

#include <QCoreApplication>

QEvent::Type WindowMessageEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostWindowMessage(QObject* receiver, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    auto* event = new WindowMessageEvent(message, wParam, lParam);
    // What the poster wrote before, the owned copies in the parameters among it, is visible
    // to the receiver that reads the message.
    HandOffRelease(event);
    QCoreApplication::postEvent(receiver, event);
}
