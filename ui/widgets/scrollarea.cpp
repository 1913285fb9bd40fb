/*
 * Scrolls a content widget with bars, edge shadows and touch gliding drawn on top of the toolkit's
 * own scroll area, whose bars stay hidden while their sliders hold the position. A slider change
 * reaches the bar first, which has the area accept or refuse the new value and then recomputes the
 * thumb and says which shadows show. Touches come in through the viewport or a filter on the
 * content and end up as slider values too, directly or from a timer once the finger is lifted.
 * Content made of two parts is painted by one object in two widgets, the second under the vertical
 * bar, and the area keeps both aligned on each scroll and resize.
 */
#include "ui/widgets/scrollarea.h"

#include "core/rtl.h"
#include "core/settings.h"
#include "core/snap.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTouchEvent>

#include <climits>
#include <cstdlib>

namespace {

// Each glide step covers the time measured since the step before, so a late tick makes a longer
// step and not a slower glide.
constexpr int kGlideIntervalMs = 15;
// A finger resting this long on a glide stops it.
constexpr uint64 kBoostRestMs = 40;
// Limit on the averaged speed, in pixels per second on each axis.
constexpr int kMaxAveragedSpeed = 2500;
// Slower finger movement than this (pixels per second, per axis) counts as none.
constexpr int kMinSpeed = 4;

// Guards the casts to QTouchEvent below: the toolkit sends events of these four types as that
// class.
bool isTouchEvent(QEvent::Type type) {
    return type == QEvent::TouchBegin || type == QEvent::TouchUpdate || type == QEvent::TouchEnd ||
           type == QEvent::TouchCancel;
}

// x * y / z in 64 bits, truncated: the products of lengths and positions of the tallest
// content (16,777,215 px) do not fit in an int.
int64 mulDiv(int64 x, int64 y, int64 z) { return z ? (x * y / z) : 0; }

} // namespace

ScrollShadow::ScrollShadow(ScrollArea *parent, const style::flatScroll *st)
    : QWidget(parent), _st(st) {
    // Hidden until the vertical bar reports that this edge has content beyond it.
    hide();
}

// The height of the strip is the absolute value of the skip for its edge, set when the area is
// resized.
void ScrollShadow::paintEvent(QPaintEvent *e) {
    QPainter p(this);
    p.fillRect(rect(), _st->shadowColor->brush);
}

void ScrollShadow::changeVisibility(bool shown) { setVisible(shown); }

// The bar keeps no position of its own: it reads and sets the toolkit's slider for its axis. With
// a hide delay it starts transparent and fades in on the first scroll or when the pointer enters.
ScrollBar::ScrollBar(ScrollArea *parent, bool vertical, const style::flatScroll *st)
    : QWidget(parent),
      _st(st),
      _vertical(vertical),
      _slider(vertical ? parent->verticalScrollBar() : parent->horizontalScrollBar()),
      _hideTimer(this),
      _trackColor(st->hideDelay != 0 ? st::transparent->color : st->bgColor->color),
      _barColor(st->hideDelay != 0 ? st::transparent->color : st->barColor->color) {
    recountSize();
    _hideTimer.setSingleShot(true);
    connect(&_hideTimer, &QTimer::timeout, this, &ScrollBar::onHideTimer);
    connect(_slider, &QScrollBar::valueChanged, this, &ScrollBar::onValueChanged);
    connect(_slider, &QScrollBar::rangeChanged, this, [this] { updateBar(); });
    updateBar();
}

// The cast holds because the constructor takes only a ScrollArea as parent; the bar must not be
// moved to another one.
ScrollArea *ScrollBar::area() const { return static_cast<ScrollArea *>(parentWidget()); }

// Lays the bar along its edge, the vertical one on the left when right to left. The horizontal bar
// uses the top and bottom gaps as its start and end gaps. A changed size comes back through
// resizeEvent, which updates the thumb.
void ScrollBar::recountSize() {
    const ScrollArea *a = area();
    const int thickness = int(_st->width);
    if (_vertical) {
        setGeometry(rtl() ? 0 : a->width() - thickness, int(_st->deltaTop), thickness,
                    int(a->height() - _st->deltaTop - _st->deltaBottom));
    } else {
        setGeometry(int(_st->deltaTop), a->height() - thickness,
                    int(a->width() - _st->deltaTop - _st->deltaBottom), thickness);
    }
}

int ScrollBar::scrollMax() const {
    return _vertical ? area()->scrollTopMax() : area()->scrollLeftMax();
}

