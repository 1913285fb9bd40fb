#pragma once

// The masked field with its characters hidden, for passwords and passcodes. It takes no
// input-method composition, its context menu keeps Copy and Cut disabled (as the editor does
// in password mode, along with the copy keys), and nothing of its text is ever logged.

#include "ui/inputs/maskedinputfield.h"

class PasswordField : public MaskedInputField {
public:
    PasswordField(QWidget *parent, const style::InputField &st,
                  const QString &placeholder = QString(), const QString &value = QString());
};
