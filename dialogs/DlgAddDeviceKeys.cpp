/*
 * An event filter that, on each object passed to Watch, swallows Escape and turns Return or keypad
 * Enter into the callback.
 */
#include "dialogs/DlgAddDeviceKeys.h"

#include <QKeyEvent>

CEnterEscapeFilter::CEnterEscapeFilter(QObject* parent, std::function<void()> onEnter)
    : QObject(parent), m_onEnter(std::move(onEnter))
{
}

void CEnterEscapeFilter::Watch(QObject* widget)
{
    widget->installEventFilter(this);
}

bool CEnterEscapeFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            // Returning true consumes the key, so neither the widget nor the dialog acts on it.
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_onEnter();
            return true;
        }
    }
    // Every other event, including other keys and key releases, passes on unchanged.
    return QObject::eventFilter(watched, event);
}