// The thumb is to the track as the view is to the content. With a track and view of 400 and
// content of 2000 it is 80 long; that leaves 320 free, and position 800 of 1600 puts it at 160.
// With force the shadow signals go out even when nothing changed.
void ScrollBar::updateBar(bool force) {
    const ScrollArea *a = area();
    const int track = _vertical ? height() : width();
    const int64 total = _vertical ? a->scrollHeight() : a->scrollWidth();
    const int64 view = _vertical ? a->height() : a->width();
    const int64 max = scrollMax();
    const int64 pos = _vertical ? a->scrollTop() : a->scrollLeft();

    int length = int(mulDiv(track, view, total));
    // Nothing to scroll, or a track too short for the smallest thumb: the bar goes away.
    if (length >= track || max == 0 || _st->minBarLength > track) {
        if (!isHidden()) hide();
        if (_vertical) {
            // A negative skip means a shadow shown at every position, so it stays even here; with
            // any other skip there is none.
            const bool top = _st->topShadowSkip < 0, bottom = _st->bottomShadowSkip < 0;
            if (top != _topShadowShown || force) emit topShadowVisibility(_topShadowShown = top);
            if (bottom != _bottomShadowShown || force) {
                emit bottomShadowVisibility(_bottomShadowShown = bottom);
            }
        }
        return;
    }
    // Raised before the free space is taken, so a lengthened thumb still reaches exactly the end
    // of the track at the last position.
    if (_st->minBarLength >= length) length = int(_st->minBarLength);

    const int free = track - length;
    // A position beyond the maximum would otherwise push the thumb out of the track.
    const int offset = int(qMin<int64>(free, mulDiv(free, pos, max)));
    const int margin = int(_st->barMargin);
    const QRect bar = _vertical ? QRect(margin, offset, width() - 2 * margin, length)
                                : QRect(offset, margin, length, height() - 2 * margin);
    if (bar != _bar) {
        _bar = bar;
        update();
    }
    if (_vertical) {
        const int top = a->scrollTop();
        // With a skip of 10 and a maximum of 1600, the top shadow appears from position 11 and the
        // bottom one goes at 1590.
        const bool topShown = _st->topShadowSkip < 0 || top > _st->topShadowSkip;
        const bool bottomShown =
            _st->bottomShadowSkip < 0 || a->scrollTopMax() - _st->bottomShadowSkip > top;
        if (topShown != _topShadowShown || force) {
            emit topShadowVisibility(_topShadowShown = topShown);
        }
        if (bottomShown != _bottomShadowShown || force) {
            emit bottomShadowVisibility(_bottomShadowShown = bottomShown);
        }
    }
    if (isHidden()) show();
}

void ScrollBar::onValueChanged() {
    // The area comes first: it may put the old value back, and the thumb must be drawn from the
    // value that stands.
    area()->onScrolled();
    updateBar();
}

void ScrollBar::startColors(const QColor &track, const QColor &bar) {
    _trackColor.start(track);
    _barColor.start(bar);
    anim::start(this);
}

// Shows the bar if it had faded out, which a negative _hideAfterMs marks, and sets it to fade
// after dt milliseconds; 0 fades it as soon as the timer fires. During a drag the delay is only
// remembered, and the release of the button starts the timer.
void ScrollBar::hideTimeout(int64 dt) {
    if (_hideAfterMs < 0) {
        startColors(_pointerInside ? _st->bgOverColor->color : _st->bgColor->color,
                    _pointerOnBar ? _st->barOverColor->color : _st->barColor->color);
    }
    _hideAfterMs = dt;
    if (!_dragging && dt >= 0) _hideTimer.start(int(qMin<int64>(dt, INT_MAX)));
}

void ScrollBar::onHideTimer() {
    _hideAfterMs = -1;
    // Only the alpha goes to zero. Keeping the current red, green and blue stops the bar from
    // shifting towards another colour as it fades.
    QColor track = _trackColor.current(), bar = _barColor.current();
    track.setAlpha(0);
    bar.setAlpha(0);
    startColors(track, bar);
}

// Returns false once the duration has passed, after setting both colours to exactly their targets.
bool ScrollBar::animStep(double ms) {
    const double dt = anim::progress(ms, _st->duration);
    bool result = true;
    if (dt >= 1) {
        _trackColor.finish();
        _barColor.finish();
        result = false;
    } else {
        _trackColor.update(dt, anim::linear);
        _barColor.update(dt, anim::linear);
    }
    update();
    return result;
}

