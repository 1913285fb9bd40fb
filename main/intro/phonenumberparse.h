#pragma once

// The digit groups of phone numbers by country calling code. Given the digits of an
// international number without "+", the answer is the length of the longest calling code
// of the grouping table that begins the number, followed by the lengths of the groups of the
// national number after it; empty when no code of the table begins the number. At most the
// first four characters are read, and nothing after the code found.
//
// The table keys are the calling codes of the country table, except the area codes 1340 and
// 1345, which fall back to the grouping of "1"; it lists 1440 and 1445 instead, which no
// country row carries. The phone input uses the groups only when the code found is as long
// as the code it asked about.
//
// The shell's phone input reaches it through Ui::setPhoneNumberParser, installed at start.
// Holds no state; any thread.

#include <QString>
#include <QVector>

QVector<int> phoneNumberParse(const QString &number);
