#include "framework/DialogPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>

namespace {

// Shows every dialog but a message box fitted and centred.
class DialogPlacementFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog != nullptr && dialog->isWindow() && qobject_cast<QMessageBox*>(dialog) == nullptr) {
                FitToCaption(*dialog);
                CentreOverOwner(*dialog);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QWidget* VisibleMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(widget) != nullptr && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

void Widen(QWidget& window, int width)
{
    if (window.minimumWidth() == window.maximumWidth()) {
        window.setFixedWidth(width);
    } else {
        window.setMinimumWidth(width);
        window.resize(width, window.height());
    }
}

}  // namespace

QWidget* OwnerWindow(QWidget* parent)
{
    // A window that is closing or not yet shown owns nothing: its nearest shown one does.
    for (QWidget* window = parent != nullptr ? parent->window() : nullptr; window != nullptr;
         window = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr) {
        if (window->isVisible()) {
            return window;
        }
    }
    // A splash closes and deletes itself on its timer, also while a box it owned is up.
    if (QWidget* active = QApplication::activeWindow(); active && active->windowType() != Qt::SplashScreen) {
        return active;
    }
    return VisibleMainWindow();
}

int CaptionWidth(const QWidget& window)
{
    constexpr int kProbeWidth = 1000;
    QStyleOptionTitleBar option;
    option.initFrom(&window);
    option.text = window.windowTitle();
    option.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowCloseButtonHint;
    option.rect = QRect(0, 0, kProbeWidth, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window));
    const QRect label = window.style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, &window);
    const int buttons = std::max(label.left(), kProbeWidth - 1 - label.right());
    // Window managers draw captions bold and larger than the widgets' text (10 to 11 pt to 9 pt).
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + 2 * buttons;
}

void FitToCaption(QWidget& window)
{
    const QScreen* screen = window.screen();
    const int width = std::min(CaptionWidth(window), screen != nullptr ? screen->availableGeometry().width() : 0);
    if (window.width() < width) {
        Widen(window, width);
    }
}

void CentreOverOwner(QWidget& window)
{
    const QWidget* owner = window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
    const QScreen* screen = owner != nullptr ? owner->screen() : window.screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect over = owner != nullptr && owner->isVisible() ? owner->frameGeometry() : area;
    // Before the window manager has framed a window its frame is unknown: room is kept above
    // it for a title bar, so the caption never lands off the screen.
    const QRect frameNow = window.frameGeometry();
    const int titleBar = frameNow == window.geometry() ? window.style()->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    QRect frame = frameNow.adjusted(0, -titleBar, 0, 0);
    frame.moveCenter(over.center());
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    window.move(frame.topLeft() + QPoint(0, titleBar));
}

void InstallDialogPlacement()
{
    static QPointer<DialogPlacementFilter> filter;
    if (filter.isNull() && QCoreApplication::instance() != nullptr) {
        filter = new DialogPlacementFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}
