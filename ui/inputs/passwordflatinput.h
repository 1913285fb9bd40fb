#pragma once

// The flat input with its characters hidden, for passwords. It takes no input-method
// composition, its context menu keeps Copy and Cut disabled (as the editor does in password
// mode, along with the copy keys), and nothing of its text is ever logged.

#include "ui/inputs/flatinput.h"

class PasswordFlatInput : public FlatInput {
public:
    PasswordFlatInput(QWidget *parent, const style::flatInput &st,
                      const QString &placeholder = QString(), const QString &value = QString());
};
