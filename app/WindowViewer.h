#pragma once

// The photo viewer (MediaView, a layer above the shell): a top-level window of its own that
// the main window makes when it first shows a photo and keeps until it is destroyed. The
// viewer's owner registers how it is made; without one nothing is shown.
//
// User-interface thread only.

class QWidget;

class WindowViewer {
public:
    virtual ~WindowViewer();

    // A new viewer window, not shown; owned by the main window from then on.
    virtual QWidget *createMediaView() = 0;
};

// The registered maker, or null. Not owned; the setter returns the one it replaces.
WindowViewer *windowViewer();
WindowViewer *setWindowViewer(WindowViewer *viewer);
