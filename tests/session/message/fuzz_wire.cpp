// libFuzzer target (built only with clang) for the message wire form as a received chat
// stanza brings it: properties, the attachment and card JSON and the control messages. The
// first byte splits the rest into the stanza and the text its encrypted body "decrypts" to,
// so that the readers behind the decryption are reached as well. A stanza read is written
// back, and what was written reads again to the same stanza; attachment JSON read in its
// local form is written and read back unchanged.

#include "session/message/Attachment.h"
#include "session/message/ChatMessage.h"
#include "session/message/MessageDecryption.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QXmlStreamWriter>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class FixedDecryption : public Xmpp::MessageDecryption {
public:
    QString text;
    QString decryptBody(const Xmpp::ChatMessage &, const QString &, QString *head) override {
        *head = text;
        return text;
    }
    QString decryptReplyBody(const Xmpp::ChatMessage &, const QString &) override { return text; }
    QString decryptReplyHead(const Xmpp::ChatMessage &, const QString &) override { return text; }
};

QByteArray written(const Xmpp::ChatMessage &message) {
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    message.toXml(&writer);
    return xml;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    const int split = qMin(int(data[0]) * 4, input.size());
    static FixedDecryption decryption;
    Xmpp::setMessageDecryption(&decryption);
    decryption.text = QString::fromUtf8(input.mid(split));
    const QByteArray stanza = input.left(split);

    Xmpp::ChatMessage message(std::string(stanza.constData(), size_t(stanza.size())));
    (void)(message.isTextMessage() || message.isMediaMessage() || message.isCtrlMessage() ||
           message.isSysMessage() || message.isCardMessage() || message.hasAttachment());
    (void)message.replyType();
    (void)message.toString();
    (void)message.attachment().sourceFileName();
    const QByteArray once = written(message);
    decryption.text.clear(); // what was written is read as it stands
    Xmpp::ChatMessage again(std::string(once.constData(), size_t(once.size())));
    const QByteArray twice = written(again);
    Xmpp::ChatMessage third(std::string(twice.constData(), size_t(twice.size())));
    const QByteArray thrice = written(third);
    if (thrice != twice) {
        fprintf(stderr, "written: %s\nread back and written: %s\nagain: %s\n", once.constData(),
                twice.constData(), thrice.constData());
        std::abort();
    }

    Xmpp::Attachment local;
    if (local.loadFromLocal(decryption.text = QString::fromUtf8(input.mid(split)))) {
        Xmpp::Attachment back;
        if (!back.loadFromLocal(local.dumpToLocal()) || !(back == local)) std::abort();
    }
    Xmpp::setMessageDecryption(nullptr);
    return 0;
}