void ScrollBar::enterEvent(QEvent *e) {
    // The bar must not fade under the pointer. Mouse tracking brings moves without a pressed
    // button, which the thumb needs to light up.
    _hideTimer.stop();
    setMouseTracking(true);
    _pointerInside = true;
    startColors(_st->bgOverColor->color, _st->barColor->color);
    QWidget::enterEvent(e);
}

void ScrollBar::leaveEvent(QEvent *e) {
    // A drag goes on outside the bar, so the colours, the tracking and the timer are left for the
    // release to settle.
    if (!_dragging) {
        setMouseTracking(false);
        startColors(_st->bgColor->color, _st->barColor->color);
        // Entering a faded bar shows it without changing _hideAfterMs, which is then still
        // negative here; hideTimeout sets a fresh delay for it.
        if (_hideAfterMs >= 0) {
            _hideTimer.start(int(qMin<int64>(_hideAfterMs, INT_MAX)));
        } else if (_st->hideDelay != 0) {
            hideTimeout(int64(_st->hideDelay));
        }
    }
    _pointerOnBar = _pointerInside = false;
    QWidget::leaveEvent(e);
}

void ScrollBar::mouseMoveEvent(QMouseEvent *e) {
    const bool on = _bar.contains(e->pos());
    if (on != _pointerOnBar) {
        _pointerOnBar = on;
        if (!_dragging) {
            startColors(_st->bgOverColor->color,
                        on ? _st->barOverColor->color : _st->barColor->color);
        }
    }
    if (_dragging) {
        const ScrollArea *a = area();
        const int span = _vertical ? (a->height() - _bar.height()) : (a->width() - _bar.width());
        // Measured from the press and not from the last move, so rounding does not add up over a
        // long drag. With a span of 320 and a maximum of 1600, 10 pixels of the mouse scroll 50.
        const QPoint moved = e->globalPos() - _dragOrigin;
        const int64 d = _vertical ? moved.y() : moved.x();
        const int64 value =
            (span > 0) ? (_dragStartValue + mulDiv(d, scrollMax(), span)) : _dragStartValue;
        // Limited while still in 64 bits, since a far pointer could give a value that does not fit
        // in an int.
        _slider->setValue(int(snap<int64>(value, _slider->minimum(), _slider->maximum())));
    }
}

void ScrollBar::mousePressEvent(QMouseEvent *e) {
    if (!width() || !height()) return;
    _dragOrigin = e->globalPos();
    _dragging = true;
    // A press on the thumb drags from the current value without a jump. A press beside it first
    // scrolls to that share of the range, and the drag continues from there.
    if (_pointerOnBar) {
        _dragStartValue = _slider->value();
    } else {
        const int along = _vertical ? height() : width();
        const int p = _vertical ? e->pos().y() : e->pos().x();
        const int deltaTop = int(_st->deltaTop), deltaBottom = int(_st->deltaBottom);
        const int from = (deltaTop >= p) ? 0 : (p - deltaTop);
        const int length = (deltaTop + deltaBottom >= along) ? 1 : (along - deltaTop - deltaBottom);
        _dragStartValue = int(mulDiv(from, scrollMax(), length));
        _slider->setValue(_dragStartValue);
        _pointerOnBar = true;
        startColors(_st->bgOverColor->color, _st->barOverColor->color);
    }
    emit area()->scrollStarted();
}

void ScrollBar::mouseReleaseEvent(QMouseEvent *e) {
    if (_dragging) {
        _dragging = false;
        // A delay of 0 means the pointer has left the area and the bar is about to fade, so it is
        // not taken back to its normal colours first.
        if (!_pointerOnBar && (!_pointerInside || _hideAfterMs != 0)) {
            _barColor.start(_st->barColor->color);
            anim::start(this);
        }
        if (!_pointerInside) {
            if (_hideAfterMs != 0) {
                _trackColor.start(_st->bgColor->color);
                anim::start(this);
            }
            // Starts the timer that was held back during the drag; a negative delay means the bar
            // has already faded.
            if (_hideAfterMs >= 0) _hideTimer.start(int(qMin<int64>(_hideAfterMs, INT_MAX)));
        }
        emit area()->scrollFinished();
    }
    if (!_pointerInside) setMouseTracking(false);
}

void ScrollBar::resizeEvent(QResizeEvent *e) { updateBar(); }

