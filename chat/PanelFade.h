#pragma once

// The fade that the floating panels over a chat share: the panel is grabbed into a picture
// (its children shown for the grab), the children are hidden, and the picture is painted at
// an opacity that moves linearly over the fade duration of st::dropdownDef; a fade started
// during another goes on from the current opacity. The panel is the Animated that the
// animation manager steps; it asks the fade in its animStep and paintEvent.
//
// User-interface thread only.

#include "ui/animation/animation.h"
#include "ui/widgets/twidget.h"

#include <functional>

class PanelFade {
public:
    // children(true) shows what the picture stands in for, children(false) hides it.
    PanelFade(TWidget *panel, Animated *animated, std::function<void(bool)> children);

    // Shown, at full opacity and not fading out.
    bool shownFully() const;
    bool hiding() const { return _hiding; }
    void clearHiding() { _hiding = false; }
    double opacity() const { return _opacity.current(); }

    // Grabs the picture when there is none, hides the children and fades in or out. The
    // panel shows itself after it, when fading in.
    void start(bool hiding);
    // One step of the panel's animStep: false at the end, where the opacity reaches its
    // target, the picture is dropped and the panel paints opaque again.
    bool step(double ms);
    // The progress of a step, 1 or more at the end.
    static double progress(double ms);
    // Drops the fade at once: no animation, opacity 0, no picture.
    void stop();
    // Paints the picture while a fade runs; false when none runs.
    bool paint(Painter &p) const;

private:
    TWidget *_panel;
    Animated *_animated;
    std::function<void(bool)> _children;
    QPixmap _cache;
    anim::fvalue _opacity;
    bool _hiding = false;
};
