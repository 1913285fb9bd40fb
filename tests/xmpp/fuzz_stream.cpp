// libFuzzer target for what the client reads from the network before any stanza class
// sees it: the stream reader, fed the bytes as a server would send them, once at a time
// and cut into reads at fuzzer-chosen points (the two must agree), under element bounds
// the fuzzer picks; and the SASL challenge parser and step machine. Built only with clang.
//
// Input: one byte picking the element bounds, one byte seeding the cut points, then the
// bytes of the stream.

#include <QByteArray>
#include <QCoreApplication>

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

    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QString problem = StreamFuzz::checkInput(*stream, input);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        std::abort();
    }

    const QByteArray bytes = input.mid(2);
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
