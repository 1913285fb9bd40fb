#pragma once

// The tray icon of the main window (its icon, menu texts and blinking are the tray's own):
// what the window asks of it when it is first shown and when it is closed. Registered by the
// tray's owner at start; without one there is no tray, so closing the window quits.
//
// User-interface thread only.

class QMenu;
class TWindow;

class WindowTray {
public:
    virtual ~WindowTray();

    // Sets up the tray icon for the window, with the window's tray menu (first show).
    virtual void setupTrayIcon(TWindow *window, QMenu *menu) = 0;
    // Whether the window can go to the tray and come back from it: an icon is set up and the
    // desktop offers a tray (QSystemTrayIcon::isSystemTrayAvailable()) right now.
    virtual bool hasTrayIcon() const = 0;
    // Brings the tray menu's texts up to date (the first entry and the notifications switch).
    virtual void updateTrayMenu(bool force) = 0;
    // Brings the icon's tooltip up to date with the signed-in account (updateTrayToolTips).
    virtual void updateTrayToolTips() = 0;
};

// The registered tray, or null. Not owned; the setter returns the one it replaces.
WindowTray *windowTray();
WindowTray *setWindowTray(WindowTray *tray);
