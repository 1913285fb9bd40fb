#include "ui/inputs/maskedinputfield.h"

#include "core/rtl.h"
#include "ui/inputs/globalmenu.h"
#include "ui/inputs/inputcommon.h"
#include "ui/inputs/inputstyle.h"
#include "ui/inputs/inputtouch.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QTouchEvent>

MaskedInputField::MaskedInputField(QWidget *parent, const style::InputField &st,
                                   const QString &placeholder, const QString &value)
    : QLineEdit(value, parent),
      _st(st),
      _lastText(value),
      _lastCursor(value.size()),
      _fullPlaceholder(placeholder),
      _placeholderVisible(value.isEmpty()),
      _placeholderShift(_placeholderVisible ? 0 : int(st.placeholderShift)),
      _placeholderOpacity(_placeholderVisible ? 1. : 0.),
      _placeholderColor(st.placeholderColor->color),
      _a_placeholderFg(animFunc(this, &MaskedInputField::animStep_placeholderFg)),
      _a_placeholderShift(animFunc(this, &MaskedInputField::animStep_placeholderShift)),
      _borderOpacity(0.),
      _borderColor(st.borderColor->color),
      _a_border(animFunc(this, &MaskedInputField::animStep_border)),
      _textMargins(st.textMargins),
      _touch(new Ui::InputTouch(this, [this](QContextMenuEvent *e) { contextMenuEvent(e); })) {
    resize(int(_st.width), int(_st.height));
    setFont(_st.font->qfont);
    setAlignment(_st.textAlign);
    QPalette p(palette());
    p.setColor(QPalette::Text, _st.textColor->color);
    setPalette(p);
    setAttribute(Qt::WA_OpaquePaintEvent);

    connect(this, &QLineEdit::textChanged, this, &MaskedInputField::onTextChange);
    connect(this, &QLineEdit::cursorPositionChanged, this,
            &MaskedInputField::onCursorPositionChanged);
    connect(this, &QLineEdit::textEdited, this, &MaskedInputField::onTextEdited);
    connect(this, &QLineEdit::selectionChanged, this, [] { Ui::updateGlobalMenu(); });

    setStyle(Ui::InputStyle<MaskedInputField>::instance());
    QLineEdit::setTextMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_AcceptTouchEvents);

    setTextMargins(_st.textMargins);
    updatePlaceholder();
}

MaskedInputField::~MaskedInputField() = default;

void MaskedInputField::setText(const QString &text) {
    QLineEdit::setText(text);
    updatePlaceholder();
}

bool MaskedInputField::setPlaceholder(const QString &placeholder) {
    if (_fullPlaceholder == placeholder) return false;
    _fullPlaceholder = placeholder;
    elidePlaceholder();
    update();
    return true;
}

void MaskedInputField::setPlaceholderFast(bool fast) {
    _placeholderFast = fast;
    if (_placeholderFast) {
        _placeholderShift = anim::ivalue(_placeholderVisible ? 0 : int(_st.placeholderShift));
        _placeholderOpacity = anim::fvalue(_placeholderVisible ? 1. : 0.);
        update();
    }
}

void MaskedInputField::updatePlaceholder() {
    const bool visible = _lastText.isEmpty();
    if (visible == _placeholderVisible) return;
    _placeholderVisible = visible;
    if (_placeholderFast) {
        _placeholderShift = anim::ivalue(visible ? 0 : int(_st.placeholderShift));
        _placeholderOpacity = anim::fvalue(visible ? 1. : 0.);
        update();
    } else {
        _placeholderShift.start(visible ? 0 : int(_st.placeholderShift));
        _placeholderOpacity.start(visible ? 1. : 0.);
        _a_placeholderShift.start();
    }
}

void MaskedInputField::setTextMargins(const QMargins &margins) {
    _textMargins = margins;
    elidePlaceholder();
}

void MaskedInputField::elidePlaceholder() {
    const QMargins &p = _st.placeholderMargins;
    const int room =
        width() - _textMargins.left() - _textMargins.right() - p.left() - p.right() - 1;
    _placeholder = Ui::elidePlaceholder(_st.font, _fullPlaceholder, room);
}

QRect MaskedInputField::getTextRect() const { return Ui::inputTextRect(rect(), _textMargins); }

QRect MaskedInputField::placeholderRect() const {
    return rect().marginsRemoved(_st.textMargins + _st.placeholderMargins);
}

void MaskedInputField::placeholderPreparePaint(Painter &p) {
    p.setFont(_st.font);
    p.setPen(_placeholderColor.current());
}

void MaskedInputField::showError() {
    _error = true;
    if (hasFocus()) {
        startBorderAnimation();
    } else {
        setFocus();
    }
}

void MaskedInputField::moveToLeft(int x, int y, int outerw) {
    moveWidgetToLeft(this, x, y, outerw);
}

TWidget *MaskedInputField::tparent() const { return Ui::inputParent(this); }

void MaskedInputField::startBorderAnimation() {
    _borderColor.start(_error     ? _st.borderErrorColor->color
                       : _focused ? _st.borderActiveColor->color
                                  : _st.borderColor->color);
    _borderOpacity.start((_error || _focused) ? 1. : 0.);
    _a_border.start();
}

bool MaskedInputField::animStep_placeholderFg(double ms) {
    const double dt = anim::progress(ms, _st.duration);
    const bool goOn = dt < 1.;
    if (goOn) {
        _placeholderColor.update(dt, anim::linear);
    } else {
        _placeholderColor.finish();
    }
    update();
    return goOn;
}

