/*
 * Lays out, paints and routes input for four kinds of label. The link label keeps the link under
 * the pointer in _myLink and shares the hovered and pressed links with other widgets, so its mouse
 * handlers store the pointer position and run updateHover() before reading them. Its measuring,
 * hit testing and drawing happen between textstyleSet() and textstyleRestore(). The other labels
 * run on show events and timers or, for the scrolling one, on resizes passed between the label and
 * its inner text area until the sizes settle.
 */
#include "ui/widgets/flatlabel.h"

#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/mediaservices.h"
#include "ui/widgets/multilinetextarea.h"

#include <QMouseEvent>
#include <QPaintEvent>

#include <climits>

namespace {

// Paragraphs only: a label detects no links of its own; its links come from the markup.
const TextParseOptions _labelOptions = {TextParseMultiline, 0, 0, Qt::LayoutDirectionAuto};

// The width a text wraps to when the label's style gives none.
constexpr int32 kUnboundedWidth = 0x7FFFFF;

} // namespace

FlatLabel::FlatLabel(QWidget *parent, const QString &text, const style::flatLabel &st,
                     const style::textStyle &textSt)
    : TWidget(parent),
      _text(int32(st.width) ? int32(st.width) : kUnboundedWidth),
      _st(st),
      _textSt(textSt) {
    setRichText(text);
}

void FlatLabel::setRichText(const QString &text) {
    textstyleSet(&_textSt);
    _text.setRichText(_st.font, text, _labelOptions);
    resizeToText();
    setMouseTracking(_text.hasLinks());
}

void FlatLabel::setText(const QString &text) {
    textstyleSet(&_textSt);
    _text.setText(_st.font, text, _labelOptions);
    resizeToText();
}

// Must follow a textstyleSet(): both text setters leave their style set, and the restore here is
// its other half. A style width of 0 makes the label as wide as the text's widest line.
void FlatLabel::resizeToText() {
    const int w = int32(_st.width) ? int32(_st.width) : _text.maxWidth();
    const int h = _text.countHeight(w);
    textstyleRestore();
    resize(w, h);
}

