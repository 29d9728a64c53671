#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

// Mouse and key input for tests on real widgets, delivered the way the window system delivers
// it: mouse events go to the top-level window, so focus follows clicks as it does for a user.

inline void SendMouse(QEvent::Type type, QWidget* target, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* window = target->window();
    const QPointF inWindow = target->mapTo(window, pos);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, inWindow, inWindow, target->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(window->windowHandle(), &event);
}

inline void ClickAt(QWidget* target, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    SendMouse(QEvent::MouseButtonPress, target, pos, Qt::LeftButton, modifiers);
    SendMouse(QEvent::MouseButtonRelease, target, pos, Qt::LeftButton, modifiers);
}

// A key pressed and released in the widget that has the focus.
inline void SendKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
}

inline void TypeText(const QString& text)
{
    for (const QChar c : text)
        SendKey(c.unicode(), Qt::NoModifier, QString(c));
}
