#pragma once

// The phone number patterns belong to the login steps, which hold the table of country codes
// and register its lookup here at start. Until then no number has a pattern, and the phone
// input keeps the digits as typed.

#include <QString>
#include <QVector>

namespace Ui {

// Digits only, country code first: the length of the country code recognised at the start,
// then the lengths of the digit groups of the national number; empty when the leading digits
// match no known country code.
using PhoneNumberParser = QVector<int>(const QString &digits);

// The registered lookup, or null; the setter returns the lookup it replaces.
PhoneNumberParser *phoneNumberParser();
PhoneNumberParser *setPhoneNumberParser(PhoneNumberParser *parser);

// The registered lookup's answer; empty while none is registered. (The login steps' own table
// function may carry the global name phoneNumberParse: this one stays in Ui.)
QVector<int> phoneNumberParse(const QString &digits);

} // namespace Ui
