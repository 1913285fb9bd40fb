#include "app/appaccessors.h"

#include "app/WindowScreens.h"
#include "app/application.h"
#include "app/window.h"
#include "session/login/sessionstate.h"

#include <QCoreApplication>

#include <utility>

namespace App {
namespace {

TWindow *appMainWindow = nullptr;

} // namespace

TWindow *wnd() { return appMainWindow; }

TWindow *setWnd(TWindow *window) { return std::exchange(appMainWindow, window); }

MainScreen *main() { return appMainWindow ? appMainWindow->mainWidget() : nullptr; }

SettingsScreen *settings() { return appMainWindow ? appMainWindow->settingsWidget() : nullptr; }

bool passcoded() { return appMainWindow && appMainWindow->passcodeWidget(); }

void showSettings() {
    if (appMainWindow) appMainWindow->showSettings();
}

void quit() {
    if (quiting()) return;
    setQuiting();
    if (appMainWindow) appMainWindow->quit();
    if (app()) QCoreApplication::quit();
}

bool quiting() { return Xmpp::isQuiting(); }

void setQuiting() { Xmpp::quit(); }

} // namespace App
