/*
 * Keeps the focus, error and placeholder states of an input and turns their changes into animated
 * values. A setter gives the values new targets and starts an Animation; its step callback moves
 * them by the elapsed share of the duration, repaints the widget and returns false at the end. The
 * paint methods only read the current values, so they may run in the middle of an animation.
 */
#include "ui/inputs/inputdecoration.h"

#include "core/rtl.h"
#include "ui/widgets/twidget.h"

#include <QTextOption>
#include <QWidget>

namespace Ui {

// The values start at their resting state, so the first paint animates nothing: a hidden
// placeholder begins fully shifted with opacity 0.
InputDecoration::InputDecoration(QWidget *widget, const Look &look, bool placeholderVisible)
    : _widget(widget),
      _look(look),
      _placeholderVisible(placeholderVisible),
      _placeholderShift(placeholderVisible ? 0 : look.placeholderShift),
      _placeholderOpacity(placeholderVisible ? 1. : 0.),
      _placeholderColor(look.placeholder->color),
      _a_placeholderFg(animFunc(this, &InputDecoration::animStep_placeholderFg)),
      _a_placeholderShift(animFunc(this, &InputDecoration::animStep_placeholderShift)),
      _borderOpacity(0.),
      _borderColor(look.border->color),
      _a_border(animFunc(this, &InputDecoration::animStep_border)) {}

void InputDecoration::setFocused(bool focused) {
    if (_focused == focused) return;
    _focused = focused;
    _placeholderColor.start(focused ? _look.placeholderActive->color : _look.placeholder->color);
    _a_placeholderFg.start();
    startBorderAnimation();
}

void InputDecoration::setError(bool error) {
    _error = error;
    startBorderAnimation();
}

// An error wins over the focus. With neither, the opacity goes to 0 and only the idle line
// remains.
void InputDecoration::startBorderAnimation() {
    _borderColor.start(_error     ? _look.borderError->color
                       : _focused ? _look.borderActive->color
                                  : _look.border->color);
    _borderOpacity.start((_error || _focused) ? 1. : 0.);
    _a_border.start();
}

bool InputDecoration::setPlaceholderVisible(bool visible, bool fast) {
    if (visible == _placeholderVisible) return false;
    _placeholderVisible = visible;
    if (fast) {
        finishPlaceholder();
    } else {
        _placeholderShift.start(visible ? 0 : _look.placeholderShift);
        _placeholderOpacity.start(visible ? 1. : 0.);
        _a_placeholderShift.start();
    }
    return true;
}

void InputDecoration::finishPlaceholder() {
    // Stopped first, so that paintPlaceholder() sees no running shift and leaves out a hidden
    // placeholder at once.
    _a_placeholderShift.stop();
    _placeholderShift = anim::ivalue(_placeholderVisible ? 0 : _look.placeholderShift);
    _placeholderOpacity = anim::fvalue(_placeholderVisible ? 1. : 0.);
    _widget->update();
}

void InputDecoration::paintBorder(Painter &p, int width, int height, int idleWidth,
                                  int activeWidth) const {
    if (idleWidth) p.fillRect(0, height - idleWidth, width, idleWidth, _look.border->brush);
    if (activeWidth && _borderOpacity.current() > 0.) {
        p.setOpacity(_borderOpacity.current());
        p.fillRect(0, height - activeWidth, width, activeWidth, _borderColor.current());
        // The opacity is left at 1, whatever it was before the call.
        p.setOpacity(1.);
    }
}

void InputDecoration::paintPlaceholder(Painter &p, QRect rect, int outerWidth,
                                       const style::Font &font, const QString &text,
                                       Qt::Alignment align) const {
    // While fading out the placeholder already counts as hidden; the running shift keeps it drawn
    // until the end.
    const bool shifting = _a_placeholderShift.animating();
    if (!_placeholderVisible && !shifting) return;
    p.save();
    if (shifting) p.setOpacity(_placeholderOpacity.current());
    rect.moveLeft(rect.left() + _placeholderShift.current());
    // Mirrored after the shift is added, so the slide goes left here: outer width 200, left 10,
    // shift 4 and width 100 give 200 - 14 - 100 = 86.
    if (rtl()) rect.moveLeft(outerWidth - rect.left() - rect.width());
    p.setFont(font);
    p.setPen(_placeholderColor.current());
    p.drawText(rect, text, QTextOption(align));
    p.restore();
}

bool InputDecoration::animStep_placeholderFg(double ms) {
    const double dt = anim::progress(ms, _look.duration);
    const bool goOn = dt < 1.;
    if (goOn) {
        _placeholderColor.update(dt, anim::linear);
    } else {
        _placeholderColor.finish();
    }
    _widget->update();
    return goOn;
}

bool InputDecoration::animStep_placeholderShift(double ms) {
    const double dt = anim::progress(ms, _look.duration);
    const bool goOn = dt < 1.;
    if (goOn) {
        _placeholderShift.update(dt, anim::linear);
        _placeholderOpacity.update(dt, anim::linear);
    } else {
        _placeholderShift.finish();
        _placeholderOpacity.finish();
    }
    _widget->update();
    return goOn;
}

bool InputDecoration::animStep_border(double ms) {
    // The share reaches 1 when the duration is over; finish() then puts both values exactly on
    // their targets.
    const double dt = anim::progress(ms, _look.duration);
    const bool goOn = dt < 1.;
    if (goOn) {
        _borderColor.update(dt, anim::linear);
        _borderOpacity.update(dt, anim::linear);
    } else {
        _borderColor.finish();
        _borderOpacity.finish();
    }
    _widget->update();
    return goOn;
}

} // namespace Ui
