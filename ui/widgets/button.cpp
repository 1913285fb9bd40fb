#include "ui/widgets/button.h"

#include <QMouseEvent>

Button::Button(QWidget *parent) : TWidget(parent) {}

void Button::setFlag(int flag, bool on, ButtonStateChangeSource source) {
    if (bool(_state & flag) == on) return;
    const int old = _state;
    _state = on ? (_state | flag) : (_state & ~flag);
    emit stateChanged(old, source);
}

void Button::setOver(bool over, ButtonStateChangeSource source) { setFlag(FlagOver, over, source); }

void Button::setDisabled(bool disabled) { setFlag(FlagDisabled, disabled, ButtonChangeByCode); }

void Button::clearState() {
    const int old = _state;
    _state = 0;
    emit stateChanged(old, ButtonChangeByCode);
}

void Button::enterEvent(QEvent *e) {
    setOver(true, ButtonChangeByHover);
    setMouseTracking(true);
    TWidget::enterEvent(e);
}

void Button::leaveEvent(QEvent *e) {
    // While held, moves keep arriving and keep the over flag up to date.
    if (_state & FlagDown) return;
    setOver(false, ButtonChangeByHover);
    setMouseTracking(false);
    TWidget::leaveEvent(e);
}

void Button::mouseMoveEvent(QMouseEvent *e) {
    setOver(rect().contains(e->pos()), ButtonChangeByHover);
}

void Button::mousePressEvent(QMouseEvent *e) {
    if (!_acceptBoth && !(e->buttons() & Qt::LeftButton)) {
        e->ignore();
        return;
    }
    // Appeared under a still cursor: the enter it never saw comes first, without an event.
    if (!(_state & FlagOver)) enterEvent(nullptr);
    if (_state & FlagDown) {
        e->ignore();
        return;
    }
    setFlag(FlagDown, true, ButtonChangeByPress);
    e->accept();
}

void Button::mouseReleaseEvent(QMouseEvent *e) {
    if (!(_state & FlagDown)) return;
    const int old = _state;
    setFlag(FlagDown, false, ButtonChangeByPress);
    if (old & FlagOver) {
        emit clicked();
    } else {
        leaveEvent(e);
    }
}
