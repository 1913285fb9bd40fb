#pragma once

// The window-level calls of the platform layer that pop-up windows make before and after they
// show. The platform layer provides them at start; until then nothing is called (on Linux a
// frameless popup window already stays over the others).

class QWidget;

namespace Ui {

class WindowLevel {
public:
    virtual ~WindowLevel();

    // Right before a window is shown over the others.
    virtual void updateOverlayed(QWidget *widget) = 0;
    // Raises a shown window to the pop-up menu level; canFocus false keeps it from taking the
    // focus and keeps it over full-screen windows.
    virtual void showOverAll(QWidget *widget, bool canFocus) = 0;
};

// The registered calls, or null. Not owned; the setter returns the calls it replaces.
WindowLevel *windowLevel();
WindowLevel *setWindowLevel(WindowLevel *level);

} // namespace Ui
