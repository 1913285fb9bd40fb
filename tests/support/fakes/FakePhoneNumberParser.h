#pragma once

// The login steps' table of phone number patterns, reduced to two answers: the code "1"
// (country code of one digit, then groups of 3, 3 and 4) and "1242" (four digits, then 3
// and 4). Every other number has no pattern.

#include "support/fakes/ScopedInstall.h"
#include "ui/inputs/phonenumberparse.h"

namespace TestSupport {

inline QVector<int> fakePhoneNumberParse(const QString &digits) {
    if (digits == QLatin1String("1")) return {1, 3, 3, 4};
    if (digits == QLatin1String("1242")) return {4, 3, 4};
    return {};
}

using ScopedPhoneNumberParser = ScopedInstall<Ui::PhoneNumberParser, &Ui::setPhoneNumberParser>;

} // namespace TestSupport
