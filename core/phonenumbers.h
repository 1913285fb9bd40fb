#pragma once

// The digit groups in which phone numbers are shown, chosen by the country calling code at
// their start. No state; a fixed table of 226 calling codes.

#include <QString>
#include <QVector>

// For the digits of an international number without "+": the length of the longest calling
// code of the table that starts the number, followed by the group lengths of the national
// number for that code; empty when no code starts it. Reads at most the first four characters
// and nothing after the matched code.
QVector<int> phoneNumberParse(const QString &number);
