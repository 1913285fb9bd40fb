// libFuzzer target for the in-text command reader and the preparations (built only with
// clang). The input's bytes are read as UTF-16 code units, lone surrogates included.

#include "textfuzzcheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text(reinterpret_cast<const QChar *>(data), int(size / 2));
    for (const QString &problem : {TextFuzz::checkCommands(text), TextFuzz::checkFolding(text)}) {
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
            std::abort();
        }
    }
    return 0;
}
