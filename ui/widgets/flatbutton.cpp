#include "ui/widgets/flatbutton.h"

#include "core/settings.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/mediaservices.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

// The width of a button from a requested width: the text plus |w| when w is negative, the text
// plus as much room across as the button has around the text vertically when w is 0, else w.
int buttonWidth(int requested, int textWidth, int height, int fontHeight) {
    if (requested < 0) return textWidth - requested;
    if (requested == 0) return textWidth + height - fontHeight;
    return requested;
}

// One step of a fade over duration: the values follow the linear easing and finish at the
// end. Returns whether the fade goes on.
template <typename... Values>
bool stepValues(double ms, double duration, Values &...values) {
    const double dt = anim::progress(ms, duration);
    if (dt >= 1) {
        (values.finish(), ...);
        return false;
    }
    (values.update(dt, anim::linear), ...);
    return true;
}

template <typename... Values>
void finishValues(Values &...values) {
    (values.finish(), ...);
}

} // namespace

FlatButton::FlatButton(QWidget *parent, const QString &text, const style::flatButton &st)
    : Button(parent),
      _text(text),
      _st(st),
      _bg(st.bgColor->color),
      _fg(st.textColor->color),
      _requestedWidth(int(st.width)) {
    recountBtnSize();
    setCursor(_st.cursor);
    connect(this, &Button::stateChanged, this, &FlatButton::onStateChange);
}

int FlatButton::widthFor(int requested) const {
    return buttonWidth(requested, textWidth(), int(_st.height), _st.font->height);
}

void FlatButton::setText(const QString &text) {
    _text = text;
    update();
}

void FlatButton::recountBtnSize() {
    _st.width = widthFor(_requestedWidth);
    resize(int(_st.width), int(_st.height));
}

void FlatButton::setWidth(int width) {
    _st.width = widthFor(width);
    resize(int(_st.width), height());
}

int FlatButton::textWidth() const { return _st.font->width(_text); }

void FlatButton::setAutoFontSize(int padding, const QString &sample) {
    _autoFontPadding = padding;
    if (padding) {
        _autoFontText = sample;
        fitAutoFont();
    } else {
        _autoFontText.clear();
        _autoFont = style::Font();
    }
    update();
}

void FlatButton::fitAutoFont() {
    if (!_autoFontPadding) return;
    _autoFont = _st.font;
    const int minSize = int(st::fsize);
    for (int size = int(_st.font->size()); size >= minSize; --size) {
        _autoFont = style::Font(uint(size), _st.font->flags(), _st.font->family());
        if (2 * _autoFontPadding + _autoFont->width(_autoFontText) <= width()) break;
    }
}

void FlatButton::resizeEvent(QResizeEvent *e) {
    fitAutoFont();
    Button::resizeEvent(e);
}

void FlatButton::onStateChange(int oldState, ButtonStateChangeSource source) {
    const int state = getState();
    const bool over = state & FlagOver, down = state & FlagDown;
    _bg.start(((over && down) ? _st.downBgColor : over ? _st.overBgColor : _st.bgColor)->color);
    _fg.start(((over && down) ? _st.downTextColor
               : over         ? _st.overTextColor
                              : _st.textColor)
                  ->color);
    if (source == ButtonChangeByHover) {
        anim::start(this);
    } else {
        anim::stop(this);
        finishValues(_bg, _fg);
        update();
    }
}

bool FlatButton::animStep(double ms) {
    const bool goOn = stepValues(ms, _st.duration, _bg, _fg);
    update();
    return goOn;
}

void FlatButton::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect band(0, height() - int(_st.height), width(), int(_st.height));
    p.fillRect(band, _bg.current());

    const int state = getState();
    const bool over = state & FlagOver, down = state & FlagDown;
    p.setFont(_autoFont ? _autoFont : (over ? _st.overFont : _st.font));
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(_fg.current());
    int top = int((over && down) ? _st.downTextTop : over ? _st.overTextTop : _st.textTop);
    if (_autoFont) top += (_st.font->height - _autoFont->height) / 2;
    // One line always: the layout measures in fractions of a pixel, so a button exactly as wide
    // as its rounded text width would otherwise break a two-word text onto a second line.
    QTextOption option(style::al_top);
    option.setWrapMode(QTextOption::NoWrap);
    p.drawText(QRect(QPoint(0, top), band.bottomRight()), _text, option);
}