void ScrollBar::paintEvent(QPaintEvent *e) {
    if (!_bar.width() && !_bar.height()) {
        hide();
        return;
    }
    const QColor track = _trackColor.current(), bar = _barColor.current();
    // A faded bar paints nothing but is still a visible widget, so the pointer can enter it and
    // bring it back.
    if (!track.alpha() && !bar.alpha()) return;
    QPainter p(this);
    p.setPen(Qt::NoPen);
    const int margin = int(_st->barMargin);
    const QRect trackRect = _vertical ? QRect(margin, 0, width() - 2 * margin, height())
                                      : QRect(0, margin, width(), height() - 2 * margin);
    if (_st->radius != 0) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(track);
        p.drawRoundedRect(trackRect, _st->radius, _st->radius);
        p.setBrush(bar);
        p.drawRoundedRect(_bar, _st->radius, _st->radius);
    } else {
        p.fillRect(trackRect, track);
        p.fillRect(_bar, bar);
    }
}

SplittedWidget::SplittedWidget(QWidget *parent) : TWidget(parent) {
    // The toolkit does not clear the background first, so paintRegion has to cover the whole
    // region it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Changes the height alone, as the area sets the width, and tells the area so that the second part
// gets the same height.
void SplittedWidget::setHeight(int h) {
    resize(width(), h);
    emit resizeOther();
}

namespace {

// Repaints the main part's share of r and hands the rest on to the second part, in the
// coordinates of the whole drawing.
template <typename Area>
void updateBothParts(SplittedWidget *w, const Area &r) {
    // Left to right, with a main part 300 wide, a rectangle from 290 with width 20 repaints 290 to
    // 299 here and reaches the second part as -10 to 9, which the area clips. The base class is
    // named in the call because a plain update would come back here without end.
    if (rtl()) {
        w->TWidget::update(r.translated(-w->otherWidth(), 0).intersected(w->rect()));
        emit w->updateOther(r);
    } else {
        w->TWidget::update(r.intersected(w->rect()));
        emit w->updateOther(r.translated(-w->width(), 0));
    }
}

} // namespace

void SplittedWidget::update(const QRect &r) { updateBothParts(this, r); }

void SplittedWidget::update(const QRegion &r) { updateBothParts(this, r); }

void SplittedWidget::paintEvent(QPaintEvent *e) {
    Painter p(this);
    // Regions are passed in the coordinates of the whole drawing, where the main part begins after
    // the second one when right to left.
    if (rtl()) {
        p.translate(-otherWidth(), 0);
        paintRegion(p, e->region().translated(otherWidth(), 0), false);
    } else {
        paintRegion(p, e->region(), false);
    }
}

SplittedWidgetOther::SplittedWidgetOther(ScrollArea *parent) : TWidget(parent) {}

void SplittedWidgetOther::paintEvent(QPaintEvent *e) {
    // The second part is a child of the area, not of the content, so it finds the content through
    // the area each time it paints.
    auto *content =
        qobject_cast<SplittedWidget *>(static_cast<ScrollArea *>(parentWidget())->widget());
    if (!content) return;
    Painter p(this);
    if (rtl()) {
        content->paintRegion(p, e->region(), true);
    } else {
        p.translate(-content->width(), 0);
        content->paintRegion(p, e->region().translated(content->width(), 0), true);
    }
}

ScrollArea::ScrollArea(QWidget *parent, const style::flatScroll &st, bool withTouch)
    : QScrollArea(parent), _st(st), _touchEnabled(withTouch), _glideTimer(this) {
    // The bars and shadows point at the area's own copy of the style, so colours changed later
    // reach them without being passed on.
    _horizontalBar = new ScrollBar(this, false, &_st);
    _verticalBar = new ScrollBar(this, true, &_st);
    _topShadow = new ScrollShadow(this, &_st);
    _bottomShadow = new ScrollShadow(this, &_st);
    if (_touchEnabled) {
        viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
        connect(&_glideTimer, &QTimer::timeout, this, &ScrollArea::onTouchScrollTimer);
    }
    setLayoutDirection(Qt::LayoutDirection(cLangDir()));

    connect(_verticalBar, &ScrollBar::topShadowVisibility, _topShadow,
            &ScrollShadow::changeVisibility);
    connect(_verticalBar, &ScrollBar::bottomShadowVisibility, _bottomShadow,
            &ScrollShadow::changeVisibility);
    // The bar already set its shadow flags in its constructor, before anything was connected.
    // Without force these signals would be skipped as unchanged and the shadows would miss their
    // first state.
    _verticalBar->updateBar(true);

    // Switched off only from view: the toolkit's bars still hold the range and the value that all
    // scrolling goes through.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    viewport()->setAutoFillBackground(false);

    _lastLeft = horizontalScrollBar()->value();
    _lastTop = verticalScrollBar()->value();
}

ScrollArea::~ScrollArea() {
    // The content belongs to whoever gave it: it leaves alive and without a parent.
    takeWidget();
}

int ScrollArea::scrollWidth() const {
    const QWidget *w = widget();
    return w ? qMax(w->width(), width()) : width();
}

// Never less than the area itself, so the maximum cannot be negative: content of 300 in an area of
// 400 counts as 400 and leaves nothing to scroll.
int ScrollArea::scrollHeight() const {
    const QWidget *w = widget();
    return w ? qMax(w->height(), height()) : height();
}

int ScrollArea::scrollLeftMax() const { return scrollWidth() - width(); }

int ScrollArea::scrollTopMax() const { return scrollHeight() - height(); }

// Undoes what split content needed. The slider must be disconnected, or the next split content
// would connect it a second time.
void ScrollArea::dropOther() {
    delete _other;
    _other = nullptr;
    setAlignment(Qt::Alignment());
    disconnect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ScrollArea::onVerticalScroll);
}

