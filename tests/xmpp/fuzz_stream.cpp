// libFuzzer target for what the client reads from the network before any stanza class
// sees it: the stream reader (cut at fuzzer-chosen points) and the SASL challenge parser
// and step machine. Built only with clang.

#include <QByteArray>
#include <QCoreApplication>

#include "xmpp/JxOutgoingClient.h"
#include "xmpp/JxSaslClient.h"

namespace {
class FedStream : public JxOutgoingClient {
public:
    using JxOutgoingClient::handleStart;
    using JxOutgoingClient::parseReceived;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static int argc = 1;
    static char name[] = "xmpp_stream_fuzzer";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static FedStream *stream = new FedStream;
    static JxSaslClient *mechanisms[2] = {nullptr, nullptr};

    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    if (input.isEmpty()) return 0;
    // The first byte picks where the data is cut into two chunks.
    const int cut =
        input.size() > 1 ? 1 + (static_cast<unsigned char>(input.at(0)) % (input.size() - 1)) : 1;
    stream->handleStart();
    stream->parseReceived(input.mid(1, cut - 1));
    stream->parseReceived(input.mid(cut));

    JxSaslClient::parseMessage(input);
    for (int i = 0; i < 2; ++i) {
        delete mechanisms[i];
        mechanisms[i] = JxSaslClient::create(JxSaslClient::availableMechanisms().at(i));
        QByteArray out;
        mechanisms[i]->respond(QByteArray(), out);
        mechanisms[i]->respond(input, out);
        mechanisms[i]->respond(input, out);
    }
    return 0;
}
