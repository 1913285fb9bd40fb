// The incoming road: the key pair a received message names, the decryption of bodies,
// quoted texts and quoted heads with real key bundles (failures give empty texts and fixed
// lines), the legacy format, and the conversion into a stored message. End to end: what A
// dumps, B parses and decrypts; A's own copy comes back through the send chain.

#include "core/types.h"
#include "crypto/filecrypt.h"
#include "crypto/legacycrypt.h"
#include "crypto/legacysettings.h"
#include "crypto/messageenvelope.h"
#include "protocol/payloadKeyBundle.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/message/ChatMessage.h"
#include "session/message/E2EMessageDecryption.h"
#include "session/message/Message.h"
#include "session/message/MessageParties.h"
#include "support/ChatMessageFields.h"
#include "support/LogCapture.h"
#include "support/Protoc.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeSessionServices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamWriter>
#include <QtTest/QtTest>

#include <memory>

using TestSupport::ScopedKeyBundleManager;
using Xmpp::Attachment;
using Xmpp::ChatMessage;
using Xmpp::Message;

namespace {

// u1 is side A and u2 side B wherever two sides take part. Without a call to beSide(), the account
// is u1.
const QString kSelf = QStringLiteral("u1");
const QString kPeer = QStringLiteral("u2");
// The group name starts with a user name and an underscore, so rows with this group also show that
// it is not mistaken for the user u1.
const QString kGroup = QStringLiteral("u1_1700000000");

// A received chat stanza from and to the addresses.
QString stanza(const QString &from, const QString &to, const QString &properties,
               const QString &body = QString()) {
    // Escaping keeps markup characters in a body or an address from breaking the stanza.
    // toHtmlEscaped() leaves apostrophes alone and the attributes stand in single quotes, so an
    // address must not contain one.
    return TestSupport::stanza(properties, body.isNull() ? body : body.toHtmlEscaped(),
                               QStringLiteral("type='chat' id='s1' from='%1' to='%2'")
                                   .arg(from.toHtmlEscaped(), to.toHtmlEscaped()));
}

// The XML a wire message is sent as, addressed as the server delivers it.
QString delivered(const ChatMessage &wire, const QString &from, const QString &to) {
    // Works on a copy because endToEnd() delivers the same wire message twice, first to B and then
    // to A's other device, with a different to each time.
    ChatMessage copy = wire;
    copy.setFrom(from);
    copy.setTo(to);
    QString xml;
    QXmlStreamWriter writer(&xml);
    copy.toXml(&writer);
    return xml;
}

// Keeps the wire message next to the stored one, so a test can compare what arrived with what the
// conversion made of it.
struct Stored {
    std::unique_ptr<ChatMessage> wire;
    std::unique_ptr<Message> message;
};

// Parses the XML as the worker does, then converts it as the session layer does.
Stored receive(const QString &xml) {
    // Decryption uses the account and the key bundles that are current during this call. A test
    // that reads on B's side must therefore call beSide(kPeer) and open a ScopedKeyBundleManager
    // for B first.
    Stored s;
    s.wire = std::make_unique<ChatMessage>(xml.toStdString());
    s.message = std::make_unique<Message>(s.wire->uniqueId());
    // Set before parse() fills the message, as emptyStanza() does too.
    s.message->setAutoSave(false);
    // QVERIFY leaves its function with a plain return, which does not compile in a function that
    // returns a value. The void lambda takes that return. After a failure the test is marked as
    // failed, but receive() goes on and still returns s.
    [&] { QVERIFY(s.message->parse(s.wire.get())); }();
    return s;
}

// protoc turns the text form into the binary record, so the expected input does not come from the
// code under test. type is the name of the protobuf message, for example Articles.
QString base64Record(const char *type, const QByteArray &text) {
    return QString::fromLatin1(TestSupport::protocEncode(type, text).toBase64());
}

} // namespace

// Both sides of a conversation live in this one process. A side consists of two things that are
// switched separately: the account, through beSide(), and the key bundles, through
// ScopedKeyBundleManager. _openssl is the first member and is therefore destroyed last, after the
// key bundles in _sides.
class TestIncoming : public QObject {
    Q_OBJECT

    std::unique_ptr<InitOpenSSL> _openssl;
    // Held by pointer so that the directory exists just from initTestCase() to cleanupTestCase(),
    // not for the whole life of the object.
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    TestSupport::FakeClientIdentity _identity;
    TestSupport::FakeSessionServices _services{kSelf, QStringLiteral("example.com")};
    Xmpp::E2EMessageDecryption _decryption;
    TestSupport::E2ETwoSides _sides;
    // The two references point into _sides and must stay declared after it, because members are
    // initialised in the order of declaration.
    KeyBundleManager &_sideA = _sides.sideA;
    KeyBundleManager &_sideB = _sides.sideB;