// Puts new content in and lets the old go undeleted; null leaves the area empty. The second part
// is created or dropped only when the content changes between plain and split, and is otherwise
// used again.
void ScrollArea::setWidget(QWidget *w) {
    if (w && w == widget()) return;
    auto *splitted = qobject_cast<SplittedWidget *>(w);
    if (_other && !splitted) {
        dropOther();
    } else if (!_other && splitted) {
        _other = new SplittedWidgetOther(this);
        _other->setAttribute(Qt::WA_OpaquePaintEvent);
        _other->resize(_verticalBar->width(), _other->height());
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
                &ScrollArea::onVerticalScroll);
        // A new child is stacked above its siblings, and the second part lies just where the
        // vertical bar is.
        _horizontalBar->raise();
        _verticalBar->raise();
    }
    // The toolkit would delete the old content; it is its owner's to delete.
    if (widget()) {
        QWidget *old = widget();
        if (_touchEnabled) {
            old->removeEventFilter(this);
            if (!_widgetAcceptsTouch) old->setAttribute(Qt::WA_AcceptTouchEvents, false);
        }
        // The base version on purpose: the area's own takeWidget would delete the second part just
        // made for the new content.
        QScrollArea::takeWidget();
    }
    if (!w) return;
    QScrollArea::setWidget(w);
    // Has to follow the toolkit's setWidget, which turns the background filling on.
    w->setAutoFillBackground(false);
    if (_touchEnabled) {
        w->installEventFilter(this);
        // Read before the attribute is forced on, so that the content can be given back as it
        // came.
        _widgetAcceptsTouch = w->testAttribute(Qt::WA_AcceptTouchEvents);
        w->setAttribute(Qt::WA_AcceptTouchEvents);
    }
    if (splitted) {
        // Right to left the second part comes first: the toolkit must keep the main part at
        // the right edge when it places the content after a scroll.
        if (rtl()) setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop);
        splitted->setOtherWidth(_verticalBar->width());
        splitted->setGeometry(rtl() ? splitted->otherWidth() : 0, 0,
                              width() - splitted->otherWidth(), splitted->height());
        connect(splitted, &SplittedWidget::resizeOther, this, &ScrollArea::onResizeOther);
        connect(splitted, qOverload<const QRect &>(&SplittedWidget::updateOther), this,
                qOverload<const QRect &>(&ScrollArea::onUpdateOther));
        connect(splitted, qOverload<const QRegion &>(&SplittedWidget::updateOther), this,
                qOverload<const QRegion &>(&ScrollArea::onUpdateOther));
        onResizeOther();
        // Right to left the second part stays at x 0, so only the other direction needs the move.
        if (!rtl()) _other->move(splitted->width(), splitted->y());
        splitted->update();
    }
}

QWidget *ScrollArea::takeWidget() {
    if (_other) dropOther();
    QWidget *w = widget();
    if (w && _touchEnabled) {
        w->removeEventFilter(this);
        if (!_widgetAcceptsTouch) w->setAttribute(Qt::WA_AcceptTouchEvents, false);
    }
    return QScrollArea::takeWidget();
}

