// Reading never crashes: a seeded loop over truncated and garbled chat stanzas and
// attachment JSON (run under the sanitizers by scripts/test).

#include <QDomDocument>
#include <QRandomGenerator>
#include <QXmlStreamWriter>
#include <QtTest>

#include "session/message/ChatMessage.h"
#include "session/message/XmppProperties.h"
#include "support/Mutate.h"
#include "support/fakes/FakeMessageDecryption.h"

using Xmpp::Attachment;
using Xmpp::ChatMessage;

namespace {

// Adds JSON punctuation to the markup characters, so one helper can garble both the stanzas and
// the attachment JSON.
QByteArray mutate(const QByteArray &bytes, QRandomGenerator &random) {
    static const QByteArray alphabet = TestSupport::markupAlphabet() + "{}[]:,\\";
    return TestSupport::mutate(bytes, random, 6, alphabet);
}

// Builds the richest seed through the real writer, with an attachment, reply data and encryption
// fields, so the garbling can hit many properties.
QByteArray seedStanza() {
    Attachment attachment;
    attachment.setSourceKey(QStringLiteral("k"));
    attachment.setSourceUrl(QStringLiteral("a/b.png"));
    bool ok = attachment.setWidth(640) && attachment.setSourceSize(1234);
    Q_UNUSED(ok);
    ChatMessage message;
    message.setType(QStringLiteral("message.prop.type.ctrl"));
    message.setCtrlMsgType(QStringLiteral("image"));
    message.setChatType(QStringLiteral("group"));
    message.setUniqueId(QStringLiteral("uid-1"));
    message.setSecurity(QStringLiteral("encryption"));
    message.setEncrypyVer(QStringLiteral("1"));
    message.setReplyBody(QStringLiteral("R"), true);
    message.setReplyEncryptHead(QStringLiteral("H"), true);
    message.setAttachment(attachment);
    message.setTo(QStringLiteral("u1@example.com"));
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    message.toXml(&writer);
    return xml;
}

} // namespace

// Both tests follow the same pattern: garble a valid seed, read it, use the result, write it out
// and read that back.
class TestWireFuzz : public QObject {
    Q_OBJECT

private slots:
    void garbledStanzas();
    void garbledAttachmentJson();
};

void TestWireFuzz::garbledStanzas() {
    // Declared before the scoped installer, so it is destroyed after it and stays alive for as
    // long as it is in use.
    TestSupport::FakeMessageDecryption fake;
    fake.headOfBody = QStringLiteral("{}");
    TestSupport::ScopedMessageDecryption use(&fake);
    // A full message, one with an empty property name and value, and one with no properties at
    // all.
    const QByteArray seeds[] = {
        seedStanza(),
        QByteArrayLiteral("<message><properties><property><name>message.prop.type</name><value>"
                          "message.prop.type.sys</value></property><property><name/><value/>"
                          "</property></properties><body>x</body></message>"),
        QByteArrayLiteral("<message><x/><properties/></message>"),
    };
    // The fixed seed makes every run produce the same inputs, so a failure can be repeated. An
    // extra draw inside the loop shifts all the cases after it.
    QRandomGenerator random(20261217);
    int readable = 0;
    for (int i = 0; i < 6000; ++i) {
        const QByteArray &seed = seeds[i % 3];
        // Every tenth case decrypts "successfully" into garbage of its own.
        const QByteArray input = mutate(seed, random);
        // Since 10 and 3 share no factor, the garbage reaches all three seeds in turn: cases 0, 10
        // and 20 use seeds 0, 1 and 2.
        fake.otherwise = i % 10 == 0 ? QString::fromUtf8(mutate(seed, random)) : QString();
        ChatMessage message(std::string(input.constData(), size_t(input.size())));
        if (!message.extensions().isEmpty()) ++readable;
        // Everything a reader does next must hold up as well.
        const bool kinds = message.isTextMessage() || message.isMediaMessage() ||
                           message.isCtrlMessage() || message.isSysMessage() ||
                           message.isCardMessage() || message.hasAttachment();
        Q_UNUSED(kinds);
        Q_UNUSED(message.replyType());
        Q_UNUSED(message.toString());
        Q_UNUSED(message.attachment().sourceFileName());
        // Done before writing, so the output below comes from the reloaded properties.
        message.reloadProperties();
        QByteArray out;
        QXmlStreamWriter writer(&out);
        message.toXml(&writer);
        // What we write always reads back.
        QDomDocument document;
        // The second argument turns on namespace processing, so the output must also be correct in
        // its prefixes.
        QVERIFY2(document.setContent(out, true), out.constData());
    }
    // Guards against a loop that proves nothing: if nearly every input were rejected at once, the
    // steps above would only handle empty messages.
    QVERIFY(readable > 100);
}

void TestWireFuzz::garbledAttachmentJson() {
    Attachment full;
    full.setSourceKey(QStringLiteral("k"));
    // The accented letter takes two bytes in UTF-8, so garbling can also split a character.
    full.setArticleTitle(QStringLiteral("t\u00e9"));
    full.setAntiShot(true);
    full.setReplyMsgType(Xmpp::Message::Card);
    bool ok = full.setWidth(-7) && full.setSourceSize(99);
    Q_UNUSED(ok);
    const QByteArray seed = full.dumpToLocal().toUtf8();
    QRandomGenerator random(1217);
    for (int i = 0; i < 6000; ++i) {
        const QString json = QString::fromUtf8(mutate(seed, random));
        Attachment a;
        // The head does not come from the body, so loadFromBody() must keep it even when the JSON
        // is damaged.
        a.setEncryptHead(QStringLiteral("kept"));
        QVERIFY(a.loadFromBody(json));
        QCOMPARE(a.encryptHead(), QStringLiteral("kept"));
        Attachment local;
        QVERIFY(local.loadFromLocal(json));
        // Whatever was read is written and read back unchanged.
        Attachment again;
        // The first read may drop or normalise damaged fields, so the comparison starts from its
        // result, not from the input.
        QVERIFY(again.loadFromLocal(local.dumpToLocal()));
        QCOMPARE(again, local);
        Q_UNUSED(a.getReplyMsgType());
        Q_UNUSED(a.sourceFileName());
    }
}

QTEST_GUILESS_MAIN(TestWireFuzz)
#include "tst_wirefuzz.moc"
