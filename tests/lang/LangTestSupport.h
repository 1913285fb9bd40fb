#pragma once

// Helpers of the language tests: tag markers as the table stores them, and a bare loader
// whose lookups and store can be called directly.

#include "lang/langloader.h"

#include <QString>

namespace LangTest {

// The four units of a tag marker.
inline QString marker(ushort tag) {
    const QChar units[] = {QChar(0x10), QChar(0x20), QChar(ushort(0x20 + tag)), QChar(0x10)};
    return QString(units, 4);
}

class BareLoader : public LangLoader {
public:
    BareLoader() = default;
};

} // namespace LangTest