void ScrollArea::updateColors(const style::Color &bar, const style::Color &bg,
                              const style::Color &barOver, const style::Color &bgOver) {
    _st.barColor = bar;
    _st.bgColor = bg;
    _st.barOverColor = barOver;
    _st.bgOverColor = bgOver;
    _horizontalBar->update();
    _verticalBar->update();
}

// Runs for a change of either slider and compares both with the last accepted values, so a value
// that was put back or repeated is not reported.
void ScrollArea::onScrolled() {
    myEnsureResized(widget());
    // Accepts a new value of one axis, or puts the old one back while scrolling is refused.
    auto accept = [this](QScrollBar *slider, int &last, ScrollBar *bar) {
        const int value = slider->value();
        if (value == last) return false;
        if (_disabled) {
            // This comes back into onScrolled at once, where the value equals the last one and
            // nothing more happens.
            slider->setValue(last);
            return false;
        }
        last = value;
        if (_st.hideDelay != 0) bar->hideTimeout(int64(_st.hideDelay));
        return true;
    };
    // Both axes are handled before the test below, so a change on one cannot leave the other
    // unrecorded.
    const bool horizontal = accept(horizontalScrollBar(), _lastLeft, _horizontalBar);
    const bool vertical = accept(verticalScrollBar(), _lastTop, _verticalBar);
    if (horizontal || vertical) emit scrolled();
}

void ScrollArea::scrollContentsBy(int dx, int dy) {
    // Keeps the content still in the moment between the slider's change and its being put back.
    if (_disabled) return;
    QScrollArea::scrollContentsBy(dx, dy);
}

void ScrollArea::disableScroll(bool dis) {
    _disabled = dis;
    if (dis && _st.hideDelay != 0) {
        _horizontalBar->hideTimeout(0);
        _verticalBar->hideTimeout(0);
    }
}

// A negative toBottom scrolls straight to toTop. Otherwise, going down, it moves only as far as
// needed to show toBottom and never past toTop: in an area of 400 at position 0, the range 500 to
// 600 scrolls to 200, and 500 to 1000 scrolls to 500.
void ScrollArea::scrollToY(int toTop, int toBottom) {
    // Pending layout is done first, since the maximum used below depends on the sizes.
    myEnsureResized(this);
    myEnsureResized(widget());
    toTop = snap(toTop, 0, scrollTopMax());
    int target = toTop;
    if (toBottom >= 0 && toTop >= scrollTop()) {
        toBottom = qMax(toBottom, toTop);
        if (toBottom <= scrollTop() + height()) return;
        target = qMin(toBottom - height(), toTop);
        if (target == scrollTop()) return;
    }
    verticalScrollBar()->setValue(target);
}

void ScrollArea::resizeEvent(QResizeEvent *e) {
    QScrollArea::resizeEvent(e);
    _horizontalBar->recountSize();
    _verticalBar->recountSize();
    // The sign of a skip only says whether the shadow is permanent; its size is the height of the
    // strip.
    const int topSkip = int(std::abs(_st.topShadowSkip));
    const int bottomSkip = int(std::abs(_st.bottomShadowSkip));
    _topShadow->setGeometry(0, 0, width(), topSkip);
    _bottomShadow->setGeometry(0, height() - bottomSkip, width(), bottomSkip);
    if (auto *splitted = qobject_cast<SplittedWidget *>(widget())) {
        splitted->resize(width() - splitted->otherWidth(), splitted->height());
        if (!rtl() && _other) _other->move(splitted->width(), splitted->y());
    }
    emit geometryChanged();
}

void ScrollArea::moveEvent(QMoveEvent *e) {
    QScrollArea::moveEvent(e);
    emit geometryChanged();
}

void ScrollArea::keyPressEvent(QKeyEvent *e) {
    // Alt with Up or Down belongs to the window around the area (switching chats).
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) &&
        e->modifiers().testFlag(Qt::AltModifier)) {
        e->ignore();
        return;
    }
    QScrollArea::keyPressEvent(e);
}

void ScrollArea::enterEvent(QEvent *e) {
    // While scrolling is refused the bars are not brought up.
    if (_disabled) return;
    if (_st.hideDelay != 0) {
        _horizontalBar->hideTimeout(int64(_st.hideDelay));
        _verticalBar->hideTimeout(int64(_st.hideDelay));
    }
    if (TWidget *p = tparent()) p->leaveToChildEvent(e);
    QScrollArea::enterEvent(e);
}

