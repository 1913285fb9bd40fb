#include "app/BackgroundWidget.h"

#include "app/window.h"
#include "ui/boxes/LayeredWidget.h"
#include "ui/style/style_auto.h"

#include <QKeyEvent>
#include <QPaintEvent>

BackgroundWidget::BackgroundWidget(QWidget *parent, LayeredWidget *box, bool withShadow)
    : TWidget(parent),
      _window(qobject_cast<TWindow *>(parent ? parent->window() : nullptr)),
      _box(box),
      _shadow(st::boxShadow),
      _withShadow(withShadow) {
    box->setParent(this);
    if (box->isHidden()) box->show();
    if (parent) setGeometry(parent->rect());
    _bgLevel.start(1.);
    anim::start(this);
    show();
    attachBox(box);
    box->setFocus();
}

BackgroundWidget::~BackgroundWidget() {
    // The boxes go with the host as its children; none may call back into a host that is
    // already half destroyed.
    if (_box) disconnect(_box, nullptr, this, nullptr);
    for (LayeredWidget *box : _stack) disconnect(box, nullptr, this, nullptr);
    if (_window) _window->noBox(this);
}

void BackgroundWidget::attachBox(LayeredWidget *box) {
    connect(box, &LayeredWidget::closed, this, &BackgroundWidget::onInnerClose);
    connect(box, &LayeredWidget::resized, this, [this] { update(); });
    connect(box, &QObject::destroyed, this, &BackgroundWidget::boxDestroyed);
}

void BackgroundWidget::detachBox(LayeredWidget *box) { disconnect(box, nullptr, this, nullptr); }

void BackgroundWidget::showFast() {
    animStep(double(st::layerSlideDuration) + 1.);
    update();
}

bool BackgroundWidget::animStep(double ms) {
    const double duration = _hiding ? st::layerHideDuration : st::layerSlideDuration;
    const double dt = anim::progress(ms, duration);
    if (_box) _box->animStep(dt);
    bool more = true;
    if (dt >= 1.) {
        _bgLevel.finish();
        if (_hiding && _window) _window->layerFinishedHide(this);
        anim::stop(this);
        more = false;
    } else {
        _bgLevel.update(dt, anim::easeOutCirc);
    }
    update();
    return more;
}

void BackgroundWidget::paintEvent(QPaintEvent *event) {
    if (!_box) return;
    Painter p(this);
    if (event->rect() != rect()) p.setClipRect(event->rect());
    p.setOpacity(st::layerAlpha * _bgLevel.current());
    p.fillRect(rect(), st::layerBg->brush);
    if (_withShadow) {
        p.setOpacity(_bgLevel.current());
        _shadow.paint(p, _box->geometry(), int(st::boxShadowShift));
    }
}

void BackgroundWidget::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && !_hold) onClose();
    event->accept();
}

void BackgroundWidget::mousePressEvent(QMouseEvent *event) {
    // Boxes take the presses made on them, so this one was beside the box.
    if (!_hold) onClose();
    event->accept();
}

void BackgroundWidget::resizeEvent(QResizeEvent *) {
    if (_box) _box->parentResized();
}

void BackgroundWidget::onClose() {
    if (_hiding) return;
    _hiding = true;
    // The window chooses the focus again; a hiding host is no longer a candidate.
    if (_window) _window->setInnerFocus();
    _bgLevel.start(0.);
    anim::start(this);
    if (_box) _box->startHide();
}

bool BackgroundWidget::onInnerClose() {
    if (_stack.isEmpty()) {
        onClose();
        return true;
    }
    if (LayeredWidget *closing = std::exchange(_box, nullptr)) {
        detachBox(closing);
        closing->hide();
        closing->deleteLater();
    }
    showFromStack(_stack.takeLast());
    return false;
}

void BackgroundWidget::showFromStack(LayeredWidget *box) {
    _box = box;
    _box->show();
    _box->parentResized();
    _box->animStep(1.);
    // The keyboard goes to the box on top, so that its Escape closes it and not the layer.
    focusShownBox(_box);
    update();
}

void BackgroundWidget::focusShownBox(LayeredWidget *box) {
    // Its showing gave the keyboard where the box wants it (a box with a field to the field,
    // where the person types at once); only a box that took none gets it itself.
    QWidget *focused = box->window()->focusWidget();
    if (focused == box || (focused && box->isAncestorOf(focused))) return;
    box->setInnerFocus();
}

void BackgroundWidget::replaceInner(LayeredWidget *box) {
    if (_box) {
        _box->hide();
        _stack.push_back(_box);
    }
    _box = box;
    box->setParent(this);
    attachBox(box);
    box->show();
    box->parentResized();
    box->animStep(1.);
    focusShownBox(box);
    update();
}

void BackgroundWidget::showLast(LayeredWidget *box) {
    box->setParent(this);
    attachBox(box);
    box->parentResized();
    box->animStep(1.);
    box->hide();
    _stack.push_front(box);
}

void BackgroundWidget::takeAwayInner(LayeredWidget *box) {
    const bool current = (box == _box);
    if (!current && !_stack.contains(box)) return;
    box->hide();
    detachBox(box);
    box->setParent(nullptr);
    if (!current) {
        // A waiting box only leaves the stack: the box the user is looking at stays.
        _stack.removeAll(box);
        return;
    }
    _box = nullptr;
    update();
    onInnerClose();
}

void BackgroundWidget::boxDestroyed(QObject *box) {
    // Only addresses are compared: the box is already half destroyed.
    if (_box && static_cast<QObject *>(_box) == box) {
        _box = nullptr;
        update();
        if (_window) _window->layerFinishedHide(this);
        return;
    }
    for (int i = 0; i < _stack.size(); ++i) {
        if (static_cast<QObject *>(_stack[i]) == box) {
            _stack.removeAt(i);
            return;
        }
    }
}

bool BackgroundWidget::canSetFocus() const { return _box && !_hiding; }

void BackgroundWidget::setInnerFocus() {
    if (_box) _box->setInnerFocus();
}

bool BackgroundWidget::contentOverlapped(const QRect &globalRect) const {
    if (isHidden() || !_box) return false;
    return _box->overlaps(globalRect);
}
