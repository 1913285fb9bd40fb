#pragma once

// The field of a verification code: at most five decimal digits. Whatever is typed or pasted
// keeps only its digits; a full field keeps the first five. The cursor stays behind the last
// character it had passed. A full field emits codeEntered() (nothing submits on it: the
// user still presses the button).

#include "ui/inputs/flatinput.h"

class CodeInput : public FlatInput {
    Q_OBJECT

public:
    static constexpr int kDigits = 5;

    CodeInput(QWidget *parent, const style::flatInput &st, const QString &placeholder);

    // The corrected text of `now` with the cursor at `cursor` in it; the new cursor in
    // `cursor`.
    static QString corrected(const QString &now, int &cursor);

signals:
    void codeEntered();

protected:
    void correctValue(const QString &was, QString &now) override;
};
