/*
 * Draws the banner as an opaque body below a strip kept for the shadow, with the icon and then the
 * text inside it. The icon's place is worked out once in the constructor; the text may change
 * through set, which keeps the width and asks for a repaint. naturalWidth and paintEvent add up
 * the same paddings and icon width, so a change to one must be made in the other.
 */
#include "app/ConnectingWidget.h"

#include "app/AppMedia.h"
#include "core/settings.h"
#include "ui/style/style_auto.h"

namespace {

int connectingShadowHeight() { return st::boxShadow.pxHeight(); }

} // namespace

ConnectingWidget::ConnectingWidget(QWidget *parent, const QString &text)
    : QWidget(parent), _shadow(st::boxShadow), _icon(App::networkUnavailable()) {
    if (!_icon.isNull()) {
        const double ratio = _icon.devicePixelRatio() > 0 ? _icon.devicePixelRatio() : 1.;
        const int height = int(_icon.height() / ratio);
        // Centres the icon in the body below the shadow: with a shadow of 5, a body of 30 and an
        // icon 20 high, the top is 5 + (30 - 20) / 2 = 10.
        _iconRect = QRect(st::connectingPadding.left(),
                          connectingShadowHeight() + (int(st::connectingHeight) - height) / 2,
                          _icon.width(), height);
    }
    set(text);
}

void ConnectingWidget::set(const QString &text) {
    _text = text;
    resize(width(), int(st::connectingHeight) + connectingShadowHeight());
    update();
}

int ConnectingWidget::naturalWidth() const {
    const int icon = _icon.isNull() ? 0 : _iconRect.width() / (cRetina() ? 2 : 1);
    // The second left padding is the gap that paintEvent leaves between the icon and the text.
    return st::connectingPadding.left() + icon + st::connectingPadding.left() +
           st::linkFont->width(_text) + st::connectingPadding.right();
}

void ConnectingWidget::paintEvent(QPaintEvent *) {
    Painter p(this);
    const int shadow = connectingShadowHeight();
    const QRect body(0, shadow, width(), height() - shadow);
    _shadow.paint(p, body, 0, BoxShadow::Top);
    p.fillRect(body, st::connectingBG->brush);
    int left = st::connectingPadding.left();
    if (!_icon.isNull()) {
        p.drawPixmap(_iconRect.topLeft(), _icon);
        left =
            _iconRect.x() + _iconRect.width() / (cRetina() ? 2 : 1) + st::connectingPadding.left();
    }
    p.setFont(st::linkFont);
    p.setPen(st::connectingColor);
    // drawText takes the baseline, so the ascent is added to the top of the centred line.
    p.drawText(left,
               shadow + (int(st::connectingHeight) - st::linkFont->height) / 2 +
                   st::linkFont->ascent,
               _text);
}
