#pragma once

// The boxes that the shell shows on the main window's modal layer by themselves
// (TWindow::showLayer is the layer itself). A provider may be registered (tests record
// them); without one the shell's own boxes (ShellBoxes) show them.
//
// User-interface thread only.

#include <QString>

class WindowLayer {
public:
    virtual ~WindowLayer();

    // A message box with a title and a text (the test-mode notice).
    virtual void showTipsBox(const QString &title, const QString &text) = 0;
};

// The registered provider, else the shell's own boxes. Not owned; the setter returns the
// provider it replaces (null for the shell's).
WindowLayer *windowLayer();
WindowLayer *setWindowLayer(WindowLayer *layer);
