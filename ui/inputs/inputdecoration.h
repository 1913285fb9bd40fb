#pragma once

// What the box inputs draw around their text, with its animations: the bottom line (the idle
// line in the idle colour, and over it a line of the active width whose colour and opacity
// follow the focus and the error state), and the placeholder, whose colour follows the focus
// and which fades and slides to the right while there is text. Every change animates
// linearly over the style's duration; the widget repaints at every step.

#include "ui/animation/animation.h"
#include "ui/style/style_core.h"

#include <QString>

class Painter;
class QRect;
class QWidget;

namespace Ui {

class InputDecoration {
public:
    struct Look {
        double duration;
        style::Color border, borderActive, borderError;
        style::Color placeholder, placeholderActive;
        int placeholderShift;
    };

    // The widget repaints at each step; it owns this object.
    InputDecoration(QWidget *widget, const Look &look, bool placeholderVisible);

    // The focus came or went: the placeholder's colour and the line follow. Nothing when the
    // focus was so already.
    void setFocused(bool focused);
    bool focused() const { return _focused; }
    // Flags a wrong entry (the line goes to the error colour at full opacity) or clears it;
    // the line follows at once.
    void setError(bool error);
    bool error() const { return _error; }
    // The line moves to the colour of the state: error, else focus, else idle.
    void startBorderAnimation();

    // Shows or hides the placeholder; fast jumps to the end. False when it was so already.
    bool setPlaceholderVisible(bool visible, bool fast = false);
    // Jumps the placeholder's shift and opacity to their ends.
    void finishPlaceholder();
    bool placeholderVisible() const { return _placeholderVisible; }

    // The idle line of that width in the idle colour, then the active one, at the bottom.
    void paintBorder(Painter &p, int width, int height, int idleWidth, int activeWidth) const;
    // The placeholder text in the rectangle, shifted right by the current shift and mirrored
    // against the outer width in right-to-left layout, while visible or fading. The painter's
    // state is kept.
    void paintPlaceholder(Painter &p, QRect rect, int outerWidth, const style::Font &font,
                          const QString &text, Qt::Alignment align) const;

    int placeholderShift() const { return _placeholderShift.current(); }
    double placeholderOpacity() const { return _placeholderOpacity.current(); }
    QColor placeholderColor() const { return _placeholderColor.current(); }
    QColor borderColor() const { return _borderColor.current(); }
    double borderOpacity() const { return _borderOpacity.current(); }
    bool placeholderShifting() const { return _a_placeholderShift.animating(); }

    bool animStep_placeholderFg(double ms);
    bool animStep_placeholderShift(double ms);
    bool animStep_border(double ms);

private:
    QWidget *_widget;
    Look _look;
    bool _focused = false;
    bool _error = false;
    bool _placeholderVisible;
    anim::ivalue _placeholderShift;
    anim::fvalue _placeholderOpacity;
    anim::cvalue _placeholderColor;
    Animation _a_placeholderFg;
    Animation _a_placeholderShift;
    anim::fvalue _borderOpacity;
    anim::cvalue _borderColor;
    Animation _a_border;
};

} // namespace Ui
