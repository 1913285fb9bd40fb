/*
 * Inherits its behaviour from the flat input and changes only the echo mode and the input-method
 * attribute.
 */
#include "ui/inputs/passwordflatinput.h"

PasswordFlatInput::PasswordFlatInput(QWidget *parent, const style::flatInput &st,
                                     const QString &placeholder, const QString &value)
    : FlatInput(parent, st, placeholder, value) {
    setEchoMode(QLineEdit::Password);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}
