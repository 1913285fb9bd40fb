/*
 * Lays out the six forms of one emoji in a strip, follows the pointer over them and reports the
 * one picked. showEmoji() fills the forms and calls showStart(); a mouse release ends in
 * hideStart(), and hidden() is emitted once the strip is gone. While _cache holds a picture, the
 * strip is fading and is painted from it; when it is null, the forms are drawn live with their
 * highlights. animStep() serves both the fade and the highlights, and updateSelected() derives the
 * form from _lastMousePos, which has to be set first.
 */
#include "chat/EmojiColorPicker.h"

#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "chat/EmojiPanInner.h"
#include "core/settings.h"
#include "ui/style/style_auto.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>

namespace {

// The skin-tone modifiers U+1F3FB..U+1F3FF as surrogate pairs, in the order of the forms.
constexpr uint32 kModifiers[EmojiColorPicker::kFormCount - 1] = {
    0xD83CDFFBU, 0xD83CDFFCU, 0xD83CDFFDU, 0xD83CDFFEU, 0xD83CDFFFU};

int padding() { return int(st::emojiColorsPadding); }
int separator() { return int(st::emojiColorsSep); }
int shadowWidth() { return st::dropdownDef.shadow.pxWidth(); }
int shadowHeight() { return st::dropdownDef.shadow.pxHeight(); }

} // namespace

