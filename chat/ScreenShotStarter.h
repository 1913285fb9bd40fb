#pragma once

// How a screen capture starts, for the main content: its key handling (Alt+F1, Alt+F2 and
// Alt+F3 start modes 0, 1 and 2) and the chat screen's capture button (the saved mode) call
// startScreenShot. Mode 0 opens a capture dialog on every screen at once; mode 1 hides the
// main window first and opens them 100 ms later, showing the window again however the
// capture ends; mode 2 opens no dialog: the whole desktop goes to the clipboard and into the
// photo send preview, whose Send hands it to the chat screen. Nothing happens without the
// registered host's main content (ScreenShotHost), nor for another mode, nor while a capture
// runs.
//
// User-interface thread only.

#include "core/settings.h"

#include <QPixmap>

#include <functional>

class QKeyEvent;

namespace ScreenShotStarter {

void startScreenShot(DBIScreenShotType type);
// What the chat screen's capture button does: the saved mode (cScreenShotType) 160 ms after
// the click, once the button's own press is over.
void startSavedModeSoon();
// Opens the capture dialogs of every screen. A screen whose grab comes back empty ends the
// capture at once with a log line (and shows the window again when it was hidden).
void screenShot(bool hideApp);

// The capture mode of a key press of the main content: 0, 1, 2 for Alt+F1, Alt+F2, Alt+F3;
// -1 for any other key.
int screenShotTypeForKey(int key, Qt::KeyboardModifiers modifiers);

// The picture of one screen (its index among the toolkit's screens) at the screen's pixel
// ratio, or with -1 of the whole desktop; a null pixmap when the platform cannot grab. Tests
// replace the grab (the offscreen platform has none); the setter returns the one it
// replaces, and an empty function brings the real grab back.
using ScreenGrabber = std::function<QPixmap(int screenIndex)>;
QPixmap grabScreen(int screenIndex);
ScreenGrabber setScreenGrabber(ScreenGrabber grabber);

} // namespace ScreenShotStarter
