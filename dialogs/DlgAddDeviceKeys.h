#pragma once
#include <QObject>

#include <functional>

// The key handling of the device and channel-name dialogs: on the widgets it watches,
// Escape does nothing and Enter runs the dialog's OK, before the focused widget sees
// either key.
class CEnterEscapeFilter : public QObject {
public:
    CEnterEscapeFilter(QObject* parent, std::function<void()> onEnter);
    void Watch(QObject* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onEnter;
};
