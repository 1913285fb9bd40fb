#pragma once

// What a screen capture needs of the window around it: whether the main content exists (no
// capture starts without it), hiding and showing the main window (the capture that leaves the
// window out), and the chat screen's photo sending for a captured image. The main content
// registers the host; without one no capture starts.
//
// User-interface thread only.

#include <QImage>

class ScreenShotHost {
public:
    virtual bool contentExists() const = 0;
    virtual void hideMainWindow() = 0;
    virtual void showMainWindow() = 0;
    // The chat screen's uploadImage: the image as a photo into the open chat (nothing when
    // none is open), without text or attention.
    virtual void uploadImage(const QImage &image) = 0;

protected:
    ~ScreenShotHost() = default;
};

namespace Chat {

// The registered host, or null. Not owned; the setter returns the one it replaces.
ScreenShotHost *screenShotHost();
ScreenShotHost *setScreenShotHost(ScreenShotHost *host);

} // namespace Chat
