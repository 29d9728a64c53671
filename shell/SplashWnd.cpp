/*
 * Shows one frameless splash picture over the frame. s_pSplash holds it while it is up and the
 * destructor clears it. A single-shot timer closes it after kShowMs.
 */
#include "shell/SplashWnd.h"

#include <QPainter>
#include <QScreen>
#include <QTimer>

void CSplashWnd::ShowSplashScreen(QWidget* parent)
{
    // Does nothing when splashes are disabled or one is already up.
    if (!s_bShowSplash || s_pSplash != nullptr) {
        return;
    }
    const QPixmap picture(QStringLiteral(":/frame/splash.png"));
    if (picture.isNull()) {
        return;
    }
    s_pSplash = new CSplashWnd(parent, picture);
}

CSplashWnd::CSplashWnd(QWidget* parent, const QPixmap& picture)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_bitmap(picture)
{
    // With WA_DeleteOnClose, close() deletes the widget, and its destructor resets s_pSplash.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(m_bitmap.size());
    // The frame is not shown yet: centre over the screen it will be maximised on.
    const QScreen* screen = parent != nullptr ? parent->screen() : nullptr;
    if (screen != nullptr) {
        move(screen->availableGeometry().center() - rect().center());
    }
    QTimer::singleShot(kShowMs, this, &CSplashWnd::OnTimer);
    show();
    // repaint paints the picture at once, without waiting for the event loop.
    repaint();
}

CSplashWnd::~CSplashWnd()
{
    s_pSplash = nullptr;
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bitmap);
}

void CSplashWnd::OnTimer()
{
    // The parent is read before close(), which schedules this widget's deletion. The parent is
    // then updated to redraw what the splash covered.
    QWidget* main = parentWidget();
    close();
    if (main != nullptr) {
        main->update();
    }
}
