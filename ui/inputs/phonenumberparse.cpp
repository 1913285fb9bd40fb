/*
 * Holds one global function pointer that lookups go through at the moment of the call; keeping
 * what the setter returns lets a caller undo a temporary replacement.
 */
#include "ui/inputs/phonenumberparse.h"

namespace Ui {
namespace {

PhoneNumberParser *phoneNumberParserInstance = nullptr;

} // namespace

PhoneNumberParser *phoneNumberParser() { return phoneNumberParserInstance; }

PhoneNumberParser *setPhoneNumberParser(PhoneNumberParser *parser) {
    PhoneNumberParser *before = phoneNumberParserInstance;
    phoneNumberParserInstance = parser;
    return before;
}

QVector<int> phoneNumberParse(const QString &digits) {
    if (phoneNumberParserInstance) return phoneNumberParserInstance(digits);
    return QVector<int>();
}

} // namespace Ui
