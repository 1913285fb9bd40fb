#pragma once

// The desktop's tray icon of the main window (QSystemTrayIcon; on X an XEmbed icon in the
// panel's tray): the black glyph, or the white one on a dark desktop, the tooltip of the
// signed-in account, and the blinking while something is unread and notifications are on:
// every 650 ms the icon goes (odd steps) and comes back (even steps). The blink runs only
// while the desktop shows a tray: without one (a desktop with no panel, a bare X server) nothing
// would show it, and a timer waking the program every 650 ms for nothing is most of what an
// idle program does. A tray that comes later is found by the next counter update.
//
// The icon's menu is the window's tray menu; a right press opens it as everywhere on this
// platform, and a left press opens it too while the window is in front, else brings the
// window up (TWindow::toggleTray).
//
// User-interface thread only.

#include "app/WindowTray.h"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

class PsSystemTray : public QObject, public WindowTray {
    Q_OBJECT

public:
    static constexpr int kSplashInterval = 650;

    PsSystemTray();
    ~PsSystemTray() override;

    void setupTrayIcon(TWindow *window, QMenu *menu) override;
    bool hasTrayIcon() const override;
    void updateTrayMenu(bool force) override;
    void updateTrayToolTips() override;
    void updateCounter(int counter) override;

    // A copy of the white glyph, or of the black one.
    QImage psTrayIcon(bool white) const;

    void startIconSplash();
    void stopIconSplash();

    // The icon (null before the set-up and after the window went), the picture the blinking
    // brings back, the steps since it started and whether it runs.
    QSystemTrayIcon *trayIcon() const { return _trayIcon; }
    const QIcon &currentIcon() const { return _trayIconCurrent; }
    int splashPhase() const { return _splashPhase; }
    bool splashing() const { return _splashTimer.isActive(); }

    // Whether the desktop shows a tray now (QSystemTrayIcon::isSystemTrayAvailable()); tests
    // put a tray on a desktop that has none. Asked once per event-loop turn: without a tray
    // each question is a round trip to the X server, and a pull's unread messages update
    // the counter thousands of times.
    virtual bool trayShown() const;

public slots:
    // One blink step.
    void onSplash();

private:
    QImage _trayImg, _trayImgSel;
    QIcon _trayIconCurrent;
    QPointer<QSystemTrayIcon> _trayIcon;
    QPointer<TWindow> _window;
    QPointer<QMenu> _menu;
    QTimer _splashTimer;
    int _splashPhase = 0;
    mutable bool _trayShownKnown = false; // this turn's answer is in _trayShownNow
    mutable bool _trayShownNow = false;
};
