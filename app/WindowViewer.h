#pragma once

// The photo viewer (MediaView, a layer above the shell): a top-level window of its own that
// the main window makes when it first shows a photo, replaces when a hidden one is asked for
// a new photo, and keeps until the window goes. The viewer's owner registers how it is made;
// without one no photo is shown.
//
// User-interface thread only.

#include "ui/widgets/twidget.h"

class HistoryItem;
class PhotoData;

namespace Xmpp {
class Peer;
}

// What the main window asks of the viewer window. It is made without a parent.
class MediaViewWindow : public TWidget {
    Q_OBJECT

public:
    MediaViewWindow() : TWidget(nullptr) {}

    // A profile or group photo.
    virtual void showPhoto(PhotoData *photo, Xmpp::Peer *peer) = 0;
    // A chat photo, with the chat's other photos to step through.
    virtual void showPhoto(PhotoData *photo, HistoryItem *item) = 0;
    // One photo alone.
    virtual void showSingleMsgPhoto(PhotoData *photo) = 0;
};

class WindowViewer {
public:
    virtual ~WindowViewer();

    // A new viewer window, not shown; owned by the main window from then on.
    virtual MediaViewWindow *createMediaView() = 0;
};

// The registered maker, or null. Not owned; the setter returns the one it replaces.
WindowViewer *windowViewer();
WindowViewer *setWindowViewer(WindowViewer *viewer);
