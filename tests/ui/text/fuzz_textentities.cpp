// libFuzzer target for the entity detector (built only with clang). The first byte picks
// the detection flags and the rich mode; the rest is read as UTF-16 code units.

#include "textfuzzcheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const int flags = data[0] & 0x78; // mentions, hashtags, bot commands, mono
    const bool rich = data[0] & 1;
    const QString text(reinterpret_cast<const QChar *>(data + 1), int((size - 1) / 2));
    const QString problem = TextFuzz::checkDetection(text, flags, rich);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        std::abort();
    }
    return 0;
}
