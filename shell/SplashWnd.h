#pragma once
#include <QPixmap>
#include <QWidget>

// The start-up picture over the main window, kept above it (the frame is shown after it). It
// closes itself 1500 ms after the event loop starts running, so it stays up at least until the
// start-up is over.
class CSplashWnd : public QWidget {
public:
    static constexpr int kShowMs = 1500;

    // Shows the picture centred over `parent`; nothing when showing is disabled, a splash
    // is up already or the picture is missing.
    static void ShowSplashScreen(QWidget* parent);
    static void EnableSplashScreen(bool enable) { s_bShowSplash = enable; }
    static CSplashWnd* Current() { return s_pSplash; }

    ~CSplashWnd() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CSplashWnd(QWidget* parent, const QPixmap& picture);
    void OnTimer();

    QPixmap m_bitmap;
    static inline CSplashWnd* s_pSplash = nullptr;
    static inline bool s_bShowSplash = true;
};
