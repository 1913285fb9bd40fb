/*
 * Runs a line editor's signals through a correction step and keeps the last accepted text and
 * cursor beside the editor's own. A user edit arrives in onTextEdited(), which compares the stored
 * state with the editor's, lets correctValue() rewrite it and reports changed(). Programmatic
 * changes reach only onTextChange(), so they refresh the stored text without correction or report.
 * Painting is split: the decoration draws the line and the placeholder, then the base editor draws
 * text and cursor on top.
 */
#include "ui/inputs/maskedinputfield.h"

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

// The base constructor sets the text before any signal is connected, so the last text and cursor
// are filled in by hand, the cursor at the end of the value.
MaskedInputField::MaskedInputField(QWidget *parent, const style::InputField &st,
                                   const QString &placeholder, const QString &value)
    : QLineEdit(value, parent),
      _st(st),
      _lastText(value),
      _lastCursor(value.size()),
      _fullPlaceholder(placeholder),
      _decoration(this,
                  {st.duration, st.borderColor, st.borderActiveColor, st.borderErrorColor,
                   st.placeholderColor, st.placeholderActiveColor, int(st.placeholderShift)},
                  value.isEmpty()),
      _textMargins(st.textMargins),
      _touch(new Ui::InputTouch(this, [this](QContextMenuEvent *e) { contextMenuEvent(e); })) {
    resize(int(_st.width), int(_st.height));
    setFont(_st.font->qfont);
    setAlignment(_st.textAlign);
    QPalette p(palette());
    p.setColor(QPalette::Text, _st.textColor->color);
    setPalette(p);
    // paintEvent() fills the whole exposed area itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    connect(this, &QLineEdit::textChanged, this, &MaskedInputField::onTextChange);
    connect(this, &QLineEdit::cursorPositionChanged, this,
            &MaskedInputField::onCursorPositionChanged);
    connect(this, &QLineEdit::textEdited, this, &MaskedInputField::onTextEdited);
    connect(this, &QLineEdit::selectionChanged, this, [] { Ui::updateGlobalMenu(); });

    setStyle(Ui::InputStyle<MaskedInputField>::instance());
    // The editor's own margins are zeroed; the ones from the style are kept in _textMargins and
    // reach the drawing through getTextRect().
    QLineEdit::setTextMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_AcceptTouchEvents);

    // This is the class's own setTextMargins(), which also cuts the placeholder to fit. It needs
    // the width set by resize() above.
    setTextMargins(_st.textMargins);
    updatePlaceholder();
}

MaskedInputField::~MaskedInputField() = default;

// The base call emits textChanged, so _lastText is already the new text when updatePlaceholder()
// reads it. textEdited is not emitted, so neither correctValue() nor changed() follows.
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

// Turning it on also ends a running placeholder animation; turning it off affects only later
// changes.
void MaskedInputField::setPlaceholderFast(bool fast) {
    _placeholderFast = fast;
    if (_placeholderFast) _decoration.finishPlaceholder();
}

void MaskedInputField::updatePlaceholder() {
    _decoration.setPlaceholderVisible(_lastText.isEmpty(), _placeholderFast);
}

void MaskedInputField::setTextMargins(const QMargins &margins) {
    _textMargins = margins;
    elidePlaceholder();
}

// The room is what both pairs of side margins leave, less one pixel: 300 wide with text margins of
// 2 and placeholder margins of 5 on each side gives 285.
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
    p.setPen(_decoration.placeholderColor());
}

void MaskedInputField::showError() {
    _decoration.setError(true);
    if (!hasFocus()) setFocus();
}

void MaskedInputField::moveToLeft(int x, int y, int outerw) {
    moveWidgetToLeft(this, x, y, outerw);
}

TWidget *MaskedInputField::tparent() const { return Ui::inputParent(this); }

void MaskedInputField::onTextChange(const QString &) {
    // The editor's own text: see FlatInput::onTextChange.
    _lastText = text();
    // Any change of the text clears the error, whether typed or set by code.
    if (_decoration.error()) _decoration.setError(false);
    Ui::updateGlobalMenu();
}

