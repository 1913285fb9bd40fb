#include "ui/boxes/BlueTitle.h"

#include "core/settings.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/mediaservices.h"

#include <QPaintEvent>

static void initBoxResourcesOnce() { Q_INIT_RESOURCE(boxes); }

void initBoxResources() {
    static const bool done = (initBoxResourcesOnce(), true);
    Q_UNUSED(done);
}

BlueTitleClose::BlueTitleClose(QWidget *parent)
    : Button(parent),
      a_iconBg(st::boxBlueCloseBg->color),
      _a_over(animFunc(this, &BlueTitleClose::animStep_over)) {
    initBoxResources();
    _closeIcon = QPixmap(cRetina() ? QStringLiteral(":/gui/art/close_16@2x.png")
                                   : QStringLiteral(":/gui/art/close_16.png"));
    if (cRetina()) _closeIcon.setDevicePixelRatio(cRetinaFactor());
    resize(st::boxTitleHeight, st::boxTitleHeight);
    setCursor(Qt::PointingHandCursor);
    connect(this, &Button::stateChanged, this, &BlueTitleClose::onStateChange);
}

void BlueTitleClose::onStateChange(int oldState, ButtonStateChangeSource) {
    if ((oldState & FlagOver) == (getState() & FlagOver)) return;
    a_iconBg.start((getState() & FlagOver) ? st::white->color : st::boxBlueCloseBg->color);
    _a_over.start();
}

bool BlueTitleClose::animStep_over(double ms) {
    const double dt = anim::progress(ms, st::boxBlueCloseDuration);
    bool more = true;
    if (dt >= 1.) {
        a_iconBg.finish();
        more = false;
    } else {
        a_iconBg.update(dt, anim::linear);
    }
    update(iconRect());
    return more;
}

QRect BlueTitleClose::iconRect() const {
    const int w = st::boxBlueCloseIcon.pxWidth(), h = st::boxBlueCloseIcon.pxHeight();
    return QRect((st::boxTitleHeight - w) / 2, (st::boxTitleHeight - h) / 2, w, h);
}

void BlueTitleClose::paintEvent(QPaintEvent *e) {
    QPainter p(this);
    const QRect icon = iconRect(), area = e->rect();
    if (!icon.contains(area)) p.fillRect(area, st::boxBlueTitleBg->brush);
    const QRect inside = area.intersected(icon);
    if (!inside.isEmpty()) p.fillRect(inside, a_iconBg.current());
    p.drawPixmap(icon.topLeft(), _closeIcon);
}

void BlueTitleShadow::paintEvent(QPaintEvent *e) {
    QPainter p(this);
    const QRect area = e->rect();
    p.drawPixmap(QRect(area.left(), 0, area.width(), height()), Ui::spriteSheet(),
                 st::boxBlueShadow);
}