void ScrollArea::leaveEvent(QEvent *e) {
    if (_st.hideDelay != 0) {
        _horizontalBar->hideTimeout(0);
        _verticalBar->hideTimeout(0);
    }
    if (TWidget *p = tparent()) p->enterFromChildEvent(e);
    QScrollArea::leaveEvent(e);
}

bool ScrollArea::focusNextPrevChild(bool next) {
    // The plain widget behaviour: a newly focused child is not scrolled into view.
    return QWidget::focusNextPrevChild(next);
}

void ScrollArea::onResizeOther() {
    if (_other && widget()) _other->resize(_other->width(), widget()->height());
}

void ScrollArea::onUpdateOther(const QRect &r) {
    if (_other) _other->update(r.intersected(_other->rect()));
}

void ScrollArea::onUpdateOther(const QRegion &r) {
    if (_other) _other->update(r.intersected(_other->rect()));
}

// The second part does not move with the content by itself. At scroll position 120 the content's y
// is -120, and the second part takes the same.
void ScrollArea::onVerticalScroll() {
    if (_other && widget()) _other->move(_other->x(), widget()->y());
}

// Touchpads and other devices are left to the toolkit. Only the start of a touch is tested against
// the controls: if a control has it, _fingerDown stays false and touchEvent ignores the updates
// and the end.
bool ScrollArea::takesTouch(QTouchEvent *e) const {
    if (!_touchEnabled || !e->device() || e->device()->type() != QTouchDevice::TouchScreen) {
        return false;
    }
    // A touch that begins on a control inside the content is that control's.
    if (e->type() == QEvent::TouchBegin && widget() && !e->touchPoints().isEmpty()) {
        const QPoint p = widget()->mapFromGlobal(e->touchPoints().first().screenPos().toPoint());
        if (widget()->childAt(p)) return false;
    }
    return true;
}

bool ScrollArea::viewportEvent(QEvent *e) {
    if (isTouchEvent(e->type())) {
        auto *touch = static_cast<QTouchEvent *>(e);
        if (takesTouch(touch)) {
            touchEvent(touch);
            touch->accept();
            return true;
        }
    }
    return QScrollArea::viewportEvent(e);
}

bool ScrollArea::eventFilter(QObject *obj, QEvent *e) {
    // The toolkit's own filter runs first, as it follows the size of the content through it.
    const bool result = QScrollArea::eventFilter(obj, e);
    if (obj == widget() && isTouchEvent(e->type())) {
        auto *touch = static_cast<QTouchEvent *>(e);
        if (takesTouch(touch)) {
            touchEvent(touch);
            touch->accept();
            return true;
        }
    }
    return result;
}

// Until the finger has moved the drag distance nothing scrolls. Then FollowFinger moves the
// content with it, lifting it starts Glide, and a touch during a glide gives GlideTouched, where
// the finger changes the speed or, by resting, stops the content.
void ScrollArea::touchEvent(QTouchEvent *e) {
    const auto &points = e->touchPoints();
    if (!points.isEmpty()) {
        // The first finger alone counts. The old position is kept before the new one is stored, as
        // the step is their difference.
        _lastPos = _currentPos;
        _currentPos = points.first().screenPos().toPoint();
    }
    switch (e->type()) {
    case QEvent::TouchBegin:
        if (_fingerDown || points.isEmpty()) return;
        _fingerDown = true;
        if (_touchMode == TouchMode::Glide) {
            // _gestureScrolling is still true from the gesture that began the glide, so the finger
            // acts at once, without the drag distance.
            _touchMode = TouchMode::GlideTouched;
            _awaitingBoost = true;
            _boostTime = getms();
            touchUpdateSpeed();
        } else {
            _gestureScrolling = false;
        }
        _gestureStart = _lastPos = _currentPos;
        break;
    case QEvent::TouchUpdate:
        if (!_fingerDown) return;
        if (!_gestureScrolling &&
            (_currentPos - _gestureStart).manhattanLength() >= QApplication::startDragDistance()) {
            _gestureScrolling = true;
            touchUpdateSpeed();
        }
        if (_gestureScrolling) {
            if (_touchMode == TouchMode::FollowFinger) {
                touchScrollUpdated(_currentPos);
            } else if (_touchMode == TouchMode::GlideTouched) {
                // The content keeps gliding and the finger only feeds the speed; once that drops
                // to nothing the content follows the finger again.
                touchUpdateSpeed();
                _boostTime = getms();
                if (_speed.isNull()) _touchMode = TouchMode::FollowFinger;
            }
        }
        break;
    case QEvent::TouchEnd:
        if (!_fingerDown) return;
        _fingerDown = false;
        if (_gestureScrolling) {
            if (_touchMode == TouchMode::FollowFinger) {
                _touchMode = TouchMode::Glide;
                // Makes the next speed measurement start afresh instead of counting the time
                // between two touches.
                _lastPosValid = false;
                _glideTimer.start(kGlideIntervalMs);
                _glideTime = getms();
            } else if (_touchMode == TouchMode::GlideTouched) {
                _touchMode = TouchMode::Glide;
                _awaitingBoost = false;
                _lastPosValid = false;
            }
        }
        break;
    case QEvent::TouchCancel:
        _fingerDown = false;
        _gestureScrolling = false;
        _touchMode = TouchMode::FollowFinger;
        break;
    default: break;
    }
}

