// The main window's tray and counter: the window title's count and the tray icon follow
// every updateCounter(); the tray menu's texts follow the window's activity and the
// notification setting.

#include "app/WindowBoxes.h"
#include "app/WindowScreens.h"
#include "app/WindowTray.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "storage/localstorage.h"

#include <QMenu>
#include <QTimer>

void TWindow::updateCounter() {
    // The narrow-mode badge of the title bar shows the same counts as the tray and the title.
    if (_title) _title->updateCounter();
    psUpdateCounter();
}

void TWindow::showFromTray(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Context) return;
    QTimer::singleShot(1, this, [this] { updateTrayMenu(); });
    QTimer::singleShot(1, this, &TWindow::updateGlobalMenu);
    activate();
    updateCounter();
}

bool TWindow::minimizeToTray() {
    if (App::quiting() || !psHasTrayIcon()) return false;
    hide();
    updateIsActive(cOfflineBlurTimeout());
    updateTrayMenu();
    updateGlobalMenu();
    return true;
}

void TWindow::toggleTray(QSystemTrayIcon::ActivationReason reason) {
    if (isActive(false)) {
        // The icon's menu opens by itself on a context press; a left press opens it here.
        if (reason != QSystemTrayIcon::Context)
            QTimer::singleShot(1, this, &TWindow::psShowTrayMenu);
        return;
    }
    if (reason == QSystemTrayIcon::Context) {
        updateTrayMenu(true);
        return;
    }
    showFromTray(reason);
}

void TWindow::updateTrayMenu(bool force) {
    if (trayIconMenu) {
        const bool active = isActive(false);
        const QList<QAction *> actions = trayIconMenu->actions();
        QAction *first = actions.value(0), *notifications = actions.value(1);
        if (first) {
            disconnect(first, &QAction::triggered, this, nullptr);
            if (active) {
                connect(first, &QAction::triggered, this, [this] { minimizeToTray(); });
            } else {
                connect(first, &QAction::triggered, this, [this] { showFromTray(); });
            }
            first->setText(lang(active ? lng_minimize_to_tray : lng_open_from_tray));
        }
        if (notifications) {
            notifications->setText(lang(cDesktopNotify() ? lng_disable_notifications_from_tray
                                                         : lng_enable_notifications_from_tray));
        }
    }
    if (WindowTray *tray = windowTray()) tray->updateTrayMenu(force);
    psTrayMenuUpdated();
}

void TWindow::updateTrayToolTips() {
    if (App::quiting()) return;
    if (WindowTray *tray = windowTray()) tray->updateTrayToolTips();
}

void TWindow::toggleDisplayNotifyFromTray() {
    if (App::passcoded()) {
        if (!isActive(true)) showFromTray();
        // The setting stays as it is while the window is locked.
        windowBoxes()->showInform(lang(lng_passcode_need_unblock), {});
        return;
    }
    cSetDesktopNotify(!cDesktopNotify());
    if (!_settings) {
        if (!cDesktopNotify()) notifyClear();
        Local::writeUserSettings();
        updateTrayMenu();
    }
    psUpdateCounter();
}

void TWindow::logoutFromTray() {
    showFromTray();
    onLogout();
}

void TWindow::quitFromTray() { App::quit(); }

void TWindow::showTrayTips(const QString &text) {
    if (App::quiting() || !psHasTrayIcon() || !cDesktopNotify()) return;
    notifyTips(text);
}
