#pragma once

// The main window's modal layer as the box framework reaches it (Ui::BoxLayer): each
// operation goes to the current main window (App::wnd()). Registered by the application
// while its window exists; tests and galleries register it around their own window.
//
// User-interface thread only.

#include "ui/boxes/BoxLayer.h"

class WindowBoxLayer : public Ui::BoxLayer {
public:
    // The height of the window's body, which the layer covers (the window less its menu bar);
    // -1 without a window.
    int windowHeight() const override;
    // Without a window the box is deleted: nobody would own it.
    void showLayer(LayeredWidget *box, bool forceFast, bool hold, bool noShadow) override;
    void replaceLayer(LayeredWidget *box, bool forceFast, bool hold, bool noShadow) override;
    void hideLayer(bool fast) override;
};
