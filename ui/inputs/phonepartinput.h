#pragma once

// The national part of a phone number. Once a country code is chosen, its digits are grouped
// by that country's pattern (3, 3, 4 gives " 123 456 7890"), and the groups still expected
// show as grey minus signs behind the typed digits. Without a known pattern the input keeps
// digits, spaces, "-", "(" and ")" as typed. At most 18 digits are kept.

#include "ui/inputs/flatinput.h"

#include <QVector>

class PhonePartInput : public FlatInput {
    Q_OBJECT

public:
    PhonePartInput(QWidget *parent, const style::flatInput &st);

    const QVector<int> &pattern() const { return _pattern; }

signals:
    // Backspace in the empty input: the owner moves the focus back to the country code.
    void voidBackspace(QKeyEvent *e);

public slots:
    // Puts digits in front of the number (a stored number split at the country code), without
    // reporting it as a user edit.
    void addedToNumber(const QString &added);
    // The country code's digits were chosen.
    void onChooseCode(const QString &code);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void correctValue(const QString &was, QString &now) override;

private:
    QVector<int> _pattern;
};
