#pragma once

#include "core/types.h"

#include <QRect>

#include <functional>

class QWidget;

// The platform functions that need the application's windows or its clock: the usable screen
// area, window levels and activation, and the user's idle time.

// The main window, or none before it exists; the window code installs the accessor.
using PsMainWindowGetter = QWidget *(*)();
void psSetMainWindowGetter(PsMainWindowGetter getter);

// How the available area of the main window's screen (the primary screen's without a main
// window) is read; replaceable for tests (nullptr restores the screen's).
using PsScreenAreaReader = QRect (*)(QWidget *mainWindow);
void psSetScreenAreaReader(PsScreenAreaReader reader);

// The available screen area, read at most once a second (getms), and at once after the clock
// went back.
QRect psDesktopRect();

// Keeps `w` above other windows; without activation it does not take the focus.
void psShowOverAll(QWidget *w, bool canActivate);
// Returns `w` to the normal level.
void psBringToBack(QWidget *w);
// pid 0: raises and activates the main window; another process: nothing on this platform.
void psActivateProcess(uint64 pid = 0);
void psUpdateOverlayed(QWidget *w);

// Notes a user action now (getms).
void psUserActionDone();
// Whether the system's idle time can be read (the X screen-saver extension on the display).
bool psIdleSupported();
// Whether a compositing manager shows the see-through parts of top-level windows; true where
// the platform composes itself (not X11).
bool psCompositingActive();
// The system's idle time in ms; without it, the time since the last psUserActionDone.
uint64 psIdleTime();

// Calls `onInput` once, at the first input after now, where the system tells of input as it
// comes (the X server's IDLETIME alarm, read when its event arrives: no clock ticks for it),
// and says true; false where it cannot, and the caller asks psIdleTime() from time to time.
// A new watch replaces the one before; psStopInputWatch() ends it uncalled. The callback is
// called on the thread that set it, from the event loop.
using PsInputCallback = std::function<void()>;
bool psWatchForInput(PsInputCallback onInput);
void psStopInputWatch();
// Replaces the system's watch (nullptr restores it); for tests. Given no callback, a watcher
// ends its watch.
using PsInputWatcher = bool (*)(PsInputCallback onInput);
PsInputWatcher psSetInputWatcher(PsInputWatcher watcher);

// Whether the platform asks to keep sounds or desktop notifications quiet: never here.
inline bool psSkipAudioNotify() { return false; }
inline bool psSkipDesktopNotify() { return false; }
