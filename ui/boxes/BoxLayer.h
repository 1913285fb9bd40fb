#pragma once

// What the boxes need of the main window's modal layer, which the shell provides at start:
// the window's height (a box is never taller than it minus two margins) and the layer
// operations that a box or its opener starts. The layer owns every box it is given and
// deletes it once it has closed; an opener never deletes a box.
//
// User-interface thread only.

class LayeredWidget;

namespace Ui {

class BoxLayer {
public:
    virtual ~BoxLayer();

    // The height of the window the layer covers, in logical pixels.
    virtual int windowHeight() const = 0;
    // A new layer with `box` in place of any other; it fades in unless `forceFast` or a layer
    // was up. `hold`: Escape reaching the layer and presses beside the box leave it open.
    virtual void showLayer(LayeredWidget *box, bool forceFast, bool hold, bool noShadow) = 0;
    // `box` on top of the current layer (the current box waits below it), else showLayer.
    virtual void replaceLayer(LayeredWidget *box, bool forceFast, bool hold, bool noShadow) = 0;
    // Closes the whole layer, boxes waiting below included: with its fade, or at once.
    virtual void hideLayer(bool fast) = 0;
};

// The registered layer, or null. Not owned; the setter returns the one it replaces.
BoxLayer *boxLayer();
BoxLayer *setBoxLayer(BoxLayer *layer);

// The operations on the registered layer. Without one a box cannot be shown: it is deleted
// (and the loss logged), so that it never leaks; hiding then does nothing.
void showLayer(LayeredWidget *box, bool forceFast = false, bool hold = false,
               bool noShadow = false);
void replaceLayer(LayeredWidget *box, bool forceFast = false, bool hold = false,
                  bool noShadow = false);
void hideLayer(bool fast = false);

} // namespace Ui
