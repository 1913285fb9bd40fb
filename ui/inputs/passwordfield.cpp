/*
 * Sets the echo mode and the input-method attribute once the base is built; the rest is inherited.
 */
#include "ui/inputs/passwordfield.h"

PasswordField::PasswordField(QWidget *parent, const style::InputField &st,
                             const QString &placeholder, const QString &value)
    : MaskedInputField(parent, st, placeholder, value) {
    setEchoMode(QLineEdit::Password);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}
