#pragma once

// The window's tray as a recording fake: "tray.setup", "tray.updateTrayMenu",
// "tray.updateTrayToolTips", "tray.counter <n>"; whether a tray is there is the test's to set.

#include "app/WindowTray.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

namespace TestSupport {

class FakeWindowTray : public WindowTray {
public:
    explicit FakeWindowTray(CallLog *log) : _log(log) {}

    bool available = true;
    QMenu *menu = nullptr;

    void setupTrayIcon(TWindow *, QMenu *trayMenu) override {
        _log->add(QStringLiteral("tray.setup"));
        menu = trayMenu;
    }
    bool hasTrayIcon() const override { return available; }
    void updateTrayMenu(bool) override { _log->add(QStringLiteral("tray.updateTrayMenu")); }
    void updateTrayToolTips() override { _log->add(QStringLiteral("tray.updateTrayToolTips")); }
    void updateCounter(int counter) override {
        _log->add(QStringLiteral("tray.counter %1").arg(counter));
    }

private:
    CallLog *_log;
};

using ScopedWindowTray = ScopedInstall<WindowTray, &setWindowTray>;

} // namespace TestSupport
