#include "history/TouchScroller.h"

#include <QApplication>
#include <QTouchEvent>

#include <cmath>

TouchTarget::~TouchTarget() = default;

TouchScroller::TouchScroller(TouchTarget *target, QObject *parent)
    : QObject(parent), _target(target) {
    _longPressTimer.setSingleShot(true);
    connect(&_longPressTimer, &QTimer::timeout, this, &TouchScroller::onTouchSelectTimer);
    connect(&_kineticTimer, &QTimer::timeout, this, &TouchScroller::onTouchScrollTimer);
}

void TouchScroller::cancel() {
    if (!_touchActive) return;
    _touchActive = false;
    _longPressTimer.stop();
    _touchSelecting = false;
    _touchScrolling = false;
    _mode = TouchFollow;
    _target->dragActionCancel();
}

bool TouchScroller::touchEvent(QTouchEvent *e) {
    if (e->device() && e->device()->type() != QTouchDevice::TouchScreen) return false;
    if (e->type() == QEvent::TouchCancel) {
        cancel();
        e->accept();
        return true;
    }
    const bool hasPoints = !e->touchPoints().isEmpty();
    if (hasPoints) {
        _touchLastPoint = _touchPoint;
        _touchPoint = e->touchPoints().cbegin()->screenPos().toPoint();
    }
    switch (e->type()) {
    case QEvent::TouchBegin:
        // A finger on the open menu belongs to it.
        if (_target->contextMenuOpen()) break;
        if (_touchActive || !hasPoints) return false;
        _touchActive = true;
        if (_mode == TouchCoast) {
            _mode = TouchBoost;
            _boostPending = true;
            _boostStartTime = getms();
            touchUpdateSpeed();
        } else {
            _touchScrolling = false;
            _longPressTimer.start(QApplication::startDragTime());
        }
        _touchSelecting = false;
        _touchStartPoint = _touchLastPoint = _touchPoint;
        break;
    case QEvent::TouchUpdate:
        if (!_touchActive) break;
        if (_touchSelecting) {
            _target->dragActionUpdate(_touchPoint);
        } else if (!_touchScrolling && (_touchPoint - _touchStartPoint).manhattanLength() >=
                                           QApplication::startDragDistance()) {
            _longPressTimer.stop();
            _touchScrolling = true;
            touchUpdateSpeed();
        }
        if (_touchScrolling) {
            if (_mode == TouchFollow) {
                touchScrollUpdated(_touchPoint);
            } else if (_mode == TouchBoost) {
                touchUpdateSpeed();
                _boostStartTime = getms();
                if (_velocity.isNull()) _mode = TouchFollow;
            }
        }
        break;
    case QEvent::TouchEnd:
        if (!_touchActive) break;
        _touchActive = false;
        if (_touchSelecting) {
            _target->dragActionFinish(_touchPoint, Qt::RightButton);
            _target->showTouchContextMenu(_touchPoint);
            _touchScrolling = false;
        } else if (_touchScrolling) {
            if (_mode == TouchFollow) {
                _mode = TouchCoast;
                _velocitySampled = false;
                _kineticTimer.start(kCoastTickMs);
                _coastTickTime = getms();
            } else if (_mode == TouchBoost) {
                _mode = TouchCoast;
                _boostPending = false;
                _velocitySampled = false;
            }
        } else {
            // A tap is a left click.
            _target->dragActionStart(_touchPoint, Qt::LeftButton);
            _target->dragActionFinish(_touchPoint, Qt::LeftButton);
        }
        _longPressTimer.stop();
        _touchSelecting = false;
        break;
    default: return false;
    }
    e->accept();
    return true;
}

void TouchScroller::touchUpdateSpeed() {
    const uint64 now = getms();
    if (!_velocitySampled) {
        _velocitySampled = true;
    } else if (const int elapsed = int(now - _velocitySampleTime)) {
        // The factor is an integer quotient: a gap of more than a second gives no speed.
        const int factor = 1000 / elapsed;
        const auto component = [factor](int d) {
            const int v = d * factor;
            return std::abs(v) < kMinSpeed ? 0 : v;
        };
        const QPoint d = _touchPoint - _touchLastPoint;
        const QPoint fresh(component(d.x()), component(d.y()));
        const auto agree = [](int a, int b) { return (a <= 0 && b <= 0) || (a >= 0 && b >= 0); };
        if (_mode == TouchCoast) {
            // Only a sample going the way the list coasts, on both axes, speeds it up.
            if (agree(_velocity.x(), fresh.x()) && agree(_velocity.y(), fresh.y())) {
                const auto add = [](int old, int now) {
                    return qBound(-kMaxCoastSpeed, old + now / 4, kMaxCoastSpeed);
                };
                _velocity = QPoint(add(_velocity.x(), fresh.x()), add(_velocity.y(), fresh.y()));
            } else {
                _velocity = QPoint();
            }
        } else if (_velocity.isNull()) {
            _velocity = fresh;
        } else {
            const auto mix = [](int old, int now) {
                return qBound(-kMaxSpeed, old / 4 + now * 3 / 4, kMaxSpeed);
            };
            _velocity = QPoint(mix(_velocity.x(), fresh.x()), mix(_velocity.y(), fresh.y()));
        }
    }
    _velocitySampleTime = now;
    _touchLastPoint = _touchPoint;
}

void TouchScroller::touchScrollUpdated(const QPoint &screenPos) {
    _touchPoint = screenPos;
    touchHasScrolled(_touchPoint - _touchLastPoint);
    touchUpdateSpeed();
}

void TouchScroller::touchResetSpeed() {
    _velocity = QPoint();
    _velocitySampled = false;
}

bool TouchScroller::touchHasScrolled(const QPoint &delta) {
    const int top = _target->scrollTop();
    const qint64 wanted = qint64(top) - delta.y();
    const int next = int(qBound<qint64>(0, wanted, qMax(0, _target->scrollTopMax())));
    if (next == top) return false;
    _target->scrollToY(next);
    return true;
}

void TouchScroller::touchDeaccelerate(int elapsed) {
    const auto slow = [elapsed](int v) {
        return v > 0 ? qMax(0, v - elapsed) : qMin(0, v + elapsed);
    };
    _velocity = QPoint(slow(_velocity.x()), slow(_velocity.y()));
}

void TouchScroller::onTouchScrollTimer() {
    const uint64 now = getms();
    if (_mode == TouchBoost && _boostPending && now - _boostStartTime > uint64(kBoostRestMs)) {
        // The resting finger stopped the list.
        _mode = TouchFollow;
        touchResetSpeed();
    }
    if (_mode != TouchCoast && _mode != TouchBoost) return;
    const int elapsed = int(now - _coastTickTime);
    const QPoint delta(int(std::lround(double(_velocity.x()) * elapsed / 1000.)),
                       int(std::lround(double(_velocity.y()) * elapsed / 1000.)));
    const bool moved = touchHasScrolled(delta);
    if (_velocity.isNull() || !moved) {
        _mode = TouchFollow;
        _touchScrolling = false;
        _kineticTimer.stop();
    } else {
        _coastTickTime = now;
    }
    touchDeaccelerate(elapsed);
}

void TouchScroller::onTouchSelectTimer() {
    _touchSelecting = true;
    _target->dragActionStart(_touchPoint, Qt::LeftButton);
}