    // The account this side of the test is: its name and the address the services know it by
    // (an own device is told by that address).
    void beSide(const QString &name) {
        // Changes the account only. The key bundles stay as they are, and the change lasts until
        // the next call or the next init(), as nothing undoes it at the end of a block.
        Xmpp::setSelf(name);
        _services.name = name;
    }
    // A secure wire message from A (u1) to B (u2), assembled on A's side.
    std::unique_ptr<ChatMessage> fromA(Message &m) {
        // dump() encrypts, so A's bundles have to be current while it runs. The result is built
        // before onA goes out of scope, and the caller is then free to select B's bundles.
        ScopedKeyBundleManager onA(&_sideA);
        return std::unique_ptr<ChatMessage>(m.dump());
    }
    // An envelope under A's and B's head key around the given head record and content.
    QString envelope(const QByteArray &head, const QByteArray &content, int type = wire::E2E_GM) {
        // Only the head is encrypted here; content goes in exactly as given. That lets a row get
        // past the head and fail at a later step. Data functions may call this because they run
        // after initTestCase(), where the keys are generated.
        ScopedKeyBundleManager onA(&_sideA);
        const QByteArray sealed = Orvo::messageHeadEncryption(kSelf, kPeer, head);
        return QString::fromLatin1(
            protobuf::KeyBundle::e2eMessage(wire::E2EType(type), sealed, content));
    }

private slots:
    // OpenSSL and the working directory are set up before the keys are generated. If a check fails
    // here, Qt Test runs none of the test functions.
    void initTestCase() {
        _openssl = std::make_unique<InitOpenSSL>();
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        Xmpp::setClientIdentity(&_identity);
        Xmpp::setSessionServices(&_services);
        Xmpp::setMessageDecryption(&_decryption);
        // The sizes are those of AES-256: a key of 32 bytes and an IV of one 16-byte block.
        // legacyBodies() reads both values back to encrypt its own input.
        QVERIFY(Orvo::cSetLegacyKey(QByteArray(32, '\x5c')));
        QVERIFY(Orvo::cSetLegacyIV(QByteArray(16, '\x36')));
        _sides.generate(kSelf, kPeer, kGroup);
    }
    // Runs before every data row, so a test that ended as B does not pass that account on to the
    // next one.
    void init() {
        beSide(kSelf);
        Xmpp::setCustomerServer(QString());
    }
    // The registered pointers lead to members of this object, so they are taken back while those
    // members still exist.
    void cleanupTestCase() {
        Xmpp::setMessageDecryption(nullptr);
        Xmpp::setSessionServices(nullptr);
        Xmpp::setClientIdentity(nullptr);
        Xmpp::setSelf(QString());
        Orvo::resetLegacySettings();
        _dir.reset();
    }

