// libFuzzer target for the stanza readers (built only with clang). Any input the XML
// parser accepts goes through every reader; a broken guarantee aborts.

#include "stanzafuzzcheck.h"

#include <QByteArray>
#include <QDomDocument>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    for (bool namespaces : {true, false}) {
        QDomDocument doc;
        if (!doc.setContent(input, namespaces)) continue;
        const QString problems = StanzaFuzz::checkAll(doc.documentElement(),
                                                      namespaces && StanzaFuzz::isStrictXml(input));
        if (!problems.isEmpty()) {
            std::fprintf(stderr, "%s\n", problems.toUtf8().constData());
            std::abort();
        }
    }
    return 0;
}