RadioVoteTypeBtn::RadioVoteTypeBtn(QWidget *parent, const QString &text)
    : FlatButton(parent, text, st::voteTypeRadioButton) {}

void RadioVoteTypeBtn::setSelect(bool select) {
    _select = select;
    update();
}

void RadioVoteTypeBtn::paintEvent(QPaintEvent *e) {
    FlatButton::paintEvent(e);
    const Ui::MediaServices *media = Ui::mediaServices();
    if (!media) return;
    Painter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap &icon = _select ? media->voteTypeSelectIcon() : media->voteTypeUnselectIcon();
    const int side = media->voteTypeSelectIcon().width() / (cRetina() ? 2 : 1);
    p.drawPixmap(QRect(0, (height() - side) / 2, side, side), icon);
}

LinkButton::LinkButton(QWidget *parent, const QString &text, const style::linkButton &st)
    : Button(parent), _text(text), _st(st) {
    resizeToText();
    setCursor(Qt::PointingHandCursor);
    connect(this, &Button::stateChanged, this, &LinkButton::onStateChange);
}

void LinkButton::resizeToText() { resize(_st.font->width(_text), _st.font->height); }

void LinkButton::setText(const QString &text) {
    _text = text;
    resizeToText();
    update();
}

void LinkButton::onStateChange(int oldState, ButtonStateChangeSource source) { update(); }

void LinkButton::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const int state = getState();
    const style::Font &font = (state & FlagOver) ? _st.overFont : _st.font;
    p.setFont(font);
    p.setPen((state & FlagDown) ? _st.downColor : (state & FlagOver) ? _st.overColor : _st.color);
    p.drawText(0, font->ascent, _text);
}

IconedButton::IconedButton(QWidget *parent, const style::iconedButton &st, const QString &text)
    : IconedButton(parent, st, QPixmap(), text) {}

IconedButton::IconedButton(QWidget *parent, const style::iconedButton &st, const QPixmap &pix,
                           const QString &text)
    : Button(parent),
      _text(text),
      _st(st),
      _width(buttonWidth(int(st.width), st.font->width(text), int(st.height), st.font->height)),
      _a_opacity(st.opacity),
      _a_bg(st.bgColor->color),
      _pix(pix) {
    resize(_width, int(_st.height));
    setCursor(_st.cursor);
    connect(this, &Button::stateChanged, this, &IconedButton::onStateChange);
}

void IconedButton::setOpacity(double opacity) {
    _opacity = opacity;
    update();
}

void IconedButton::onStateChange(int oldState, ButtonStateChangeSource source) {
    const bool active = getState() & (FlagOver | FlagDown);
    _a_opacity.start(active ? _st.overOpacity : _st.opacity);
    _a_bg.start((active ? _st.overBgColor : _st.bgColor)->color);
    if (source == ButtonChangeByHover) {
        anim::start(this);
    } else {
        anim::stop(this);
        finishValues(_a_opacity, _a_bg);
        update();
    }
}

bool IconedButton::animStep(double ms) {
    if (_st.duration <= 1) {
        finishValues(_a_opacity, _a_bg);
        update();
        return false;
    }
    const bool goOn = stepValues(ms, _st.duration, _a_opacity, _a_bg);
    update();
    return goOn;
}

void IconedButton::paintText(Painter &p, const style::Color &color) {
    if (_text.isEmpty()) return;
    const QPoint pos = (getState() & FlagDown) ? _st.downTextPos : _st.textPos;
    p.setFont(_st.font);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color);
    p.drawText(pos.x(), pos.y() + _st.font->ascent, _text);
}

void IconedButton::paintEvent(QPaintEvent *e) {
    Painter p(this);
    p.setOpacity(_opacity);
    p.fillRect(e->rect(), _a_bg.current());
    p.setOpacity(_a_opacity.current() * _opacity);

    const bool down = getState() & FlagDown;
    paintText(p, _st.textColor);
    const style::sprite &icon = down ? _st.downIcon : _st.icon;
    if (!icon.width()) return;
    const QPoint pos = down ? _st.downIconPos : _st.iconPos;
    if (_pix.isNull()) {
        p.drawSprite(pos, icon);
    } else {
        const int d = cRetina() ? 2 : 1;
        p.drawPixmap(QPoint(pos.x(), (height() - _pix.height() / d) / 2), _pix);
    }
}