EmojiColorPicker::EmojiColorPicker()
    : TWidget(nullptr), a_opacity(0.), _shadow(st::dropdownDef.shadow) {
    const QSize cell = st::emojiPanSize;
    resize(kFormCount * cell.width() + 4 * padding() + separator() + 2 * shadowWidth(),
           2 * padding() + cell.height() + 2 * shadowHeight());
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

QRect EmojiColorPicker::innerRect() const {
    return rect().marginsRemoved(
        QMargins(shadowWidth(), shadowHeight(), shadowWidth(), shadowHeight()));
}

QRect EmojiColorPicker::formRect(int i) const {
    const QSize cell = st::emojiPanSize;
    int x = shadowWidth() + padding() + i * cell.width();
    // The gap after the plain emoji is padding, separator, padding. With cells 40 wide, a padding
    // of 5, a separator of 1 and a shadow of 10, form 0 starts at 15, form 1 at 66 and form 5 at
    // 226, in a strip 281 wide.
    if (i > 0) x += 2 * padding() + separator();
    return myrtlrect(x, shadowHeight() + padding(), cell.width(), cell.height());
}

void EmojiColorPicker::showEmoji(uint32 code) {
    const EmojiData *e = emojiGet(code);
    if (!e || e == TwoSymbolEmoji || !e->color) return;
    _ignoreShow = false;
    _variants[0] = e;
    for (int i = 1; i < kFormCount; ++i) _variants[i] = emojiGet(e, kModifiers[i - 1]);
    // The old picture shows the previous forms; dropping it lets showStart() take a new one.
    _cache = QPixmap();
    showStart();
}

void EmojiColorPicker::showStart() {
    if (_ignoreShow) return;
    _hiding = false;
    if (!isHidden() && a_opacity.current() == 1.) {
        // Already fully opaque, so a fade that has not moved yet is dropped, and its picture with
        // it, to paint live again.
        if (animating()) {
            anim::stop(this);
            _cache = QPixmap();
        }
        return;
    }
    if (_cache.isNull()) {
        _cache = myGrab(this, innerRect());
        clearSelection(true);
    }
    show();
    a_opacity.start(1.);
    anim::start(this);
}

void EmojiColorPicker::hideStart(bool fast) {
    if (fast) {
        clearSelection(true);
        anim::stop(this);
        a_opacity = anim::fvalue(0.);
        _cache = QPixmap();
        hide();
        emit hidden();
        return;
    }
    if (_cache.isNull()) {
        // Taken before the selection is cleared, so a lit form stays lit in the picture as it
        // fades.
        _cache = myGrab(this, innerRect());
        clearSelection(true);
    }
    _hiding = true;
    a_opacity.start(0.);
    anim::start(this);
}

bool EmojiColorPicker::animStep(double ms) {
    bool fading = false;
    if (!_cache.isNull()) {
        const double dt = anim::progress(ms, st::dropdownDef.duration);
        if (dt >= 1.) {
            a_opacity.finish();
            _cache = QPixmap();
            if (_hiding) {
                hide();
                emit hidden();
            } else {
                // A pointer already resting on the strip sends no move, so its position is read
                // here.
                _lastMousePos = QCursor::pos();
                updateSelected();
            }
        } else {
            a_opacity.update(dt, anim::linear);
            fading = true;
        }
        update();
    }
    QRect touched;
    const bool hovering = _fades.step(getms(), st::emojiPanDuration, [&](int i, double value) {
        if (i < 0 || i >= kFormCount) return;
        _hovers[i] = value;
        touched |= formRect(i);
    });
    if (!touched.isNull()) update(touched);
    return fading || hovering;
}

void EmojiColorPicker::updateSelected() {
    int selected = -1;
    const QPoint p = mapFromGlobal(_lastMousePos);
    const QSize cell = st::emojiPanSize;
    // Mirrored for right-to-left, so the steps below can measure from the left in both directions.
    const int x = rtl() ? width() - 1 - p.x() : p.x();
    const int y = p.y() - shadowHeight() - padding();
    if (y >= 0 && y < cell.height()) {
        const int plain = x - shadowWidth() - padding();
        if (plain >= 0 && plain < cell.width()) {
            selected = 0;
        } else {
            // With cells of 40, a padding of 5, a separator of 1 and a shadow of 10, an x of 150
            // gives plain 135, tones 84 and form 84 / 40 + 1 = 3; an x of 60 falls in the gap and
            // selects nothing.
            const int tones = plain - (cell.width() + 2 * padding() + separator());
            if (tones >= 0 && tones < (kFormCount - 1) * cell.width()) {
                selected = tones / cell.width() + 1;
            }
        }
    }
    if (selected == _selected) return;
    const bool first = _fades.move(_selected, selected, getms());
    _selected = selected;
    setCursor(_selected >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A running animation picks up the new highlight in its next animStep().
    if (first && !animating()) anim::start(this);
}

void EmojiColorPicker::clearSelection(bool fast) {
    _pressedSel = -1;
    // A point above and outside the cells, so that updateSelected() finds no form.
    _lastMousePos = mapToGlobal(QPoint(-10, -10));
    if (fast) {
        _selected = -1;
        for (double &value : _hovers) value = 0.;
        _fades.clear();
    } else {
        updateSelected();
    }
}

void EmojiColorPicker::mousePressEvent(QMouseEvent *e) {
    _lastMousePos = e->globalPos();
    updateSelected();
    _pressedSel = _selected;
}

void EmojiColorPicker::mouseMoveEvent(QMouseEvent *e) {
    _lastMousePos = e ? e->globalPos() : QCursor::pos();
    updateSelected();
}

void EmojiColorPicker::mouseReleaseEvent(QMouseEvent *e) {
    _lastMousePos = e ? e->globalPos() : QCursor::pos();
    const int pressed = _pressedSel;
    _pressedSel = -1;
    updateSelected();
    // A press in the grid (none here) or on the same form picks it; a press on one form
    // and a release on another picks nothing.
    if (_selected >= 0 && (pressed < 0 || pressed == _selected) && _variants[_selected]) {
        emit emojiSelected(_variants[_selected]);
    }
    // Until the next showEmoji(), showStart() does nothing, so a pointer entering during this fade
    // cannot bring the strip back.
    _ignoreShow = true;
    hideStart();
}

void EmojiColorPicker::enterEvent(QEvent *e) {
    if (_hiding && !_cache.isNull()) showStart();
    TWidget::enterEvent(e);
}

void EmojiColorPicker::paintEvent(QPaintEvent *e) {
    Painter p(this);
    if (!_cache.isNull()) p.setOpacity(a_opacity.current());
    const QRect r = e->rect();
    p.setClipRect(r);
    const QRect inner = innerRect();
    _shadow.paint(p, inner, int(st::dropdownDef.shadowShift));
    if (!_cache.isNull()) {
        // The picture covers only the inner area; the shadow around it is painted afresh each
        // time.
        p.drawPixmap(inner.topLeft(), _cache);
        return;
    }
    p.fillRect(r.intersected(inner), st::white->brush);
    const int sepX = shadowWidth() + 2 * padding() + st::emojiPanSize.width();
    p.fillRect(
        myrtlrect(sepX, shadowHeight() + padding(), separator(), inner.height() - 2 * padding()),
        st::emojiColorsSepColor->brush);
    if (!_variants[0]) return;
    for (int i = 0; i < kFormCount; ++i) drawVariant(p, i);
}

void EmojiColorPicker::drawVariant(Painter &p, int i) {
    const QRect cell = formRect(i);
    if (_hovers[i] > 0.) {
        p.setOpacity(_hovers[i]);
        App::roundRect(p, cell, st::emojiPanHover, App::EmojiPanHoverCorners);
        // The highlight alone is translucent; the emoji over it is drawn at full strength.
        p.setOpacity(1.);
    }
    emojiDrawLarge(p, cell, _variants[i]);
}