void MaskedInputField::onCursorPositionChanged(int, int position) { _lastCursor = position; }

// The editor emits textEdited before textChanged and before the cursor signal, so _lastText and
// _lastCursor still describe the state before the edit. Both are updated before changed() goes
// out, so a slot reads the new text. If the correction turns "12x" back into "12", the texts
// compare equal and nothing is reported.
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

// The cursor is set after the text, because replacing the text moves it. While _correcting is set,
// onTextEdited() returns at once, which stops the correction from correcting itself.
void MaskedInputField::setCorrectedText(const QString &text, int cursor) {
    Ui::correctLineEditText(this, text, _correcting);
    if (cursorPosition() != cursor) setCursorPosition(cursor);
}

bool MaskedInputField::event(QEvent *e) {
    if (Ui::InputTouch::isScreenTouch(e)) {
        auto *touch = static_cast<QTouchEvent *>(e);
        touchEvent(touch);
        _touch->forwardAsMouse(touch);
        // Accepting the touch and returning true keeps the base editor from handling it a second
        // time, after it was already forwarded as mouse input.
        touch->accept();
        return true;
    }
    return QLineEdit::event(e);
}

void MaskedInputField::touchEvent(QTouchEvent *e) { _touch->touchEvent(e); }

void MaskedInputField::keyPressEvent(QKeyEvent *e) {
    // Taken before the base handles the key, since its signals overwrite both members.
    const QString was = _lastText;
    const int wasCursor = _lastCursor;
    const bool ctrlShift = Ui::ctrlShiftHeld(e);
    if (_customUpDown && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
        // An ignored key event goes on to the parent widget.
        e->ignore();
    } else {
        QLineEdit::keyPressEvent(e);
    }

    QString now = text();
    int nowCursor = cursorPosition();
    // Nothing moved, so no signal has run the hook: Backspace at position 0 is such a key. The
    // hook is called here so that a subclass can still react to it.
    if (now == was && nowCursor == wasCursor) {
        correctValue(was, wasCursor, now, nowCursor);
        _lastText = now;
        _lastCursor = nowCursor;
        if (was != _lastText) emit changed();
        updatePlaceholder();
    }
    if (e->key() == Qt::Key_Escape) {
        // Escape is left unaccepted, so the parent widget sees it as well as the listeners of
        // cancelled().
        e->ignore();
        emit cancelled();
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit submitted(ctrlShift);
    }
}

void MaskedInputField::focusInEvent(QFocusEvent *e) {
    // The decoration changes first and the signal goes last, so a slot finds the field already in
    // its focused state.
    _decoration.setFocused(true);
    QLineEdit::focusInEvent(e);
    emit focused();
}

void MaskedInputField::focusOutEvent(QFocusEvent *e) {
    _decoration.setFocused(false);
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
        // The block ends this painter before the base opens its own, as a widget takes only one
        // active painter at a time.
        Painter p(this);
        const QRect r = rect().intersected(e->rect());
        p.fillRect(r, st::white->brush);
        _decoration.paintBorder(p, width(), height(), int(_st.borderWidth),
                                int(_st.borderActiveWidth));
        if (_st.icon.pxWidth()) p.drawSpriteLeft(_st.iconPos, width(), _st.icon);
        p.setClipRect(r);
        paintPlaceholder(p);
    }
    QLineEdit::paintEvent(e);
}

void MaskedInputField::paintPlaceholder(Painter &p) {
    _decoration.paintPlaceholder(p, placeholderRect(), width(), _st.font, _placeholder,
                                 _st.placeholderAlign);
}

void MaskedInputField::resizeEvent(QResizeEvent *e) {
    // The room for the placeholder depends on the width, so it is cut again from the full text.
    elidePlaceholder();
    QLineEdit::resizeEvent(e);
}

void MaskedInputField::contextMenuEvent(QContextMenuEvent *e) {
    Ui::popupInputMenu(createStandardContextMenu(), e->globalPos());
}