void FlatLabel::updateHover() {
    const QPoint m = mapFromGlobal(_lastMousePos);
    // Has to be read before _myLink is overwritten, or a link this label had hovered could not be
    // told from another widget's.
    const bool wasMine = (_myLink == textlnkOver());
    textstyleSet(&_textSt);
    _myLink = _text.link(m.x(), m.y(), width(), _st.align);
    textstyleRestore();
    if (_myLink != textlnkOver()) {
        // A point inside the label over no link clears whoever's hovered link; outside it (a
        // release after dragging out) another widget's link is left alone.
        if (wasMine || _myLink || rect().contains(m)) setTextlnkOver(_myLink);
        setCursor(_myLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void FlatLabel::mouseMoveEvent(QMouseEvent *e) {
    _lastMousePos = e->globalPos();
    updateHover();
}

void FlatLabel::mousePressEvent(QMouseEvent *e) {
    _lastMousePos = e->globalPos();
    // A label without tracking gets no moves before the press, so the hovered link is worked out
    // here.
    updateHover();
    if (textlnkOver()) {
        textlnkDown(textlnkOver());
        update();
    }
}

void FlatLabel::mouseReleaseEvent(QMouseEvent *e) {
    _lastMousePos = e->globalPos();
    updateHover();
    // A copy: the click may set another text on this label or close it.
    const TextLinkPtr clicked =
        (textlnkOver() && textlnkOver() == textlnkDown()) ? textlnkDown() : TextLinkPtr();
    if (clicked) clicked->onClick(e->button());
    // Runs whether or not a click fired, so a press dragged off its link does not stay armed for a
    // later release.
    textlnkDown(TextLinkPtr());
}

void FlatLabel::leaveEvent(QEvent *e) {
    if (_myLink) {
        // Another widget may already have put its own link there; that one stays.
        if (textlnkOver() == _myLink) {
            setTextlnkOver(TextLinkPtr());
            update();
        }
        _myLink.reset();
        setCursor(Qt::ArrowCursor);
    }
    TWidget::leaveEvent(e);
}

void FlatLabel::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect r = e->rect();
    textstyleSet(&_textSt);
    _text.draw(p, 0, 0, width(), _st.align, r.y(), r.y() + r.height(), 0, 0);
    textstyleRestore();
}

AutoHideLabel::AutoHideLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags), _hideTimer(this) {
    _hideTimer.setSingleShot(true);
    connect(&_hideTimer, &QTimer::timeout, this, &AutoHideLabel::startHide);
}

void AutoHideLabel::startHide() { hide(); }

void AutoHideLabel::showEvent(QShowEvent *e) {
    // Starting a running timer restarts it, so a label hidden and shown again after 1.5 s still
    // gets its full 2000 ms.
    _hideTimer.start(_hideTimeout);
    QLabel::showEvent(e);
}

WaitingLabel::WaitingLabel(QWidget *parent, const QString &text, int32 refreshInterval)
    : TWidget(parent),
      _interval(refreshInterval),
      _text(text),
      _displayText(text),
      _dots({QStringLiteral("."), QStringLiteral(".."), QStringLiteral("...")}) {
    // The first pass measures the text to size the widget, the second centres it in the final
    // width. A text 80 wide with side paddings of 10 gives a width of 100 and x = (100 - 80) / 2 =
    // 10.
    reset();
    const QMargins &padding = st::msgServicePadding;
    resize(_textSize.width() + padding.left() + padding.right(),
           _textSize.height() + padding.top() + padding.bottom());
    reset();
}

void WaitingLabel::reset() {
    Text text(qMax(int(st::dlgMinWidth), width()));
    text.setText(st::msgServiceFont, _displayText, _defaultOptions);
    _textSize = QSize(text.maxWidth(), text.minHeight());
    // The y is a baseline, as drawText() expects for a point, hence the ascent.
    _textPos = QPoint((width() - _textSize.width()) / 2,
                      st::msgServicePadding.top() + st::msgServiceFont->ascent);
}

void WaitingLabel::refresh() {
    // The two-argument arg() fills both places in one pass, so a "%2" inside the text itself is
    // not replaced.
    _displayText = QStringLiteral("%1%2").arg(_text, _dots.at(_dotIndex));
    reset();
    update();
}

void WaitingLabel::showEvent(QShowEvent *e) {
    if (_timerId) killTimer(_timerId);
    _timerId = startTimer(_interval, Qt::CoarseTimer);
    TWidget::showEvent(e);
}

void WaitingLabel::timerEvent(QTimerEvent *e) {
    // There is no hide handler: the first tick after hide() stops the timer, and the next
    // showEvent() starts a new one. The dots go on from where they stopped.
    if (!isHidden() || !_timerId) {
        _dotIndex = (_dotIndex + 1) % _dots.size();
        refresh();
    } else {
        killTimer(_timerId);
        _timerId = 0;
    }
}

void WaitingLabel::paintEvent(QPaintEvent *e) {
    Painter p(this);
    if (const Ui::MediaServices *media = Ui::mediaServices()) {
        media->roundRect(p, rect(), media->msgServiceBg());
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(st::msgServiceColor);
    p.setFont(st::msgServiceFont);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.drawText(_textPos, _displayText);
}

ScrollableLabel::ScrollableLabel(QWidget *parent, const QString &text,
                                 const style::flatTextarea &st)
    : TWidget(parent),
      _scrollStyle(st::historyScroll),
      _scroll(this, _scrollStyle, true),
      _inner(createMultilineTextArea(this, st, QString(), QString())),
      _text(text) {
    _scroll.move(0, 0);
    _scroll.setWidget(_inner.get());
    _scroll.setFocusPolicy(Qt::NoFocus);
    _scroll.show();
    _inner->setReadOnly(true);
    _inner->setEnabled(false);
    // Plain text from the first one on: polls and reviews show what peers wrote.
    _inner->setTextFast(text);
    // The inner area may grow to the whole text; the label's own bounds and the scroll area do the
    // limiting.
    _inner->setMaxHeight(INT_MAX);
    _inner->moveToLeft(0, 0);
    _inner->show();
    // Slots run in connection order, so the label has its new height before listeners of its
    // resized() signal hear of it.
    connect(_inner.get(), &MultilineTextArea::resized, this, &ScrollableLabel::onInnerResize);
    connect(_inner.get(), &MultilineTextArea::resized, this, &ScrollableLabel::resized);
}

// Defined here because deleting _inner needs the complete MultilineTextArea, which the header only
// declares.
ScrollableLabel::~ScrollableLabel() = default;

void ScrollableLabel::setText(const QString &text) {
    if (text == _text) return;
    _text = text;
    _inner->setTextFast(text);
    _scroll.scrollToY(0, -1);
}

void ScrollableLabel::setFont(const QFont &font) { _inner->setFont(font); }

void ScrollableLabel::setMaxLength(const int &length) { _inner->setMaxLength(length); }

// A minimum above a positive maximum is ignored: with a maximum of 100, 120 changes nothing. With
// no maximum, a minimum of 40 also sets the maximum to 41, which setMaxHeight() can replace.
void ScrollableLabel::setMinHeight(int height) {
    if (height > _maxLabelHeight) {
        if (_maxLabelHeight > 0) return;
        _maxLabelHeight = height + 1;
    }
    _minLabelHeight = height;
    _inner->setMinHeight(height);
    if (this->height() < height) resize(width(), height);
}

// A value below a positive minimum is ignored, 0 included. Lowering the bound shrinks the label at
// once; raising it takes effect at the next onInnerResize().
void ScrollableLabel::setMaxHeight(int height) {
    if (height < _minLabelHeight) {
        if (_minLabelHeight > 0) return;
        _minLabelHeight = height - 1;
    }
    _maxLabelHeight = height;
    if (height > 0 && this->height() > height) resize(width(), height);
}

// Clamps the text's height to the bounds that are set: with 40 and 120, a text of 20 gives 40 and
// one of 300 gives 120.
void ScrollableLabel::onInnerResize() {
    int h = _inner->height();
    if (_minLabelHeight > 0) h = qMax(h, _minLabelHeight);
    if (_maxLabelHeight > 0) h = qMin(h, _maxLabelHeight);
    resize(width(), h);
}

void ScrollableLabel::resizeEvent(QResizeEvent *e) {
    _scroll.resize(size());
    int w = _scroll.width();
    // Leaves room for the scroll bar when the text overflows. The narrower width may wrap the text
    // anew and bring control back through onInnerResize().
    if (_inner->height() > _scroll.height()) w -= int(_scrollStyle.width);
    _inner->resize(w, _inner->height());
}
