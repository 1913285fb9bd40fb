#include "ui/boxes/AbstractBox.h"

#include "core/settings.h"
#include "ui/boxes/BlueTitle.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/button.h"
#include "ui/widgets/flatbutton.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

AbstractBox::AbstractBox(int width, bool noBackground)
    : a_opacity(0., 1.), _noBackground(noBackground) {
    resize(width, 0);
}

void AbstractBox::prepare() {
    showAll();
    _cache = myGrab(this);
    hideAll();
}

int AbstractBox::countHeight() const {
    int windowHeight = -1;
    if (const Ui::BoxLayer *layer = Ui::boxLayer()) {
        windowHeight = layer->windowHeight();
    } else if (parentWidget()) {
        windowHeight = window()->height();
    }
    if (windowHeight < 0) return _maxHeight;
    return std::min(_maxHeight, windowHeight - 2 * int(st::boxVerticalMargin));
}

void AbstractBox::parentResized() {
    const int height = countHeight();
    const QSize outer = parentWidget() ? parentWidget()->size() : QSize(width(), height);
    setGeometry((outer.width() - width()) / 2, (outer.height() - height) / 2, width(), height);
    update();
}

void AbstractBox::setMaxHeight(int maxHeight) { resizeMaxHeight(width(), maxHeight); }

void AbstractBox::resizeMaxHeight(int newWidth, int maxHeight) {
    if (width() == newWidth && _maxHeight == maxHeight) return;
    const QRect old = geometry();
    _maxHeight = maxHeight;
    resize(newWidth, countHeight());
    if (QWidget *parent = parentWidget()) {
        // The layer's shadow around the old size goes with it.
        const int dx = st::boxShadow.pxWidth(), dy = st::boxShadow.pxHeight();
        parent->update(old.united(geometry()).marginsAdded(QMargins(dx, dy, dx, dy)));
    }
}

void AbstractBox::animStep(double progress) {
    if (progress >= 1.) {
        a_opacity.finish();
        _cache = QPixmap();
        if (!_hiding) {
            setAttribute(Qt::WA_OpaquePaintEvent);
            showAll();
            showDone();
        }
    } else {
        a_opacity.update(progress, anim::linear);
    }
    update();
}

void AbstractBox::startHide() {
    _hiding = true;
    if (_cache.isNull()) {
        _cache = myGrab(this);
        hideAll();
    }
    a_opacity.start(0.);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool AbstractBox::paint(QPainter &p) {
    if (_cache.isNull()) {
        // A box that has faded out paints nothing at all until the layer deletes it: filling
        // it would flash the whole box back for a frame.
        if (_hiding && a_opacity.current() < 0.01) return true;
        if (!_noBackground) p.fillRect(rect(), st::boxBg->brush);
        return false;
    }
    p.setOpacity(a_opacity.current());
    p.drawPixmap(0, 0, _cache);
    return true;
}

void AbstractBox::paintTitle(Painter &p, const QString &title, const QString &additional) {
    p.setFont(st::boxTitleFont);
    if (!_blueTitle) {
        p.setPen(st::boxTitleFg);
        p.drawTextLeft(st::boxTitlePosition.x(), st::boxTitlePosition.y(), width(), title);
        return;
    }
    p.fillRect(0, 0, width(), st::boxTitleHeight,
               (cSecurityMode() ? st::boxBlueTitleSecBg : st::boxBlueTitleBg)->brush);
    p.setPen(st::white);
    const int titleWidth = st::boxTitleFont->width(title);
    p.drawTextLeft(st::boxBlueTitlePosition.x(), st::boxBlueTitlePosition.y(), width(), title,
                   titleWidth);
    if (additional.isEmpty()) return;
    p.setFont(st::boxTextFont);
    p.setPen(st::boxBlueTitleAdditionalFg);
    p.drawTextLeft(st::boxBlueTitlePosition.x() + titleWidth + st::boxBlueTitleAdditionalSkip,
                   st::boxBlueTitlePosition.y(), width(), additional);
}

void AbstractBox::setBlueTitle(bool blue) {
    _blueTitle = blue;
    if (!_closeButtonShow) return;
    initBoxResources();
    QPixmap icon(cRetina() ? QStringLiteral(":/gui/art/close_white_12@2x.png")
                           : QStringLiteral(":/gui/art/close_white_12.png"));
    icon.setDevicePixelRatio(cRetinaFactor());
    // A second call replaces the button instead of stacking another one on it.
    delete _closeButton;
    _closeButton = new ImageButton(this, icon);
    connect(_closeButton, &Button::clicked, this, &AbstractBox::onClose);
    _closeButton->show();
    placeTitleWidgets();
}

void AbstractBox::placeButtons(QWidget *main, QWidget *second) {
    if (auto *button = qobject_cast<Button *>(main)) _defaultButton = button;
    const int y = height() - st::boxButtonPadding.bottom() - main->height();
    moveWidgetToLeft(main, width() - st::boxButtonPadding.right() - main->width(), y, width());
    if (second) {
        const int right =
            st::boxButtonPadding.right() + main->width() + st::boxButtonPadding.left();
        moveWidgetToLeft(second, width() - right - second->width(), y, width());
    }
}

void AbstractBox::raiseShadow() {
    if (_blueShadow) _blueShadow->raise();
}

void AbstractBox::onClose() {
    closePressed();
    emit closed();
}

void AbstractBox::hideAll() {
    if (_blueClose) _blueClose->hide();
    if (_blueShadow) _blueShadow->hide();
}

void AbstractBox::showAll() {
    if (_blueClose) _blueClose->show();
    if (_blueShadow) _blueShadow->show();
}

void AbstractBox::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape) {
        onClose();
    } else if ((e->key() == Qt::Key_Enter || e->key() == Qt::Key_Return) && pressDefault()) {
        e->accept();
    } else {
        LayeredWidget::keyPressEvent(e);
    }
}

bool AbstractBox::pressDefault() {
    Button *button = _defaultButton;
    if (!button || _hiding || !button->isEnabled() || (button->getState() & Button::FlagDisabled))
        return false;
    // While the box fades in its children are hidden for the picture; otherwise a hidden
    // button is one the box does not offer now.
    const bool fadingIn = !_cache.isNull();
    if (!fadingIn && !button->isVisibleTo(this)) return false;
    // A text field answers Enter itself (its own submit), and a line edit passes the key on
    // after that: pressing here too would do it twice.
    const QWidget *focused = QApplication::focusWidget();
    if (focused && focused != this && isAncestorOf(focused) &&
        focused->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    emit button->clicked();
    return true;
}

void AbstractBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    paint(p);
}

void AbstractBox::resizeEvent(QResizeEvent *) { placeTitleWidgets(); }

void AbstractBox::placeTitleWidgets() {
    if (_closeButton) {
        const int inset = (st::boxTitleHeight - st::boxBlueCloseIcon.pxHeight()) / 2;
        _closeButton->moveToRight(inset, inset, width());
    }
    if (_blueClose) _blueClose->moveToRight(0, 0, width());
    if (_blueShadow) {
        _blueShadow->moveToLeft(0, st::boxTitleHeight, width());
        _blueShadow->resize(width(), st::boxBlueShadow.pxHeight());
    }
}
