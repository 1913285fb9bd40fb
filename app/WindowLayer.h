#pragma once

// The boxes that the shell shows on the main window's modal layer but cannot make itself
// while the box framework does not offer them (TWindow::showLayer is the layer itself).
// Registered by their owner at start; without one a box asked for is only logged.
//
// User-interface thread only.

#include <QString>

class WindowLayer {
public:
    virtual ~WindowLayer();

    // A message box with a title and a text (the test-mode notice).
    virtual void showTipsBox(const QString &title, const QString &text) = 0;
};

// The registered layer, or null. Not owned; the setter returns the one it replaces.
WindowLayer *windowLayer();
WindowLayer *setWindowLayer(WindowLayer *layer);
