// libFuzzer target for what the client reads from the network before any stanza class
// sees it: the stream reader, fed the bytes as a server would send them, once at a time
// and cut into reads at fuzzer-chosen points (the two must agree), under element bounds
// the fuzzer picks; and the SASL challenge parser and step machine. Built only with clang.
//
// Input: one byte picking the element bounds, one byte seeding the cut points, then the
// bytes of the stream.

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "streamfuzzcheck.h"
#include "xmpp/JxSaslClient.h"

using StreamFuzz::FedStream;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static int argc = 1;
    static char name[] = "xmpp_stream_fuzzer";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static FedStream *stream = new FedStream;
    static JxSaslClient *mechanisms[2] = {nullptr, nullptr};

    if (size < 2) return 0;
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QByteArray bytes = input.mid(2);

    StreamFuzz::applyBounds(stream->configuration(), data[0]);
    QList<int> cuts;
    unsigned state = data[1] * 2654435761u + 1;
    const int count = bytes.isEmpty() ? 0 : 1 + data[1] % 8;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        cuts << int((state >> 8) % unsigned(bytes.size()));
    }
    std::sort(cuts.begin(), cuts.end());
    const QString problem = StreamFuzz::checkChunking(*stream, bytes, cuts);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        std::abort();
    }

    JxSaslClient::parseMessage(bytes);
    for (int i = 0; i < 2; ++i) {
        delete mechanisms[i];
        mechanisms[i] = JxSaslClient::create(JxSaslClient::availableMechanisms().at(i));
        QByteArray out;
        mechanisms[i]->respond(QByteArray(), out);
        mechanisms[i]->respond(bytes, out);
        mechanisms[i]->respond(bytes, out);
    }
    return 0;
}
