#include "webhelper/lanternix/Button.h"

#include "webhelper/lanternix/LanternixConfigure.h"

#include <QMouseEvent>
#include <QPainter>

namespace lanternix {

Button::Button(QWidget *parent) : QWidget(parent) {}

void Button::setFlag(int flag, bool on) {
    const int old = _state;
    const int state = on ? (_state | flag) : (_state & ~flag);
    if (state == old) return;
    _state = state;
    emit stateChanged(old);
}

void Button::setOver(bool over) { setFlag(StateOver, over); }

void Button::setAcceptBoth(bool acceptBoth) { _acceptBoth = acceptBoth; }

void Button::setDisabled(bool disabled) { setFlag(StateDisabled, disabled); }

void Button::clearState() {
    const int old = _state;
    _state = 0;
    emit stateChanged(old);
}

void Button::enter(QEvent *event) {
    setFlag(StateOver, true);
    setMouseTracking(true);
    if (event) QWidget::enterEvent(event);
}

void Button::leave(QEvent *event) {
    // A press that left the button still owns the pointer until its release.
    if (_state & StateDown) return;
    setFlag(StateOver, false);
    setMouseTracking(false);
    if (event) QWidget::leaveEvent(event);
}

void Button::enterEvent(QEvent *event) { enter(event); }

void Button::leaveEvent(QEvent *event) { leave(event); }

void Button::mousePressEvent(QMouseEvent *event) {
    if (!_acceptBoth && !(event->buttons() & Qt::LeftButton)) return;
    if (!(_state & StateOver)) enter(nullptr);
    if (_state & StateDown) return;
    setFlag(StateDown, true);
    event->accept();
}

void Button::mouseMoveEvent(QMouseEvent *event) {
    setFlag(StateOver, rect().contains(event->localPos().toPoint()));
}

void Button::mouseReleaseEvent(QMouseEvent *) {
    if (!(_state & StateDown)) return;
    const bool over = _state & StateOver;
    setFlag(StateDown, false);
    if (over) {
        emit clicked();
    } else {
        leave(nullptr);
    }
}

ImageButton::ImageButton(QWidget *parent) : Button(parent) { setCursor(Qt::PointingHandCursor); }

ImageButton::ImageButton(QWidget *parent, const QPixmap *image) : ImageButton(parent) {
    setImage(image);
}

void ImageButton::setImage(const QPixmap *image) {
    _image = image ? *image : QPixmap();
    const double ratio = _image.devicePixelRatio() > 0 ? _image.devicePixelRatio() : 1.0;
    resize(qRound(_image.width() / ratio), qRound(_image.height() / ratio));
}

void ImageButton::setOpacity(double opacity) {
    _opacity = opacity;
    update();
}

void ImageButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setOpacity(_opacity);
    painter.drawPixmap(0, 0, _image);
}

TextButton::TextButton(QWidget *parent, const QString &text, const QFont &font,
                       const QColor &colour)
    : Button(parent),
      _text(text),
      _colour(colour),
      _hoverColour(colour),
      _font(font),
      _hoverFont(font),
      _metrics(font),
      _textWidth(_metrics.horizontalAdvance(text)),
      _textHeight(_metrics.height()) {
    const int padding = LanternixConfigure::byScale({10, 12, 15, 20});
    resize(_textWidth + padding, _textHeight + padding);
    setCursor(Qt::PointingHandCursor);
    connect(this, &Button::stateChanged, this, &TextButton::onStateChanged);
}

void TextButton::setHoverColor(const QColor &colour) { _hoverColour = colour; }

void TextButton::setHoverFont(const QFont &font) { _hoverFont = font; }

void TextButton::onStateChanged(int) { update(); }

void TextButton::paintEvent(QPaintEvent *) {
    const bool over = getState() & StateOver;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(over ? _hoverFont : _font);
    painter.setPen(over ? _hoverColour : _colour);
    const int x = (width() - _textWidth) / 2;
    const int baseline = (height() - _textHeight) / 2 + _metrics.ascent() + (over ? 1 : 0);
    painter.drawText(x, baseline, _text);
}

} // namespace lanternix
