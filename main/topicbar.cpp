/*
 * Paints a back arrow with an elided title as one clickable area and keeps an export button at the
 * right edge. The title's width and the clickable rectangle are computed together in layoutTitle,
 * which runs again on a new title or a resize; painting and mouse handling only read them.
 * Entering or leaving the bar starts a fade whose steps repaint it until the duration is over.
 */
#include "main/topicbar.h"

#include "lang/lang.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"

#include <QMouseEvent>

TopicBar::TopicBar(QWidget *parent)
    : TWidget(parent),
      _export(new FlatButton(this, lang(lng_topbar_export_topic), st::topBarButton)),
      _shadow(new PlainShadow(this, st::shadowColor)),
      _hoverAnimation(animFunc(this, &TopicBar::topicBarAnimStep)) {
    resize(width(), int(st::topBarHeight));
    connect(_export, &FlatButton::clicked, this, &TopicBar::exportTopic);
}

TopicBar::~TopicBar() = default;

void TopicBar::setBackTitle(const QString &title) {
    _backTitle = title;
    layoutTitle();
    update();
}

void TopicBar::layoutTitle() {
    const QMargins &padding = st::topBarBackPadding;
    const int image = st::topBarBackImg.pxWidth(), imageHeight = st::topBarBackImg.pxHeight();
    _title.setText(st::topBarBackFont, _backTitle, _textPlainOptions);
    // The room is the distance from the title's left edge, as paintEvent computes it, to the
    // export button, so resizeEvent has to move the button first.
    const int room = _export->x() - padding.right() - (padding.left() + image);
    // On a very narrow bar the room goes negative, and the width becomes 0 instead.
    _titleWidth = qMax(0, qMin(_title.maxWidth(), room));
    _backRect = QRect(padding.left(), (int(st::topBarHeight) - imageHeight) / 2,
                      image + padding.right() + _titleWidth, imageHeight);
}

void TopicBar::resizeEvent(QResizeEvent *) {
    _export->move(width() - _export->width(), 0);
    layoutTitle();
    _shadow->setGeometry(0, height() - int(st::lineWidth), width(), int(st::lineWidth));
}

void TopicBar::paintEvent(QPaintEvent *) {
    Painter p(this);
    p.fillRect(rect(), st::white->brush);
    const double alpha = double(st::topBarBackAlpha);
    // The white background is already filled, so only the arrow and the title fade. With a style
    // alpha of 0.6, half way into the hover gives 0.6 + 0.4 * 0.5 = 0.8.
    p.setOpacity(alpha + (1. - alpha) * _hover.current());
    const QMargins &padding = st::topBarBackPadding;
    const int imageHeight = st::topBarBackImg.pxHeight();
    p.drawSprite(QPoint(padding.left(), (height() - imageHeight) / 2), st::topBarBackImg);
    p.setFont(st::topBarBackFont);
    p.setPen(st::topBarBackColor);
    const int left = padding.left() + st::topBarBackImg.pxWidth() + padding.right();
    _title.drawElided(p, left, (height() - st::topBarBackFont->height) / 2, _titleWidth);
}

void TopicBar::hoverTo(double target) {
    _hover.start(target);
    _hoverAnimation.start();
}

bool TopicBar::topicBarAnimStep(double ms) {
    const double dt = anim::progress(ms, double(st::topBarDuration));
    bool running = true;
    if (dt >= 1) {
        _hover.finish();
        running = false;
    } else {
        _hover.update(dt, anim::linear);
    }
    update();
    return running;
}

void TopicBar::enterEvent(QEvent *) {
    hoverTo(1);
    setMouseTracking(true);
}

void TopicBar::enterFromChildEvent(QEvent *e) { enterEvent(e); }

void TopicBar::leaveEvent(QEvent *) {
    hoverTo(0);
    setCursor(Qt::ArrowCursor);
    setMouseTracking(false);
}

void TopicBar::leaveToChildEvent(QEvent *e) { leaveEvent(e); }

void TopicBar::mouseMoveEvent(QMouseEvent *e) {
    // Tracking is on only between enter and leave, so a move outside that span leaves the cursor
    // alone.
    if (!hasMouseTracking()) return;
    setCursor(_backRect.contains(e->pos()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TopicBar::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && _backRect.contains(e->pos())) emit goBack();
}