void ScrollArea::touchScrollUpdated(const QPoint &screenPos) {
    _currentPos = screenPos;
    // Scrolling comes before the speed update, which sets _lastPos to the current position and
    // would leave no step to scroll.
    touchScroll(_currentPos - _lastPos);
    touchUpdateSpeed();
}

// Vertical only. A finger moving down 30 pixels lowers the position by 30. False means nothing
// moved, by which a glide learns that it has reached an end.
bool ScrollArea::touchScroll(const QPoint &delta) {
    const int top = scrollTop();
    const int newTop = snap(top - delta.y(), 0, scrollTopMax());
    if (newTop == top) return false;
    scrollToY(newTop);
    return true;
}

// The first call only records the time and place. After that, 10 pixels in 16 ms give 10 * 62 =
// 620 pixels per second, and with an earlier speed of 400 the average is 100 + 465 = 565: the new
// speed weighs three quarters, which evens out jitter.
void ScrollArea::touchUpdateSpeed() {
    const uint64 now = getms();
    if (_lastPosValid) {
        const int elapsed = int(now - _speedTime);
        if (elapsed != 0) {
            QPoint v = (_currentPos - _lastPos) * (1000 / elapsed);
            if (std::abs(v.x()) < kMinSpeed) v.setX(0);
            if (std::abs(v.y()) < kMinSpeed) v.setY(0);
            if (_speed.isNull()) {
                _speed = v;
            } else {
                const QPoint o = _speed;
                const int x = o.x() / 4 + v.x() * 3 / 4;
                const int y = o.y() / 4 + v.y() * 3 / 4;
                _speed = QPoint(snap(x, -kMaxAveragedSpeed, kMaxAveragedSpeed),
                                snap(y, -kMaxAveragedSpeed, kMaxAveragedSpeed));
            }
        }
    } else {
        _lastPosValid = true;
    }
    _speedTime = now;
    _lastPos = _currentPos;
}

void ScrollArea::touchResetSpeed() {
    _speed = QPoint();
    _lastPosValid = false;
}

// Takes one pixel per second off for each millisecond, stopping at zero: after 15 ms a speed of
// 100 is 85, and -10 is 0.
void ScrollArea::touchDeaccelerate(int32 elapsed) {
    auto slow = [elapsed](int s) {
        return (s > 0) ? qMax(0, s - elapsed) : (s < 0 ? qMin(0, s + elapsed) : 0);
    };
    _speed = QPoint(slow(_speed.x()), slow(_speed.y()));
}

void ScrollArea::onTouchScrollTimer() {
    const uint64 now = getms();
    // The finger has rested on the glide without boosting it, so the content stops under it.
    if (_touchMode == TouchMode::GlideTouched && _awaitingBoost &&
        now - _boostTime > kBoostRestMs) {
        _touchMode = TouchMode::FollowFinger;
        touchResetSpeed();
    } else if (_touchMode == TouchMode::Glide || _touchMode == TouchMode::GlideTouched) {
        const int elapsed = int(now - _glideTime);
        const QPoint delta(qRound(_speed.x() * double(elapsed) / 1000.),
                           qRound(_speed.y() * double(elapsed) / 1000.));
        const bool moved = touchScroll(delta);
        // Ends at either edge of the content, and also when a step rounds to nothing: 33 pixels
        // per second over 15 ms is 0.495, which gives 0.
        if (_speed.isNull() || !moved) {
            _touchMode = TouchMode::FollowFinger;
            _gestureScrolling = false;
            _glideTimer.stop();
        } else {
            _glideTime = now;
        }
        touchDeaccelerate(elapsed);
    }
}
