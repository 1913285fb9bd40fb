/*
 * Turns the source bar's range, page step and value into a handle position, and mouse positions
 * back into values. The mouse code writes to the source bar, whose valueChanged signal comes back
 * to onValueChanged, which stores the value and moves the handle. Fading is just the _invisible
 * flag, which makes paintEvent draw nothing while the widget stays shown to Qt. One timer drives
 * it, restarted by scrolling and pointer activity.
 */
#include "history/historyUI/HistoryTreeScrollerBar.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

HistoryTreeScrollerBar::HistoryTreeScrollerBar(QScrollBar *source, QWidget *parent)
    : QWidget(parent), _source(source) {
    if (_source) {
        connect(_source, &QScrollBar::valueChanged, this, &HistoryTreeScrollerBar::onValueChanged);
        connect(_source, &QScrollBar::rangeChanged, this, &HistoryTreeScrollerBar::onRangeChanged);
    }
    // A press gives the bar focus, so that focusOutEvent can end a drag when focus goes elsewhere.
    setFocusPolicy(Qt::ClickFocus);
}

QColor HistoryTreeScrollerBar::grooveColor() const {
    return QColor(137, 160, 180, (_hovered || _dragging) ? 107 : 76);
}

QColor HistoryTreeScrollerBar::handleColor() const {
    return QColor(137, 160, 180, (_hovered || _dragging) ? 188 : 122);
}

void HistoryTreeScrollerBar::onRangeChanged(int min, int max) {
    _min = min;
    _max = max;
    const int page = _source ? _source->pageStep() : 0;
    const int span = _max + page - _min;
    if (_max - _min <= 0 || height() <= 0 || span <= 0) {
        _handleHeight = 0;
    } else {
        // The handle takes the page's share of the height: range 0 to 900, page 100 and height 200
        // give 100 * 200 / 1000 = 20. The 64-bit product keeps long histories from overflowing.
        _handleHeight = int(qint64(page) * height() / span);
    }
    // The top depends on the new height and range, so it is worked out again from the stored
    // value.
    onValueChanged(_value);
}

void HistoryTreeScrollerBar::onValueChanged(int value) {
    _value = value;
    if (_max - _min <= 0) {
        _handleTop = 0;
    } else {
        // The top moves over the height the handle leaves free: in the same example, value 450
        // gives 450 * 180 / 900 = 90.
        _handleTop = int(qint64(_value - _min) * (height() - _handleHeight) / (_max - _min));
    }
    if (isHidden()) show();
    hideAfter(HideDelay);
}

void HistoryTreeScrollerBar::stopTimer() {
    if (_hideTimer) {
        killTimer(_hideTimer);
        _hideTimer = 0;
    }
}

void HistoryTreeScrollerBar::hideAfter(int ms) {
    stopTimer();
    if (_invisible) {
        _invisible = false;
        update();
    }
    _hideTimer = startTimer(ms);
}

// Shows the bar without a countdown; the next value change starts one again.
void HistoryTreeScrollerBar::stopHide() {
    stopTimer();
    if (_invisible) {
        _invisible = false;
        update();
    }
}

void HistoryTreeScrollerBar::timerEvent(QTimerEvent *e) {
    if (e->timerId() != _hideTimer) return;
    // Qt timers repeat, so stopping it here makes the countdown fire once.
    stopTimer();
    if (!_invisible) {
        _invisible = true;
        update();
    }
}

void HistoryTreeScrollerBar::paintEvent(QPaintEvent *e) {
    Q_UNUSED(e);
    if (_invisible || _handleHeight == 0) return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 0));
    p.fillRect(rect(), grooveColor());
    QRect handle = rect();
    handle.setTop(_handleTop);
    handle.setBottom(_handleTop + _handleHeight);
    p.fillRect(handle, handleColor());
}

void HistoryTreeScrollerBar::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    onRangeChanged(_min, _max);
}

void HistoryTreeScrollerBar::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    hideAfter(HideDelay);
}

void HistoryTreeScrollerBar::enterEvent(QEvent *e) {
    Q_UNUSED(e);
    setMouseTracking(true);
    _hovered = true;
    update();
}

void HistoryTreeScrollerBar::leaveEvent(QEvent *e) {
    Q_UNUSED(e);
    setMouseTracking(false);
    _hovered = false;
    update();
}

void HistoryTreeScrollerBar::mousePressEvent(QMouseEvent *e) {
    const QPoint pos = e->pos();
    if (!rect().contains(pos)) return;
    _dragging = true;
    QRect handle = rect();
    handle.setTop(_handleTop);
    handle.setBottom(_handleTop + _handleHeight);
    if (handle.contains(pos)) {
        _dragStartY = pos.y();
        _dragStartValue = _value;
    } else if (_max > _min && height() > 0) {
        int offset = int(qint64(pos.y()) * (_max - _min) / height());
        if (pos.y() > _handleTop) offset += 1;
        if (_source) _source->setValue(_min + offset);
        _dragStartY = int(qint64(offset) * height() / (_max - _min));
        // setValue has already come back through onValueChanged, so _value is the bounded value
        // the source bar accepted.
        _dragStartValue = _value;
    }
    // Must follow setValue, which restarts the countdown through onValueChanged.
    stopHide();
}

void HistoryTreeScrollerBar::moveWhileDragging(int y) {
    if (_dragging && height() > 0) {
        const int travel = height() - _handleHeight;
        if (travel > 0 && _source) {
            // Measured from the press, not from the last move, so rounding does not add up. With
            // range 900 and travel 180, 10 pixels move the value by 50.
            _source->setValue(int(qint64(y - _dragStartY) * (_max - _min) / travel) +
                              _dragStartValue);
        }
    } else if (!_dragging) {
        hideAfter(HideDelay);
    }
}

void HistoryTreeScrollerBar::mouseMoveEvent(QMouseEvent *e) { moveWhileDragging(e->pos().y()); }

void HistoryTreeScrollerBar::mouseReleaseEvent(QMouseEvent *e) {
    _dragging = false;
    _dragStartY = 0;
    _dragStartValue = 0;
    // With _dragging already cleared, this call just restarts the countdown.
    moveWhileDragging(e->pos().y());
}

void HistoryTreeScrollerBar::focusOutEvent(QFocusEvent *e) {
    Q_UNUSED(e);
    _hovered = false;
    _dragging = false;
    _dragStartY = 0;
    _dragStartValue = 0;
    hideAfter(HideDelay);
}

// Accepting keeps the event from reaching the tree view beneath, which would open a node's menu.
void HistoryTreeScrollerBar::contextMenuEvent(QContextMenuEvent *e) { e->accept(); }
