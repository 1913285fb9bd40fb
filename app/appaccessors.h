#pragma once

// How every part of the user interface reaches the application's singletons: the main window
// with its screens, and quitting. Every accessor answers null while its object does not
// exist, and every operation skips what is not there.
//
// User-interface thread only. App::app() is in app/application.h, App::resource() in
// app/AppClientIdentity.h, App::uploader() in files/FileUploader.h.

#include <QString>

class MainScreen;
class PasscodeScreen;
class SettingsScreen;
class TWindow;

namespace App {

// The main window, or null before the application made it and after it is gone. The
// application sets it; tests set their own. The setter returns the window it replaces.
TWindow *wnd();
TWindow *setWnd(TWindow *window);
// The window's main content and settings page, or null.
MainScreen *main();
SettingsScreen *settings();
// Whether the window shows the lock screen.
bool passcoded();
// Opens (or closes) the settings page.
void showSettings();

// Quits once: the quitting flag, the window told, the event loop asked to end.
void quit();
bool quiting();
void setQuiting();

} // namespace App
