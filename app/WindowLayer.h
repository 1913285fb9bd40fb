#pragma once

// The modal layer over the main window (the layer host and the boxes it shows, built beside
// and above the shell): what the window's screen changes and the application object ask of
// it. Registered by the layer's owner at start; without one the window has no layer, and a
// box asked for is only logged.
//
// User-interface thread only.

#include <QString>

class WindowLayer {
public:
    virtual ~WindowLayer();

    // Whether a layer is up.
    virtual bool layerShown() const = 0;
    // Closes the layer: at once when `fast`, else with its fade. Nothing without one.
    virtual void hideLayer(bool fast) = 0;
    // Puts the layer back above the content screens and the title bar.
    virtual void raiseLayer() = 0;
    // A message box with a title and a text (the test-mode notice).
    virtual void showTipsBox(const QString &title, const QString &text) = 0;
};

// The registered layer, or null. Not owned; the setter returns the one it replaces.
WindowLayer *windowLayer();
WindowLayer *setWindowLayer(WindowLayer *layer);