MaskedButton::MaskedButton(QWidget *parent, const style::iconedButton &st, const QString &text)
    : IconedButton(parent, st, text) {}

void MaskedButton::paintEvent(QPaintEvent *e) {
    Painter p(this);
    p.setOpacity(_a_opacity.current() * _opacity);
    const style::Color color(_a_bg.current());
    paintText(p, color);

    const bool down = getState() & FlagDown;
    const style::sprite &icon = down ? _st.downIcon : _st.icon;
    if (!icon.pxWidth()) return;
    const QPoint pos = down ? _st.downIconPos : _st.iconPos;
    // The cell's glyph takes the colour and whatever the cell leaves clear shows the bar
    // beneath, whichever colour the bar has: a filled square under the cell would show as a
    // patch of the text colour around the glyph.
    const QPixmap &sheet = Ui::spriteSheet();
    QPixmap glyph = sheet.copy(icon);
    glyph.setDevicePixelRatio(sheet.devicePixelRatio());
    {
        QPainter tint(&glyph);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRect(QPoint(), glyph.size()), color->brush);
    }
    p.drawPixmap(pos, glyph);
}

ImageButton::ImageButton(QWidget *parent) : Button(parent) { setCursor(Qt::PointingHandCursor); }

ImageButton::ImageButton(QWidget *parent, const QPixmap &pix) : Button(parent), _pix(pix) {
    resizeToImage();
    setCursor(Qt::PointingHandCursor);
}

void ImageButton::resizeToImage() { resize(_pix.size() / (cRetina() ? 2 : 1)); }

void ImageButton::setImage(const QPixmap &pix) {
    _pix = pix;
    resizeToImage();
    update();
}

void ImageButton::paintEvent(QPaintEvent *e) {
    Painter p(this);
    p.drawPixmap(0, 0, _pix);
}

BoxButton::BoxButton(QWidget *parent, const QString &text, const style::BoxButton &st)
    : Button(parent),
      _text(text.toUpper()),
      _fullText(_text),
      _st(st),
      a_textBgOverOpacity(0),
      a_textFg(st.textColor->color),
      _a_over(animFunc(this, &BoxButton::animStep_over)) {
    _textWidth = _st.font->width(_text);
    resetSize();
    setCursor(Qt::PointingHandCursor);
    connect(this, &Button::stateChanged, this, &BoxButton::onStateChange);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BoxButton::resetSize() {
    const int w = int(_st.width), h = int(_st.height), room = h - _st.font->height;
    if (w <= 0) {
        resize(_textWidth - w, h);
        return;
    }
    if (_textWidth + room > w) {
        _text = _st.font->elided(_fullText, qMax(w - room, 1));
        _textWidth = _st.font->width(_text);
    }
    resize(w, h);
}

void BoxButton::resetBtnStyle(const style::BoxButton &st) {
    _st = st;
    _textWidth = _st.font->width(_text);
    resetSize();
}

void BoxButton::resetBtnText(const QString &text) {
    const QString upper = text.toUpper();
    if (upper == _text) return;
    _text = _fullText = upper;
    _textWidth = _st.font->width(_text);
    resetSize();
}

void BoxButton::onStateChange(int oldState, ButtonStateChangeSource source) {
    const bool over = getState() & FlagOver;
    a_textBgOverOpacity.start(over ? 1. : 0.);
    a_textFg.start((over ? _st.overTextColor : _st.textColor)->color);
    if (source == ButtonChangeByHover) {
        _a_over.start();
    } else {
        _a_over.stop();
        finishValues(a_textBgOverOpacity, a_textFg);
        update();
    }
}

bool BoxButton::animStep_over(double ms) {
    const bool goOn = stepValues(ms, _st.duration, a_textBgOverOpacity, a_textFg);
    update();
    return goOn;
}

void BoxButton::paintEvent(QPaintEvent *e) {
    Painter p(this);
    p.fillRect(rect(), _st.bgColor->brush);
    const double a = a_textBgOverOpacity.current();
    if (a > 0) {
        if (const Ui::MediaServices *media = Ui::mediaServices()) {
            p.setOpacity(a);
            media->roundRect(p, rect(), _st.overBgColor);
            p.setOpacity(1);
        }
        p.setPen(a_textFg.current());
    } else {
        p.setPen(_st.textColor);
    }
    p.setFont(_st.font);
    p.drawText((width() - _textWidth) / 2, int(_st.textTop) + _st.font->ascent, _text);
}
