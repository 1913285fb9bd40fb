/*
 * Hosts the scrolling settings page and switches between two states: live children over a plain
 * background, or sliding pictures with the children hidden. animShow grabs the page and starts the
 * slide, animStep_show moves it and brings the children back at its end, and paintEvent picks the
 * state by asking whether the animation runs.
 */
#include "settings/SettingsWidget.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "session/login/sessionstate.h"
#include "session/registry/Peers.h"
#include "settings/SettingsInner.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QPaintEvent>

SettingsWidget::SettingsWidget(QWidget *parent)
    : SettingsScreen(parent),
      _showAnimation(animFunc(this, &SettingsWidget::animStep_show)),
      _scroll(new ScrollArea(this, st::setScroll, true)),
      _inner(new SettingsInner(this, Xmpp::peerData()->user(Xmpp::selfName()))),
      _closeButton(new IconedButton(this, st::setClose, QString())) {
    _scroll->setWidget(_inner);
    if (TWindow *window = App::wnd()) {
        connect(window, &TWindow::resized, this, &SettingsWidget::onParentResize);
        connect(_closeButton, &IconedButton::clicked, window, &TWindow::showSettings);
    }
    // The page takes what lies below the title: an area 600 high under a title of 40 would give
    // 560. The qMax keeps the height from going negative when the area is lower than the title.
    const int top = int(st::titleHeight);
    const QWidget *area = parent ? parent : App::wnd();
    if (area) setGeometry(0, top, area->width(), qMax(area->height() - top, 0));
    showAll();
}

// The scroll area gives its content back when it goes: the page is deleted here, while the
// scroll area still holds it.
SettingsWidget::~SettingsWidget() { delete _inner; }

void SettingsWidget::onParentResize(const QSize &newSize) { resize(newSize); }

void SettingsWidget::showAll() {
    _scroll->show();
    _inner->show();
    _inner->showAll();
    _closeButton->setVisible(cWideMode());
}

void SettingsWidget::hideAll() {
    _scroll->hide();
    _closeButton->hide();
}

void SettingsWidget::animShow(const QPixmap &bgAnimCache, bool back) {
    // Stopped before the grab, since paintEvent would otherwise draw the running slide into the
    // picture; showAll then makes the children visible for it.
    _showAnimation.stop();
    showAll();
    const QPixmap self = myGrab(this, QRect());
    if (back) {
        _slide.setup(self, bgAnimCache, width(), true);
    } else {
        _slide.setup(bgAnimCache, self, width(), false);
    }
    // Hidden only after the grab; left visible, the children would cover the sliding pictures.
    hideAll();
    _showAnimation.start();
    show();
}

bool SettingsWidget::animStep_show(double ms) {
    // The share of the slide done: 50 ms of a 200 ms slide would give 0.25.
    const double dt = ms / st::slideDuration;
    if (dt >= 1) {
        // Stopped before the repaint, so that paintEvent fills the background instead of painting
        // the slide.
        _showAnimation.stop();
        _slide.finish();
        showAll();
        _inner->setFocus();
        update();
        return false;
    }
    _slide.update(dt);
    update();
    return true;
}

void SettingsWidget::animStop_show() { _showAnimation.stop(); }

void SettingsWidget::setInnerFocus() { _inner->setFocus(); }

void SettingsWidget::updateWideMode() { _closeButton->setVisible(cWideMode()); }

void SettingsWidget::updateOnlineDisplay() { _inner->updateOnlineDisplay(); }

void SettingsWidget::needBackgroundUpdate(bool tile) { _inner->needBackgroundUpdate(tile); }

void SettingsWidget::paintEvent(QPaintEvent *e) {
    QPainter p(this);
    if (e->rect() != rect()) p.setClipRect(e->rect());
    if (_showAnimation.animating()) {
        _slide.paint(p, width(), height());
        return;
    }
    p.fillRect(rect(), st::setBG->brush);
}

void SettingsWidget::resizeEvent(QResizeEvent *e) {
    Q_UNUSED(e);
    _scroll->resize(size());
    _inner->updateSize(width());
    _closeButton->move(st::setClosePos);
}
