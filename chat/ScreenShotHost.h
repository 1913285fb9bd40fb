#pragma once

// What a screen capture needs of the window around it: whether the main content exists (no
// capture starts without it), hiding and showing the main window (the capture that leaves the
// window out), and the chat screen's photo sending for a captured image (confirm and the
// whole-desktop mode through the preview, store straight into the own account's chat). The main
// content registers the host; without one no capture starts.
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
    // The chat screen's uploadPhotoContent for the capture's store: the full image and its
    // thumbnail as a photo into the chat of the peer named peerId (the capture names the own
    // account, so a stored capture never reaches whoever's chat is open). The new message's
    // client id, or empty when nothing was sent.
    virtual QString uploadPhotoContent(const QImage &full, const QImage &thumb, bool attention,
                                       const QString &text, const QString &peerId) = 0;

protected:
    ~ScreenShotHost() = default;
};

namespace Chat {

// The registered host, or null. Not owned; the setter returns the one it replaces.
ScreenShotHost *screenShotHost();
ScreenShotHost *setScreenShotHost(ScreenShotHost *host);

} // namespace Chat
