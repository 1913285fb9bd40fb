#pragma once

// Texts written as code points, for tests of emoji and other text beyond the basic plane.

#include <QString>

#include <initializer_list>

namespace TestSupport {

// The UTF-16 text of the code points, a surrogate pair for each one above U+FFFF.
inline QString fromUcs4(std::initializer_list<uint> codes) {
    QString result;
    for (uint code : codes) {
        if (QChar::requiresSurrogates(code)) {
            result += QChar(QChar::highSurrogate(code));
            result += QChar(QChar::lowSurrogate(code));
        } else {
            result += QChar(code);
        }
    }
    return result;
}

} // namespace TestSupport
