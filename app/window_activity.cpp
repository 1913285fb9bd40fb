// Whether the window counts as active (read when the activity timer fires, 1000 ms after a
// focus change and 5000 ms after minimising), activation, the open chat read on activation,
// and the press that activated the window.

#include "app/PlatformWindow.h"
#include "app/WindowScreens.h"
#include "app/window.h"
#include "core/settings.h"

#include <QTimer>

namespace {

// How long a press that activated the window stays marked.
constexpr int kActivityInactivePressMs = 200;

} // namespace

bool TWindow::isActive(bool cached) const {
    if (cached) return _isActive;
    return isActiveWindow() && isVisible() && !(windowState() & Qt::WindowMinimized);
}

int TWindow::activityTimeout() const {
    return _isActiveTimer.isActive() ? _isActiveTimer.interval() : 0;
}

void TWindow::updateIsActive(int timeout) {
    if (timeout) {
        _isActiveTimer.start(timeout);
        return;
    }
    _isActive = isActive(false);
    if (_main) _main->updateOnline(false);
    updateGlobalMenu();
}

void TWindow::activate() {
    const bool wasHidden = isHidden();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    setVisible(true);
    psActivateProcess(0);
    activateWindow();
    updateIsActive(cOnlineFocusTimeout());
    if (wasHidden && _main) _main->windowShown();
}

void TWindow::stateChanged(Qt::WindowState state) {
    psUserActionDone();
    updateIsActive(state == Qt::WindowMinimized ? cOfflineBlurTimeout() : cOnlineFocusTimeout());
    psUpdateSysMenu(state);
    psSavePosition(state);
}

bool TWindow::historyIsActive() const {
    return isActive(false) && _main && _main->historyIsActive() &&
           (!_settings || !_settings->isVisible());
}

void TWindow::checkHistoryActivation() {
    if (_main && historyIsActive()) _main->historyWasRead();
    QTimer::singleShot(1, this, [this] { updateTrayMenu(); });
}

void TWindow::inactivePress(bool inactive) {
    _inactivePress = inactive;
    if (inactive) {
        _inactiveTimer.start(kActivityInactivePressMs);
    } else {
        _inactiveTimer.stop();
    }
}

void TWindow::onInactiveTimer() { inactivePress(false); }