    // In single and bot chats the pair is the own account and the other party. In groups and
    // channels both names are the conversation itself. sent tells whether the own account wrote
    // the message.
    void keyPairNames_data() {
        QTest::addColumn<QString>("chatType");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("self");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("sent");
        QTest::newRow("single from another user") << "single"
                                                  << "u2@example.com/mac"
                                                  << "u1@example.com/pc"
                                                  << "u1@example.com"
                                                  << "u1"
                                                  << "u2" << false;
        QTest::newRow("single of the own other device") << "single"
                                                        << "u1@example.com/mac"
                                                        << "u2@example.com"
                                                        << "u2@example.com"
                                                        << "u1"
                                                        << "u2" << true;
        // In a group the writer stands in the resource: /u3 is another member, while /u1 in the
        // next row is the own account and makes the message a sent one.
        QTest::newRow("group, another member")
            << "group"
            << "u1_1700000000@conference.example.com/u3"
            << "u1@example.com/pc"
            << "u1_1700000000@conference.example.com" << kGroup << kGroup << false;
        QTest::newRow("group, own other device")
            << "group"
            << "u1_1700000000@conference.example.com/u1"
            << "u1@example.com/pc"
            << "u1_1700000000@conference.example.com" << kGroup << kGroup << true;
        QTest::newRow("channel") << "channel"
                                 << "news@channel.example.com"
                                 << "u1@example.com/pc"
                                 << "news@channel.example.com"
                                 << "news"
                                 << "news" << false;
        QTest::newRow("bot, own message") << "bot"
                                          << "u1@example.com/mac"
                                          << "u1@example.com/pc"
                                          << "bot_9@bot.example.com"
                                          << "u1"
                                          << "bot_9" << true;
        // The assistant's address has no @, so its name is the first label of the host:
        // customerservice.example.com/web gives customerservice.
        QTest::newRow("assistant") << "single"
                                   << "customerservice.example.com/web"
                                   << "u1@example.com/pc"
                                   << "u1@example.com"
                                   << "u1"
                                   << "customerservice" << false;
        // Only the part before the slash may decide who the sender is. The whole address contains
        // the assistant's host, yet the name has to come out as u5.
        QTest::newRow("assistant's name in a resource is no assistant")
            << "single"
            << "u5@example.com/customerservice.example.com"
            << "u1@example.com/pc"
            << "u1@example.com"
            << "u1"
            << "u5" << false;
        QTest::newRow("unknown chat type") << "room"
                                           << "u2@example.com"
                                           << "u1@example.com"
                                           << "u1@example.com"
                                           << ""
                                           << "" << false;
    }
    void keyPairNames() {
        QFETCH(QString, chatType);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, with);
        QFETCH(QString, self);
        QFETCH(QString, other);
        QFETCH(bool, sent);
        // Filled by hand instead of parsed, so the names can depend only on these four fields and
        // on the own account, which init() has set to u1.
        ChatMessage m;
        m.setChatType(chatType);
        m.setFrom(from);
        m.setTo(to);
        m.setWith(with);
        const Xmpp::KeyPairNames names = Xmpp::keyPairNames(m);
        QCOMPARE(names.self, self);
        QCOMPARE(names.other, other);
        QCOMPARE(names.isSent, sent);
    }

    // Bodies that are no readable envelope give an empty text and one fixed line; the
    // head of a file message is kept once the head itself was read.
    void envelopeFailures_data() {
        // line is a piece of the log text that has to appear. headKept is true only where the head
        // was read and the failure came after it.
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("headKept");
        // A complete head whose signature is just filler. It decrypts and can be read but cannot
        // verify, which is what the last row needs. The 3, the 4 and the m bytes are checked again
        // in envelopeFailures().
        const QByteArray head = protobuf::KeyBundle::e2eMessageHead(
            3, 4, QByteArray(32, 'm'), QByteArray(128, 's'), QByteArray(32, 'h'));
        QTest::newRow("not Base64") << "%%%not an envelope%%%"
                                    << "protobuf::KeyBundle::e2eMessageFrom.e2emsg not has_head or "
                                       "not has_messagecontent"
                                    << false;
        // A valid record that has content but no head. It ends in the same log line as the text
        // that is no Base64 at all.
        QTest::newRow("no head")
            << QString::fromLatin1(
                   TestSupport::protocEncode("E2EMessage", "messageContent: \"abc\"").toBase64())
            << "protobuf::KeyBundle::e2eMessageFrom.e2emsg not has_head or not "
               "has_messagecontent"
            << false;
        // Head and content are usable as far as the type check goes; only the type differs from
        // the default. headKept is false, so the refusal leaves no head behind.
        QTest::newRow("E2E_OPENSSL")
            << envelope(head, "content", wire::E2E_OPENSSL) << "e2emsg type not E2E_GM" << false;
        // Not a whole number of cipher blocks: under a wrong key a whole-block head would
        // now and then unpad as valid (about one run in a few hundred) and read as garbage.
        const QByteArray foreignHead(47, 'x');
        // 47 is 2 × 16 + 15, one byte short of three AES blocks, so decryption fails on each run.
        // The log line carries the head it was given, in Base64.
        QTest::newRow("head does not decrypt")
            << QString::fromLatin1(protobuf::KeyBundle::e2eMessage(wire::E2E_GM, foreignHead, "c"))
            << "[DataEncrypt] Orvo::messageHeadDecryption failed. head:" +
                   QString::fromLatin1(foreignHead.toBase64())
            << false;
        // The head is valid, but with no content to go with it the message is refused and the head
        // is not kept.
        QTest::newRow("empty content")
            << envelope(head, QByteArray())
            << "[DataEncrypt] e2emsg.messagecontent() is empty. head:" << false;
        // The signature is checked first: its line names the message, never the signature.
        QTest::newRow("signature does not verify")
            << envelope(head, QByteArray(32, 'c'))
            << "[DataEncrypt] chechHeadSignature failed. message:m1, cipherData:" << true;
    }
    void envelopeFailures() {
        QFETCH(QString, body);
        QFETCH(QString, line);
        QFETCH(bool, headKept);
        // Stays open to the end of the test, since receive() below needs B's bundles. Together
        // with beSide(kPeer) it makes this process side B.
        ScopedKeyBundleManager onB(&_sideB);
        beSide(kPeer);
        // Must exist before receive() is called, or the lines written during parsing would be
        // missed.
        TestSupport::LogCapture log;
        // Sent as an image because a file message has an attachment that can hold the head. The id
        // m1 is the one the log lines are expected to name.
        const Stored s = receive(stanza("u1@example.com/mac", "u2@example.com/pc",
                                        "id=m1;chattype=single;with=u2@example.com;"
                                        "security=encryption;encryptVer=1;"
                                        "type=message.prop.type.ctrl;ctrl.msgtype=image",
                                        body));
        // Nothing is lost: the encrypted body is kept and the message marked unreadable.
        QCOMPARE(s.wire->body(), body);
        QVERIFY(s.wire->unreadable());
        QVERIFY(s.message->unreadable());
        QCOMPARE(s.message->content(), body);
        // The state is Success although nothing could be read. A failed decryption shows in
        // unreadable(), not in the state.
        QCOMPARE(s.message->state(), Message::Success);
        QVERIFY(log.text().contains("message m1 could not be read"));
        if (!line.isEmpty()) QVERIFY2(log.text().contains(line), qPrintable(log.text()));
        // The signature in the head is 128 s bytes. Its Base64 form must not turn up in the log,
        // whichever row is running.
        QVERIFY(!log.text().contains(QString::fromLatin1(QByteArray(128, 's').toBase64())));
        // Loaded for every row, but its fields are compared only when headKept is true; otherwise
        // the attachment has no head to load.
        const Orvo::encryptAttachmentHead kept = [&] {
            Orvo::encryptAttachmentHead h;
            h.loadFromJson(s.wire->attachment().encryptHead());
            return h;
        }();
        QCOMPARE(!s.wire->attachment().encryptHead().isEmpty(), headKept);
        if (headKept) {
            // These are the values put into the head by the data function. Finding them here shows
            // that the head went through encryption, decryption and JSON unchanged.
            QCOMPARE(kept.otkIndex, 3);
            QCOMPARE(kept.ratchetCount, 4);
            QCOMPARE(kept.messageMF, QByteArray(32, 'm'));
        }
    }

    // A head with an empty field is logged with the message id and what was received.
    void incompleteHeadLine() {
        // The head is encrypted under the right keys, so it decrypts without trouble. What is
        // reported is the empty fields inside it, not a failed decryption.
        ScopedKeyBundleManager onB(&_sideB);
        beSide(kPeer);
        const QByteArray head =
            protobuf::KeyBundle::e2eMessageHead(1, 1, QByteArray(), QByteArray(), QByteArray());
        const QString body = envelope(head, QByteArray(16, 'c'));
        TestSupport::LogCapture log;
        // The returned pair is dropped because only the log matters here. parse() must still
        // succeed, since receive() checks that itself.
        receive(stanza("u1@example.com/mac", "u2@example.com/pc",
                       "id=m7;chattype=single;with=u2@example.com;security=encryption;"
                       "encryptVer=1;type=message.prop.type.chat;im.msgtype=text",
                       body));
        QVERIFY(log.text().contains(" E   e2e message head incomplete: message m7, body " + body));
    }

    // Any version but "1" is the legacy format; an over-long legacy text is refused.
    void legacyBodies_data() {
        // The limit is inclusive: a text of exactly kLegacyMessageMaxPlain bytes is read, and one
        // byte more is refused.
        QTest::addColumn<QString>("version"); // "-" leaves the property out
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("readable");
        QTest::newRow("no version") << "-" << 20 << true;
        QTest::newRow("version 2") << "2" << 20 << true;
        QTest::newRow("at the limit") << "0" << Orvo::kLegacyMessageMaxPlain << true;
        QTest::newRow("over the limit") << "0" << Orvo::kLegacyMessageMaxPlain + 1 << false;
    }
    void legacyBodies() {
        QFETCH(QString, version);
        QFETCH(int, length);
        QFETCH(bool, readable);
        const QByteArray plain(length, 'p');
        // Leaves 32 bytes for padding, which takes at most one 16-byte block with the usual AES
        // padding. written holds the real length, and only that many bytes go into the hex text.
        QByteArray cipher(plain.size() + 32, '\0');
        quint32 written = 0;
        // Key and IV are kept in local variables so that the raw pointers passed to
        // aes256Encrypt() stay valid during the call.
        const QByteArray key = Orvo::cLegacyKey(), iv = Orvo::cLegacyIV();
        QVERIFY(Orvo::aes256Encrypt(reinterpret_cast<const uchar *>(plain.constData()),
                                    quint32(plain.size()), reinterpret_cast<uchar *>(cipher.data()),
                                    &written, reinterpret_cast<const uchar *>(key.constData()),
                                    reinterpret_cast<const uchar *>(iv.constData())));
        const QString hex = QString::fromLatin1(cipher.left(int(written)).toHex());
        // The same hex text serves as the body and as ref_body, so one row covers both. They part
        // ways on failure: the body stays as it came, while the quoted text becomes empty.
        QString properties = "id=m1;chattype=single;with=u1@example.com;security=encryption;"
                             "type=message.prop.type.chat;im.msgtype=text;ref_uid=q1;ref_body=" +
                             hex;
        // For "-" the property is left out altogether, which is a different case from sending it
        // with some other version.
        if (version != "-") properties += ";encryptVer=" + version;
        const Stored s =
            receive(stanza("u2@example.com/mac", "u1@example.com/pc", properties, hex));
        // An unreadable body is kept as it came.
        QCOMPARE(s.message->content(), readable ? QString::fromLatin1(plain) : hex);
        QCOMPARE(s.message->unreadable(), !readable);
        QCOMPARE(s.message->attachment().getReplyMsgBody(),
                 readable ? QString::fromLatin1(plain) : QString());
    }

    // The state follows from direction and kind: own messages are Inprogress, received texts are
    // Success, and a received image is Downloading.
    void addressing_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("chatType");
        QTest::addColumn<int>("dir");
        QTest::addColumn<int>("state");
        const QString text = "type=message.prop.type.chat;im.msgtype=text;";
        const QString image = "type=message.prop.type.ctrl;ctrl.msgtype=image;";
        QTest::newRow("user") << "u2@example.com/mac"
                              << "u1@example.com/pc" << text + "chattype=single;with=u1@example.com"
                              << "u2"
                              << "u2" << int(Message::SingleChat) << int(Message::Recv)
                              << int(Message::Success);
        QTest::newRow("own other device")
            << "u1@example.com/mac"
            << "u2@example.com" << text + "chattype=single;with=u2@example.com"
            << "u1"
            << "u2" << int(Message::SingleChat) << int(Message::Send) << int(Message::Inprogress);
        // The sender is the resource, u3, and the peer is the room. In a single chat received from
        // someone else, both are the same user.
        QTest::newRow("group member")
            << "u1_1700000000@conference.example.com/u3"
            << "u1@example.com/pc"
            << text + "chattype=group;with=u1_1700000000@conference.example.com"
            << "u3" << kGroup << int(Message::GroupChat) << int(Message::Recv)
            << int(Message::Success);
        QTest::newRow("assistant")
            << "customerservice.example.com/web"
            << "u1@example.com/pc" << text + "chattype=single;with=u1@example.com"
            << "customerservice"
            << "customerservice" << int(Message::SingleChat) << int(Message::Recv)
            << int(Message::Success);
        QTest::newRow("assistant's name in a resource")
            << "u5@example.com/customerservice.example.com"
            << "u1@example.com/pc" << text + "chattype=single;with=u1@example.com"
            << "u5"
            << "u5" << int(Message::SingleChat) << int(Message::Recv) << int(Message::Success);
        QTest::newRow("channel") << "news@channel.example.com"
                                 << "u1@example.com/pc"
                                 << text + "chattype=channel;with=news@channel.example.com"
                                 << "news"
                                 << "news" << int(Message::ChannelChat) << int(Message::Recv)
                                 << int(Message::Success);
        QTest::newRow("own channel message, full to")
            << "u1@example.com/mac"
            << "u1@example.com/pc" << text + "chattype=channel;with=news@channel.example.com"
            << "u1"
            << "news" << int(Message::ChannelChat) << int(Message::Send)
            << int(Message::Inprogress);
        QTest::newRow("own bot message, to is the own name")
            << "u1@example.com/mac"
            << "u1" << text + "chattype=bot;with=bot_9@bot.example.com"
            << "u1"
            << "u1" << int(Message::BotChat) << int(Message::Send) << int(Message::Inprogress);
        QTest::newRow("received image")
            << "u2@example.com/mac"
            << "u1@example.com/pc" << image + "chattype=single;with=u1@example.com"
            << "u2"
            << "u2" << int(Message::SingleChat) << int(Message::Recv) << int(Message::Downloading);
        // Direction comes before kind: an own image from another device is Inprogress, not
        // Downloading like the received one above.
        QTest::newRow("own image")
            << "u1@example.com/mac"
            << "u2@example.com" << image + "chattype=single;with=u2@example.com"
            << "u1"
            << "u2" << int(Message::SingleChat) << int(Message::Send) << int(Message::Inprogress);
        // A chat type that is not known does not make parse() fail. The message is still converted
        // and falls back to SingleChat and Recv.
        QTest::newRow("unknown chat type")
            << "u2@example.com/mac"
            << "u1@example.com/pc" << text + "chattype=room;with=u1@example.com"
            << ""
            << "" << int(Message::SingleChat) << int(Message::Recv) << int(Message::Success);
    }
    void addressing() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, properties);
        QFETCH(QString, sender);
        QFETCH(QString, peer);
        QFETCH(int, chatType);
        QFETCH(int, dir);
        QFETCH(int, state);
        const Stored s = receive(stanza(from, to, "id=m1;" + properties, "body"));
        const Message &m = *s.message;
        QCOMPARE(m.src(), sender);
        QCOMPARE(m.with(), peer);
        QCOMPARE(int(m.chatType()), chatType);
        QCOMPARE(int(m.dir()), dir);
        QCOMPARE(int(m.state()), state);
        QCOMPARE(m.readState(), Message::Unread);
        // topIsRead() has to be true for own messages and false for received ones. The read state
        // above it is Unread in both directions.
        QCOMPARE(m.topIsRead(), dir == Message::Send);
        QCOMPARE(m.uniqueId(), QString("m1"));
    }

    // check is a key and a value, such as at=u1,u3. The key selects the comparison in flags() and
    // the value is what it expects, so each row looks at one property. devices needs no value.
    void flags_data() {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("check");
        // A message that carries no destroy property is treated as one to be burnt; only
        // never_burn among these rows turns that off.
        QTest::newRow("no destroy: burn") << ""
                                          << "burn=1";
        QTest::newRow("never_burn") << "destroy=never_burn"
                                    << "burn=0";
        QTest::newRow("burn_after_read") << "destroy=burn_after_read"
                                         << "burn=1";
        // The value of attention is not interpreted: any text counts as on, even off, and only an
        // empty value means no attention.
        QTest::newRow("attention off is on") << "attention=off;attentionsender=u2@e"
                                             << "attention=1";
        QTest::newRow("empty attention") << "attention="
                                         << "attention=0";
        QTest::newRow("at names") << "at=[\"u1\",\"u3\"]"
                                  << "at=u1,u3";
        // at holds a JSON array. If it does not parse, there are no names, and the message itself
        // is still accepted.
        QTest::newRow("malformed at") << "at=[u1"
                                      << "at=";
        QTest::newRow("seqNo") << "seqNo=42"
                               << "seq=42";
        QTest::newRow("seqNo abc") << "seqNo=abc"
                                   << "seq=0";
        // 4294967338 is 2^32 + 42. Cutting it down to 32 bits would give 42, a believable but
        // wrong number, so 0 is expected instead.
        QTest::newRow("seqNo beyond 32 bits") << "seqNo=4294967338"
                                              << "seq=0";
        QTest::newRow("no seqNo") << ""
                                  << "seq=0";
        // A quote whose original type is not given counts as type 1. The next row names a file and
        // gets 5.
        QTest::newRow("reply without type") << "ref_uid=q1;ref_src=u3"
                                            << "reply=1";
        QTest::newRow("reply of a file") << "ref_uid=q1;ref_original_msg_type=file"
                                         << "reply=5";
        // The flag comes from the security property. encryptVer=9 sends the body down the legacy
        // road, but the row does not look at what becomes of the text.
        QTest::newRow("security") << "security=encryption;encryptVer=9"
                                  << "secure=1";
        QTest::newRow("devices and storage")
            << "source_device=dev-a;with_divice=dev-b;storage={\"keys\":[]}"
            << "devices";
    }
    void flags() {
        QFETCH(QString, properties);
        QFETCH(QString, check);
        const Stored s = receive(stanza("u2@example.com/mac", "u1@example.com/pc",
                                        "id=m1;chattype=single;with=u1@example.com;"
                                        "type=message.prop.type.chat;im.msgtype=text;" +
                                            properties,
                                        "hello"));
        const Message &m = *s.message;
        // section('=', 1) returns everything after the first equals sign, so a value may itself
        // contain one.
        const QString key = check.section('=', 0, 0), value = check.section('=', 1);
        if (key == "burn") QCOMPARE(int(m.burnType()), value.toInt());
        if (key == "attention") QCOMPARE(m.attention(), value == "1");
        if (key == "attention" && value == "1") QCOMPARE(m.attentioner(), QString("u2@e"));
        if (key == "at") QCOMPARE(m.atNames().join(','), value);
        if (key == "seq") QCOMPARE(m.seqNo(), value.toInt());
        if (key == "reply") {
            QVERIFY(m.getReplyState());
            QCOMPARE(int(m.attachment().replyMsgType()), value.toInt());
            QCOMPARE(m.attachment().getReplyMsgUid(), QString("q1"));
        } else {
            // Every row without a reply also checks that no other property switches the reply
            // state on by accident.
            QVERIFY(!m.getReplyState());
        }
        if (key == "secure") QVERIFY(m.security());
        if (key == "devices") {
            QCOMPARE(m.sourceDevice(), QString("dev-a"));
            QCOMPARE(m.withDevice(), QString("dev-b"));
            QCOMPARE(m.storage(), QString("{\"keys\":[]}"));
        }
        QCOMPARE(m.type(), Message::Text);
    }

    // Polls, reviews, articles and shares arrive as Base64 records (made by protoc here)
    // and are stored as compact JSON.
    void recordContents_data() {
        // The comparison is on the exact text, so key order and spacing matter. QJsonObject keeps
        // its keys sorted, which is why the expected texts list them alphabetically and not in
        // record order.
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::newRow("poll, one option")
            << "muc_vote"
            << base64Record("MucVoteMessageInfo",
                            "muc_vote_id: 7 subject: \"Lunch?\" option_list: \"yes\" "
                            "max_user_option_count: 1")
            << int(Message::GroupVote)
            << "{\"vote_id\":7,\"vote_option1\":\"yes\",\"vote_subject\":\"Lunch?\"}";
        // Only the first two options are stored: the record has a, b and c, and c is left out. A
        // poll with a single option has no vote_option2 key at all.
        QTest::newRow("poll, three options")
            << "muc_vote"
            << base64Record("MucVoteMessageInfo",
                            "muc_vote_id: 8 subject: \"S\" option_list: \"a\" option_list: \"b\" "
                            "option_list: \"c\" max_user_option_count: 1")
            << int(Message::GroupVote)
            << "{\"vote_id\":8,\"vote_option1\":\"a\",\"vote_option2\":\"b\",\"vote_subject\":"
               "\"S\"}";
        QTest::newRow("review") << "muc_review"
                                << base64Record("MucReviewMessageInfo",
                                                "muc_review_id: 9 subject: \"Q3\"")
                                << int(Message::GroupReview)
                                << "{\"review_id\":9,\"review_subject\":\"Q3\"}";
        // Optional fields differ when missing. The first article has no update_time and gets 0,
        // and it has no allow_forwarding, so that key is absent. The second sends false, which is
        // written out.
        QTest::newRow("articles")
            << "articles"
            << base64Record("Articles",
                            "articles { article_id: \"a1\" channel_inner_id: \"c\" title: \"T\" "
                            "digest: \"D\" title_img_key: \"k\" channel_name: \"N\" } "
                            "articles { article_id: \"a2\" channel_inner_id: \"c\" title: \"U\" "
                            "digest: \"\" title_img_key: \"\" update_time: 12 "
                            "allow_forwarding: false }")
            << int(Message::ChannelArticle)
            << "[{\"article_id\":\"a1\",\"channel_inner_id\":\"c\",\"channel_name\":\"N\","
               "\"digest\":\"D\",\"title\":\"T\",\"title_img_key\":\"k\",\"update_time\":0},"
               "{\"allow_forwarding\":false,\"article_id\":\"a2\",\"channel_inner_id\":\"c\","
               "\"channel_name\":\"\",\"digest\":\"\",\"title\":\"U\",\"title_img_key\":\"\","
               "\"update_time\":12}]";
        // Different letters show where each field ends up: webLogoUrl, L, becomes
        // ov_share_app_icon, and appSmallIcon, S, becomes ov_share_web_thumb.
        QTest::newRow("share")
            << "webpage"
            << base64Record("OVWebShare", "webUrl: \"https://x.test/\" title: \"T\" "
                                          "description: \"D\" webLogoUrl: \"L\" appId: \"I\" "
                                          "appName: \"A\" appSmallIcon: \"S\"")
            << int(Message::Share)
            << "{\"ov_share_app_icon\":\"L\",\"ov_share_app_id\":\"I\",\"ov_share_app_name\":"
               "\"A\",\"ov_share_content_type\":\"webpage\",\"ov_share_web_des\":\"D\","
               "\"ov_share_web_thumb\":\"S\",\"ov_share_web_title\":\"T\",\"ov_share_web_url\":"
               "\"https://x.test/\"}";
        // A body that is no record still gives valid JSON, with the id 0 and no options, so the
        // message keeps its type and can be stored.
        QTest::newRow("damaged poll")
            << "muc_vote"
            << "@@@" << int(Message::GroupVote) << "{\"vote_id\":0,\"vote_subject\":\"\"}";
    }
    void recordContents() {
        QFETCH(QString, word);
        QFETCH(QString, body);
        QFETCH(int, type);
        QFETCH(QString, content);
        // Every row asks for burn_after_read. Polls and reviews have to come out as BurnNever all
        // the same, which is checked at the end.
        const Stored s =
            receive(stanza("u1_1700000000@conference.example.com/u3", "u1@example.com/pc",
                           "id=m1;chattype=group;with=u1_1700000000@conference."
                           "example.com;destroy=burn_after_read;"
                           "type=message.prop.type.ctrl;ctrl.msgtype=" +
                               word,
                           body));
        QCOMPARE(int(s.message->type()), type);
        QCOMPARE(s.message->content(), content);
        const bool pollOrReview = type == Message::GroupVote || type == Message::GroupReview;
        // Polls and reviews are complete on arrival and go straight to Success. Articles and
        // shares start as Downloading, like a received image.
        QCOMPARE(s.message->state(), pollOrReview ? Message::Success : Message::Downloading);
        if (pollOrReview) QCOMPARE(s.message->burnType(), Message::BurnNever);
    }

    // A wire message with nothing set must still convert. Text is the fallback type, and with no
    // destroy property the burn type is BurnShould, as in flags().
    void emptyStanza() {
        ChatMessage wire;
        Message m("m0");
        m.setAutoSave(false);
        QVERIFY(m.parse(&wire));
        QCOMPARE(m.type(), Message::Text);
        QCOMPARE(m.burnType(), Message::BurnShould);
    }

    // A's secure text and secure photo quoting a secure message reach B, and A's own copy
    // comes back to A's other device through the send chain.
    void endToEnd_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("text") << int(Message::Text);
        QTest::newRow("photo") << int(Message::Image);
    }
    // One wire message is read twice, by B and by A's other device. Text and quote must be the
    // same for both, while self, other and isSent in the heads depend on who is reading.
    void endToEnd() {
        QFETCH(int, type);
        // The quoted message: a photo B had sent A, whose file head is (u2, u1) on B's side.
        Orvo::encryptAttachmentHead quotedHead;
        {
            // The inner block limits A's bundles to this step. fromA() selects them again for
            // itself when the message is assembled.
            ScopedKeyBundleManager onA(&_sideA);
            QVERIFY(Orvo::attachmentEncryptHead(kSelf, kPeer, "quoted", quotedHead));
        }
        Message m("e2e-1");
        m.setAutoSave(false);
        m.setContent(QString::fromUtf8("秘密"));
        m.setSrc(kSelf);
        m.setWith(kPeer);
        m.setTimestamp("1700000000000");
        m.setType(Message::ChatMessageType(type));
        m.setDir(Message::Send);
        m.setSecurity(true);
        Attachment photo;
        photo.setSourceKey("cloud-key");
        if (type == Message::Image) {
            Orvo::encryptAttachmentHead fileHead;
            ScopedKeyBundleManager onA(&_sideA);
            QVERIFY(Orvo::attachmentEncryptHead(kSelf, kPeer, "file", fileHead));
            // The file is A's own, so its head is marked as sent by u1 to u2 before it is written
            // to JSON. B has to arrive at the opposite: self u2, other u1, not sent.
            fileHead.isSent = true;
            fileHead.self = kSelf;
            fileHead.other = kPeer;
            photo.setEncryptHead(fileHead.dumpToJson());
        }
        m.setAttachment(photo);
        m.setReplyState(true);
        // The source is u2, so the quoted message is B's. This decides which chain each reader
        // gets for the quoted head further down.
        m.setReplyInfo(QString::fromUtf8("引用"), Message::Image, kPeer, "q-1",
                       quotedHead.dumpToJson());
        // Assembled once and used for both deliveries. A's bundles are no longer selected after
        // this line, so B cannot read the message with A's keys by mistake.
        const std::unique_ptr<ChatMessage> wire = fromA(m);
        QVERIFY(!wire->body().isEmpty());
        // The quoted head travels as lower-case hex.
        QVERIFY(QRegularExpression("^[0-9a-f]+$").match(wire->replyEncryptHead()).hasMatch());

        {
            beSide(kPeer);
            ScopedKeyBundleManager onB(&_sideB);
            // to is B's address and the account is u2, so the message counts as received and the
            // conversation is named after its sender, u1.
            const Stored atB = receive(delivered(*wire, "u1@example.com/mac", "u2@example.com/pc"));
            const Message &r = *atB.message;
            QCOMPARE(r.src(), kSelf);
            QCOMPARE(r.with(), kSelf);
            QCOMPARE(r.dir(), Message::Recv);
            QVERIFY(r.security());
            if (type == Message::Text) {
                QCOMPARE(r.content(), QString::fromUtf8("秘密"));
            } else {
                QCOMPARE(r.type(), Message::Image);
                QCOMPARE(r.attachment().sourceKey(), QString("cloud-key"));
                // The file head rebuilt from the body's head decrypts the file at B.
                Orvo::encryptAttachmentHead h;
                h.loadFromJson(r.attachment().encryptHead());
                QCOMPARE(h.self, kPeer);
                QCOMPARE(h.other, kSelf);
                QVERIFY(!h.isSent);
                // B never gets the value A stored for the file; it works from the head in the
                // body. Equal messageMF values mean both sides arrived at the same secret.
                QCOMPARE(h.messageMF, [&] {
                    Orvo::encryptAttachmentHead sent;
                    sent.loadFromJson(photo.encryptHead());
                    return sent.messageMF;
                }());
            }
            QCOMPARE(r.attachment().getReplyMsgBody(), QString::fromUtf8("引用"));
            QCOMPARE(r.attachment().replyMsgType(), Message::Image);
            // The quoted head: B's own message, so B's send chain with the conversation.
            Orvo::encryptAttachmentHead q;
            q.loadFromJson(r.attachment().replyMsgEncryptHead());
            // u2 wrote the quoted photo, so at B its head belongs to a sent message with u2 as
            // self and u1 as other.
            QVERIFY(q.isSent);
            QCOMPARE(q.self, kPeer);
            QCOMPARE(q.other, kSelf);
            // Index, count and messageMF must match what A started with. Only the names and the
            // direction are worked out anew for the reader.
            QCOMPARE(q.otkIndex, quotedHead.otkIndex);
            QCOMPARE(q.ratchetCount, quotedHead.ratchetCount);
            QCOMPARE(q.messageMF, quotedHead.messageMF);
        }
        // A's other device: the send chain, self = A, other = B.
        beSide(kSelf);
        // Needed again because B's bundles ended with the block above. beSide() has no such scope,
        // so the account had to be set back by hand.
        ScopedKeyBundleManager onA(&_sideA);
        // Same wire message, but the sender is now the own account and to is the bare address of
        // u2. That makes it a sent message in the conversation with u2.
        const Stored own = receive(delivered(*wire, "u1@example.com/mac", "u2@example.com"));
        QCOMPARE(own.message->dir(), Message::Send);
        QCOMPARE(own.message->with(), kPeer);
        if (type == Message::Text) QCOMPARE(own.message->content(), QString::fromUtf8("秘密"));
        QCOMPARE(own.message->attachment().getReplyMsgBody(), QString::fromUtf8("引用"));
        Orvo::encryptAttachmentHead q;
        q.loadFromJson(own.message->attachment().replyMsgEncryptHead());
        // B's message quoted by A: (own name, sender) on the receive chain.
        QVERIFY(!q.isSent);
        // The reverse of what B got: for A the quoted photo was received, so self is u1 and other
        // is u2, with the same messageMF.
        QCOMPARE(q.self, kSelf);
        QCOMPARE(q.other, kPeer);
        QCOMPARE(q.messageMF, quotedHead.messageMF);
    }
};

// The test object is created inside main(), after the QString constants at the top are
// initialised; _services relies on that because it takes kSelf.
QTEST_GUILESS_MAIN(TestIncoming)
#include "tst_incoming.moc"
