#include "ui/inputs/inputtouch.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWidget>

namespace Ui {

InputTouch::InputTouch(QWidget *widget, std::function<void(QContextMenuEvent *)> menu)
    : QObject(widget), _widget(widget), _menu(std::move(menu)) {
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &InputTouch::onTouchTimer);
}

bool InputTouch::takeScreenTouch(QEvent *e) {
    if (!isScreenTouch(e)) return false;
    auto *touch = static_cast<QTouchEvent *>(e);
    touchEvent(touch);
    forwardAsMouse(touch);
    touch->accept();
    return true;
}

bool InputTouch::isScreenTouch(const QEvent *e) {
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        const QTouchDevice *device = static_cast<const QTouchEvent *>(e)->device();
        return device && device->type() == QTouchDevice::TouchScreen;
    }
    default: return false;
    }
}

void InputTouch::touchEvent(QTouchEvent *e) {
    switch (e->type()) {
    case QEvent::TouchBegin:
        if (_pressed || e->touchPoints().isEmpty()) return;
        _timer.start(QApplication::startDragTime());
        _pressed = true;
        _longPress = _moved = false;
        _start = e->touchPoints().front().screenPos().toPoint();
        break;

    case QEvent::TouchUpdate:
        if (!_pressed || e->touchPoints().isEmpty()) return;
        if (!_moved &&
            (e->touchPoints().front().screenPos().toPoint() - _start).manhattanLength() >=
                QApplication::startDragDistance()) {
            _moved = true;
        }
        break;

    case QEvent::TouchEnd:
        if (!_pressed) return;
        if (!_moved && _widget->window() && _longPress) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, _widget->mapFromGlobal(_start),
                                   _start);
            _menu(&menu);
        }
        _timer.stop();
        _pressed = _longPress = _moved = false;
        break;

    case QEvent::TouchCancel:
        _pressed = false;
        _timer.stop();
        break;

    default: break;
    }
}

void InputTouch::forwardAsMouse(QTouchEvent *e) {
    QEvent::Type type = QEvent::None;
    if (e->type() == QEvent::TouchCancel) {
        if (!_mouseDown) return;
        type = QEvent::MouseButtonRelease;
    } else {
        if (e->touchPoints().isEmpty()) return;
        _last = e->touchPoints().front().screenPos().toPoint();
        switch (e->type()) {
        case QEvent::TouchBegin: type = QEvent::MouseButtonPress; break;
        case QEvent::TouchUpdate: type = _mouseDown ? QEvent::MouseMove : QEvent::None; break;
        case QEvent::TouchEnd: type = _mouseDown ? QEvent::MouseButtonRelease : QEvent::None; break;
        default: break;
        }
    }
    if (type == QEvent::None) return;

    if (type == QEvent::MouseButtonPress) {
        // A click focuses the nearest widget that takes the focus on a click.
        for (QWidget *w = _widget; w; w = w->parentWidget()) {
            if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
                w->setFocus(Qt::MouseFocusReason);
                break;
            }
            if (w->isWindow()) break;
        }
    }
    _mouseDown = (type != QEvent::MouseButtonRelease);
    const QPoint local = _widget->mapFromGlobal(_last);
    const Qt::MouseButton button = (type == QEvent::MouseMove) ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent mouse(type, local, local, _last, button,
                      _mouseDown ? Qt::MouseButtons(Qt::LeftButton)
                                 : Qt::MouseButtons(Qt::NoButton),
                      e->modifiers(), Qt::MouseEventSynthesizedByApplication);
    QApplication::sendEvent(_widget, &mouse);
}

void InputTouch::onTouchTimer() { _longPress = true; }

} // namespace Ui