bool MaskedInputField::animStep_placeholderShift(double ms) {
    const double dt = anim::progress(ms, _st.duration);
    const bool goOn = dt < 1.;
    if (goOn) {
        _placeholderShift.update(dt, anim::linear);
        _placeholderOpacity.update(dt, anim::linear);
    } else {
        _placeholderShift.finish();
        _placeholderOpacity.finish();
    }
    update();
    return goOn;
}

bool MaskedInputField::animStep_border(double ms) {
    const double dt = anim::progress(ms, _st.duration);
    const bool goOn = dt < 1.;
    if (goOn) {
        _borderColor.update(dt, anim::linear);
        _borderOpacity.update(dt, anim::linear);
    } else {
        _borderColor.finish();
        _borderOpacity.finish();
    }
    update();
    return goOn;
}

void MaskedInputField::onTextChange(const QString &) {
    // The editor's own text: see FlatInput::onTextChange.
    _lastText = text();
    if (_error) {
        _error = false;
        startBorderAnimation();
    }
    Ui::updateGlobalMenu();
}

void MaskedInputField::onCursorPositionChanged(int, int position) { _lastCursor = position; }

void MaskedInputField::onTextEdited() {
    if (_correcting) return;
    const QString was = _lastText;
    const int wasCursor = _lastCursor;
    QString now = text();
    int nowCursor = cursorPosition();
    correctValue(was, wasCursor, now, nowCursor);
    _lastText = now;
    _lastCursor = nowCursor;
    if (was != _lastText) emit changed();
    updatePlaceholder();
    Ui::updateGlobalMenu();
}

void MaskedInputField::onTouchTimer() { _touch->onTouchTimer(); }

void MaskedInputField::correctValue(const QString &, int, QString &, int &) {}

void MaskedInputField::setCorrectedText(const QString &text, int cursor) {
    Ui::correctLineEditText(this, text, _correcting);
    if (cursorPosition() != cursor) setCursorPosition(cursor);
}

bool MaskedInputField::event(QEvent *e) {
    if (Ui::InputTouch::isScreenTouch(e)) {
        auto *touch = static_cast<QTouchEvent *>(e);
        touchEvent(touch);
        _touch->forwardAsMouse(touch);
        touch->accept();
        return true;
    }
    return QLineEdit::event(e);
}

void MaskedInputField::touchEvent(QTouchEvent *e) { _touch->touchEvent(e); }

void MaskedInputField::keyPressEvent(QKeyEvent *e) {
    const QString was = _lastText;
    const int wasCursor = _lastCursor;
    const bool ctrlShift = Ui::ctrlShiftHeld(e);
    if (_customUpDown && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
        e->ignore();
    } else {
        QLineEdit::keyPressEvent(e);
    }

    QString now = text();
    int nowCursor = cursorPosition();
    if (now == was && nowCursor == wasCursor) {
        correctValue(was, wasCursor, now, nowCursor);
        _lastText = now;
        _lastCursor = nowCursor;
        if (was != _lastText) emit changed();
        updatePlaceholder();
    }
    if (e->key() == Qt::Key_Escape) {
        e->ignore();
        emit cancelled();
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit submitted(ctrlShift);
    }
}

void MaskedInputField::focusInEvent(QFocusEvent *e) {
    if (!_focused) {
        _focused = true;
        _placeholderColor.start(_st.placeholderActiveColor->color);
        _a_placeholderFg.start();
        startBorderAnimation();
    }
    QLineEdit::focusInEvent(e);
    emit focused();
}

void MaskedInputField::focusOutEvent(QFocusEvent *e) {
    if (_focused) {
        _focused = false;
        _placeholderColor.start(_st.placeholderColor->color);
        _a_placeholderFg.start();
        startBorderAnimation();
    }
    QLineEdit::focusOutEvent(e);
    emit blurred();
}

void MaskedInputField::enterEvent(QEvent *e) {
    Ui::inputEntered(this, e);
    QLineEdit::enterEvent(e);
}

void MaskedInputField::leaveEvent(QEvent *e) {
    Ui::inputLeft(this, e);
    QLineEdit::leaveEvent(e);
}

void MaskedInputField::paintEvent(QPaintEvent *e) {
    {
        Painter p(this);
        const QRect r = rect().intersected(e->rect());
        p.fillRect(r, st::white->brush);
        const int b = int(_st.borderWidth);
        if (b) p.fillRect(0, height() - b, width(), b, _st.borderColor->brush);
        const int a = int(_st.borderActiveWidth);
        if (a && _borderOpacity.current() > 0.) {
            p.setOpacity(_borderOpacity.current());
            p.fillRect(0, height() - a, width(), a, _borderColor.current());
            p.setOpacity(1.);
        }
        if (_st.icon.pxWidth()) p.drawSpriteLeft(_st.iconPos, width(), _st.icon);
        p.setClipRect(r);
        paintPlaceholder(p);
    }
    QLineEdit::paintEvent(e);
}

void MaskedInputField::paintPlaceholder(Painter &p) {
    const bool shifting = _a_placeholderShift.animating();
    if (!_placeholderVisible && !shifting) return;
    p.save();
    if (shifting) p.setOpacity(_placeholderOpacity.current());
    QRect r = placeholderRect();
    r.moveLeft(r.left() + _placeholderShift.current());
    if (rtl()) r.moveLeft(width() - r.left() - r.width());
    placeholderPreparePaint(p);
    p.drawText(r, _placeholder, QTextOption(_st.placeholderAlign));
    p.restore();
}

void MaskedInputField::resizeEvent(QResizeEvent *e) {
    elidePlaceholder();
    QLineEdit::resizeEvent(e);
}

void MaskedInputField::contextMenuEvent(QContextMenuEvent *e) {
    Ui::popupInputMenu(createStandardContextMenu(), e->globalPos());
}
