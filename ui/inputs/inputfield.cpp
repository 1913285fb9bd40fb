#include "ui/inputs/inputfield.h"

InputField::InputField(QWidget *parent, const style::InputField &st, const QString &placeholder,
                       const QString &value)
    : LabelledInput(parent, LabelledInputLook::of(st),
                    Kind{true, int(st.height), st.textAlign, -1., -1.}, placeholder, value),
      _st(st) {
    setInitialText(value);
}

void InputField::setPlaceholder(const QString &placeholder) { setFullPlaceholder(placeholder); }

void InputField::setFocus() {
    _inner->setFocus();
    QTextCursor c = _inner->textCursor();
    c.movePosition(QTextCursor::End);
    _inner->setTextCursor(c);
}

void InputField::clear() {
    _inner->clear();
    updatePlaceholder();
}

void InputField::setText(const QString &text) {
    _inner->setPlainText(text);
    updatePlaceholder();
}

void InputField::selectAll() {
    QTextCursor c = _inner->textCursor();
    c.setPosition(0);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    _inner->setTextCursor(c);
}

void InputField::paintIcon(Painter &p) {
    if (_st.icon.pxWidth()) p.drawSpriteLeft(_st.iconPos, width(), _st.icon);
}
