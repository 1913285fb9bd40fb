#pragma once

// The tray icon of the main window (its pictures, its tooltip and its blinking are the tray's
// own; the window keeps the menu and the counter): what the window asks of it. The program
// registers the system's tray (PsSystemTray) at start; without one there is no tray, so
// closing the window quits.
//
// User-interface thread only.

class QMenu;
class TWindow;

class WindowTray {
public:
    virtual ~WindowTray();

    // Sets up the tray icon for the window, with the window's tray menu, when it is missing,
    // and shows it (first show).
    virtual void setupTrayIcon(TWindow *window, QMenu *menu) = 0;
    // Whether the window can go to the tray and come back from it: an icon is set up and the
    // desktop offers a tray (QSystemTrayIcon::isSystemTrayAvailable()) right now.
    virtual bool hasTrayIcon() const = 0;
    // Brings the icon's menu up to date after the window's menu texts changed.
    virtual void updateTrayMenu(bool force) = 0;
    // Brings the icon's tooltip up to date with the signed-in account (updateTrayToolTips).
    virtual void updateTrayToolTips() = 0;
    // The unread counter changed (or the notification setting, or the desktop's style): the
    // glyph again, blinking while notifications are on and the counter is above 0.
    virtual void updateCounter(int counter) = 0;
};

// The registered tray, or null. Not owned; the setter returns the one it replaces.
WindowTray *windowTray();
WindowTray *setWindowTray(WindowTray *tray);
