// Outgoing assembly: the wire class and properties of each stored kind, plain and end-to-end
// encrypted bodies (read back with the receiver's real keys and by protoc), what a failed
// encryption leaves and logs, the quoted-message properties and the time text.

#include "core/settings.h"
#include "core/types.h"
#include "crypto/filecrypt.h"
#include "crypto/messagecrypt.h"
#include "crypto/messageenvelope.h"
#include "protocol/payloadKeyBundle.h"
#include "protocol/payloadMessageSync.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/message/ChatMessage.h"
#include "session/message/Message.h"
#include "session/peer/User.h"
#include "storage/localdb.h"
#include "support/LogCapture.h"
#include "support/Protoc.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakePeerEnvironment.h"
#include "support/fakes/FakeSessionServices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QXmlStreamWriter>
#include <QtTest/QtTest>

#include <ctime>
#include <memory>

using TestSupport::protocDecode;
using TestSupport::ScopedKeyBundleManager;
using Xmpp::Attachment;
using Xmpp::ChatMessage;
using Xmpp::Message;

namespace {

// The key pairs used below are generated for these three names only. A secure message to another
// name, such as u3 in the failure tests, therefore finds no head key even on side A.
const QString kSelf = QStringLiteral("u1");
const QString kPeer = QStringLiteral("u2");
// outgoing() recognises a group by comparing with this exact string, so another group name passed
// to it would be built as a single chat unless the test sets the chat type afterwards.
const QString kGroup = QStringLiteral("u1_1700000000");

// An own outgoing message as a factory leaves it.
std::unique_ptr<Message> outgoing(Message::ChatMessageType type, const QString &with, bool secure,
                                  const QString &content = QStringLiteral("hello")) {
    // Runs on through the whole process, so the ids are out-1, out-2 and so on, and no two
    // messages built here share one.
    static int counter = 0;
    auto m = std::make_unique<Message>(QStringLiteral("out-%1").arg(++counter));
    m->setContent(content);
    m->setSrc(kSelf);
    m->setWith(with);
    m->setChatType(with == kGroup ? Message::GroupChat : Message::SingleChat);
    // Milliseconds since the epoch as text: 1700000000 seconds and 123 ms, which the wire test
    // expects back as 2023-11-14 22:13:20 123 in UTC.
    m->setTimestamp(QStringLiteral("1700000000123"));
    m->setSecurity(secure);
    m->setDir(Message::Send);
    // The starting point for the state checks: a kind that has no wire form must still be in this
    // state after assemble(), while a failed encryption must have moved it to Error.
    m->setState(Message::Inprogress);
    m->setType(type);
    return m;
}

// Name of every property the wire message carries, in wire order.
QStringList propertyNames(const ChatMessage &wire) {
    // Walks the children of the first extension, one element per property, and takes the text of
    // each one's name child. The order is kept so that callers can compare the whole list.
    QStringList names;
    const QList<JxElement> extensions = wire.extensions();
    // first() must not be called on an empty list, so a message without extensions gives an empty
    // list of names.
    if (extensions.isEmpty()) return names;
    for (JxElement p = extensions.first().firstChildElement(); !p.isNull();
         p = p.nextSiblingElement())
        names << p.firstChildElement(QStringLiteral("name")).value();
    return names;
}

// Builds a new attachment with the same fields on each call, so a test can set one on a message
// and compare the wire result with a second call.
Attachment picture() {
    Attachment a;
    a.setSourceUrl(QStringLiteral("/tmp/photo.png"));
    // The replies to a quoted file look for this text under "key" in the body they send.
    a.setSourceKey(QStringLiteral("cloud-key"));
    a.setMimeType(QStringLiteral("image/png"));
    return a;
}

} // namespace

// Plays both ends of a conversation in one process: a ScopedKeyBundleManager makes side A's keys
// current while dump() builds the wire message, and a second one makes side B's keys current to
// open it. Qt Test runs initTestCase first, then each private slot once per row of its _data
// function, and cleanupTestCase last. The keys, database and fakes are set up once and shared by
// all the tests, so a test that changes them affects the later ones.
class TestOutgoing : public QObject {
    Q_OBJECT

    std::unique_ptr<InitOpenSSL> _openssl;
    // Held by pointer so that its lifetime can be set by hand: it is made before the database is
    // opened and released after the database is closed.
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    // Registered by address in initTestCase, so this object and the services below must stay alive
    // until cleanupTestCase has taken the pointers back.
    TestSupport::FakeClientIdentity _identity;
    TestSupport::FakeSessionServices _services{kSelf, QStringLiteral("example.com")};
    // Must stay declared before the two references, since members are initialised in declaration
    // order and the references bind to parts of this object.
    TestSupport::E2ETwoSides _sides;
    KeyBundleManager &_sideA = _sides.sideA;
    KeyBundleManager &_sideB = _sides.sideB;
    // No keys are generated into this one. Making it current is how the failure test gets an
    // encryption that cannot find a chain key.
    KeyBundleManager _empty;

    // A's attachment head for a file sent to B.
    QString attachmentHead() {
        // Needed because the head is encrypted with whichever key manager is current. The scope
        // ends on return, so callers have to open their own for the dump() that follows.
        ScopedKeyBundleManager onA(&_sideA);
        Orvo::encryptAttachmentHead head;
        head.isSent = true;
        head.self = kSelf;
        head.other = kPeer;
        // On success the call has filled in the head, which is returned as JSON. On failure the
        // result is a null string, so a test that depends on the head should check for it first.
        if (!Orvo::attachmentEncryptHead(kSelf, kPeer, QStringLiteral("file"), head))
            return QString();
        return head.dumpToJson();
    }

private slots:
    void initTestCase() {
        // The order matters: OpenSSL is started before any key work, and the temporary directory
        // exists before the database is opened.
        _openssl = std::make_unique<InitOpenSSL>();
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        QVERIFY(Local::DB::initDB(QStringLiteral("acct"), QByteArray(32, '\x11')));
        Xmpp::setClientIdentity(&_identity);
        Xmpp::setSessionServices(&_services);
        Xmpp::setSelf(kSelf);
        // Pins the zone so that the expected time texts do not depend on the machine; tzset()
        // makes the C library take up the changed variable.
        qputenv("TZ", "UTC");
        tzset();
        _sides.generate(kSelf, kPeer, kGroup);
    }
    void cleanupTestCase() {
        // Undoes the set-up in reverse: the global pointers are cleared while the fakes still
        // exist, and the database is closed before its directory is dropped.
        Xmpp::setSelf(QString());
        Xmpp::setSessionServices(nullptr);
        Xmpp::setClientIdentity(nullptr);
        Local::DB::closeDB();
        _dir.reset();
    }

    // Each row gives a kind, the class it travels in, the property that names the kind within that
    // class, and the word in that property. Text is the only row in the chat class; the other
    // kinds with a wire form use the ctrl class.
    void wireClassPerType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("messageClass"); // empty: no wire message
        QTest::addColumn<QString>("wordKey");
        QTest::addColumn<QString>("word");
        const QString chat = "message.prop.type.chat", ctrl = "message.prop.type.ctrl",
                      im = "message.prop.im.msgtype", cw = "message.prop.ctrl.msgtype";
        QTest::newRow("Text") << int(Message::Text) << chat << im << "text";
        QTest::newRow("Image") << int(Message::Image) << ctrl << cw << "image";
        QTest::newRow("Audio") << int(Message::Audio) << ctrl << cw << "audio";
        QTest::newRow("Video") << int(Message::Video) << ctrl << cw << "video";
        QTest::newRow("File") << int(Message::File) << ctrl << cw << "file";
        QTest::newRow("Card") << int(Message::Card) << ctrl << cw << "card";
        QTest::newRow("ChannelArticle") << int(Message::ChannelArticle) << ctrl << cw << "articles";
        QTest::newRow("Share") << int(Message::Share) << ctrl << cw << "webpage";
        // For this row and the three after it the empty class tells the test to expect null from
        // dump(); the two other empty columns are then not read.
        QTest::newRow("Tips") << int(Message::Tips) << ""
                              << ""
                              << "";
        QTest::newRow("GroupVote") << int(Message::GroupVote) << ""
                                   << ""
                                   << "";
        QTest::newRow("GroupReview") << int(Message::GroupReview) << ""
                                     << ""
                                     << "";
        QTest::newRow("Unknown") << int(Message::Unknown) << ""
                                 << ""
                                 << "";
    }
    void wireClassPerType() {
        QFETCH(int, type);
        QFETCH(QString, messageClass);
        QFETCH(QString, wordKey);
        QFETCH(QString, word);
        auto m = outgoing(Message::ChatMessageType(type), kPeer, false);
        // The body of an article or a share is built from fields in JSON content, so the default
        // "hello" is replaced with values that can be found again in the decoded protobuf.
        if (type == Message::ChannelArticle)
            m->setContent("[{\"article_id\":\"a1\",\"title\":\"T\",\"update_time\":5}]");
        if (type == Message::Share) m->setContent("{\"ov_share_web_url\":\"https://x.test/\"}");
        // Set on every kind, including text, which also shows that a text or card body still comes
        // from the content and not from the attachment.
        m->setAttachment(picture());
        // The caller owns what dump() returns, hence the unique_ptr. A null result is a valid
        // answer here and is checked next.
        std::unique_ptr<ChatMessage> wire(m->dump());
        QCOMPARE(bool(wire), !messageClass.isEmpty());
        if (!wire) {
            // A kind that is never sent is no failed assembly: its state stays.
            QVERIFY(!m->assemble());
            QCOMPARE(m->state(), Message::Inprogress);
            return;
        }
        // Also callable by name through the object model.
        ChatMessage *byName = nullptr;
        // Qt matches the return type by its name, so it is written with its namespace. If the type
        // or the method were not known to the meta-object, invokeMethod() would return false.
        QVERIFY(
            QMetaObject::invokeMethod(m.get(), "dump", Q_RETURN_ARG(Xmpp::ChatMessage *, byName)));
        QVERIFY(byName);
        QCOMPARE(byName->body(), wire->body());
        // The call by name produced a second, separate wire message, which has to be deleted as
        // well.
        delete byName;
        QCOMPARE(wire->type(), messageClass);
        // The two classes keep the kind's word in different properties, so the getter is chosen by
        // the row's key: a Text row reads "text" through textMsgType(), a Share row reads
        // "webpage" through ctrlMsgType().
        QCOMPARE(wordKey == "message.prop.im.msgtype" ? wire->textMsgType() : wire->ctrlMsgType(),
                 word);
        // Compares names, order and length at once, so a new, missing or moved property fails
        // here. The kind's own key stands ninth of ten. Optional properties such as attention or
        // storage must be absent, since this message sets none of them.
        QCOMPARE(propertyNames(*wire),
                 QStringList({"message.prop.type", "message.prop.time", "message.prop.timestamp",
                              "message.prop.chattype", "message.prop.id", "message.prop.security",
                              "message.prop.destroy", "message.prop.with", wordKey,
                              "message.prop.source_device"}));
        QCOMPARE(wire->id(), m->uniqueId());
        QCOMPARE(wire->with(), QString("u2@example.com"));
        QCOMPARE(wire->chatType(), QString("single"));
        QCOMPARE(wire->security(), QString("plain"));
        QCOMPARE(wire->destroy(), QString("never_burn"));
        QCOMPARE(wire->sourceDevice(), _identity.resourceText);
        QCOMPARE(wire->time(), QString("2023-11-14 22:13:20 123"));
        // The body has three forms: text and card send the content as it is, article and share
        // send a base64 protobuf, and the remaining kinds send the attachment's body form.
        switch (type) {
        case Message::Text:
        case Message::Card: QCOMPARE(wire->body(), QString("hello")); break;
        case Message::ChannelArticle:
            // Decoded by protoc and not by the program's own parser, so an encoder and a decoder
            // with the same mistake cannot hide it from the test.
            QVERIFY(protocDecode("Articles", QByteArray::fromBase64(wire->body().toLatin1()))
                        .contains("article_id: \"a1\""));
            break;
        case Message::Share:
            QVERIFY(protocDecode("OVWebShare", QByteArray::fromBase64(wire->body().toLatin1()))
                        .contains("webUrl: \"https://x.test/\""));
            break;
        default:
            QCOMPARE(wire->body(), picture().dumpToBody());
            QCOMPARE(wire->attachment(), picture());
        }
    }

    // The stored peer's kind picks the JID; the stanza type follows the chat type.
    void addressing_data() {
        QTest::addColumn<int>("chatType");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("jid");
        QTest::addColumn<int>("stanzaType");
        QTest::newRow("single") << int(Message::SingleChat) << "single"
                                << "p@example.com" << int(JxMessage::Chat);
        QTest::newRow("group") << int(Message::GroupChat) << "group"
                               << "p@conference.example.com" << int(JxMessage::GroupChat);
        // Channels and bots have hosts of their own but still go out as ordinary chat stanzas;
        // among these rows, only the group one expects the groupchat stanza type.
        QTest::newRow("channel") << int(Message::ChannelChat) << "channel"
                                 << "p@channel.example.com" << int(JxMessage::Chat);
        QTest::newRow("bot") << int(Message::BotChat) << "bot"
                             << "p@bot.example.com" << int(JxMessage::Chat);
    }
    void addressing() {
        QFETCH(int, chatType);
        QFETCH(QString, word);
        QFETCH(QString, jid);
        QFETCH(int, stanzaType);
        // "p" is not the known group name, so the helper makes a single chat, and the row's chat
        // type is set over it on the next line.
        auto m = outgoing(Message::Text, "p", false);
        m->setChatType(Message::ChatType(chatType));
        std::unique_ptr<ChatMessage> wire(m->dump());
        QCOMPARE(wire->chatType(), word);
        QCOMPARE(wire->with(), jid);
        // Needs the qualified call because ChatMessage has a type() of its own that returns the
        // message class as text; the base class one gives the stanza type.
        QCOMPARE(int(wire->JxMessage::type()), stanzaType);
        // Assembly leaves the stanza's own addresses unset; the peer's JID is in the "with"
        // property checked above.
        QVERIFY(wire->to().isEmpty());
        QVERIFY(wire->from().isEmpty());
    }

    // Covers the properties that appear only when the message has something to say in them, then
    // dumps the same message again after each change, which shows that dump() reads the current
    // state on every call.
    void optionalProperties() {
        auto m = outgoing(Message::Text, kGroup, false);
        m->setBurnType(Message::BurnShould);
        m->setAttention(true);
        m->setAttentioner("u1@example.com");
        m->setStorage("{\"keys\":[]}");
        m->setAtNames({"u2", "u3"});
        // Text that is no number counts as 0 and so gives the epoch, 1970-01-01 00:00:00 000,
        // while the message is still assembled.
        m->setTimestamp("not a number");
        std::unique_ptr<ChatMessage> wire(m->dump());
        QCOMPARE(wire->destroy(), QString("burn_after_read"));
        QCOMPARE(wire->attention(), QString("attention"));
        QCOMPARE(wire->attentionSender(), QString("u1@example.com"));
        QCOMPARE(wire->storage(), QString("{\"keys\":[]}"));
        QCOMPARE(wire->atSomeone(), QString("[\"u2\",\"u3\"]"));
        QCOMPARE(wire->time(), QString("1970-01-01 00:00:00 000"));
        QVERIFY(wire->orvoType().isNull()); // no own user known

        // The own user's security-key kind; an empty binding id sends an empty kind.
        TestSupport::FakePeerLookup lookup;
        // The lookup is in force only from here to the end of the test; the dump above ran without
        // an own user and so had no such property.
        TestSupport::ScopedPeerLookup useLookup(&lookup);
        Xmpp::User *own = lookup.add(kSelf, Qt::red, true);
        // The part before the underscore is what goes out: "orvo.sw_S123" is sent as "orvo.sw".
        own->setBindingId("orvo.sw_S123");
        wire.reset(m->dump());
        QCOMPARE(wire->orvoType(), QString("orvo.sw"));
        own->setBindingId("");
        wire.reset(m->dump());
        QCOMPARE(wire->orvoType(), QString(""));
        // QString's comparison treats null and empty as equal, so the line above would also pass
        // for a missing property. This check tells a property sent with no value from one not
        // sent.
        QVERIFY(!wire->orvoType().isNull());
        // The own user is still known at this point, so the direction alone now makes the property
        // disappear.
        m->setDir(Message::Recv);
        wire.reset(m->dump());
        QVERIFY(wire->orvoType().isNull());
    }

    // A's secure text reaches B: protoc reads the envelope, B's keys read head and text.
    void secureText() {
        // Characters outside ASCII show that the text passes through encryption, base64 and back
        // as UTF-8.
        auto m = outgoing(Message::Text, kPeer, true, QString::fromUtf8("秘密 text"));
        std::unique_ptr<ChatMessage> wire;
        {
            // The inner block limits A's keys to the assembly, so that nothing after it can be
            // opened with the sender's keys by accident.
            ScopedKeyBundleManager onA(&_sideA);
            wire.reset(m->dump());
        }
        QCOMPARE(wire->security(), QString("encryption"));
        QCOMPARE(wire->encrypyVer(), QString("1"));
        // The body on the wire is base64 text, while protoc reads the raw bytes. The program's own
        // parser below takes the base64 form instead.
        const QByteArray envelope = QByteArray::fromBase64(wire->body().toLatin1());
        const QString decoded = protocDecode("E2EMessage", envelope);
        QVERIFY2(decoded.contains("type: E2E_GM"), qPrintable(decoded));
        QVERIFY(decoded.contains("head: \""));
        QVERIFY(decoded.contains("messageContent: \""));

        ScopedKeyBundleManager onB(&_sideB);
        // The type's wire is a namespace and not the local variable: a name in front of :: is
        // looked up among namespaces and types only.
        const wire::E2EMessage parsed =
            protobuf::KeyBundle::e2eMessageFrom(wire->body().toLatin1());
        // The reader's own name comes first and the other party's second. B is u2 and the sender
        // is u1, the reverse of the order used when A encrypts.
        const QByteArray head =
            Orvo::messageHeadDecryption(kPeer, kSelf, QByteArray::fromStdString(parsed.head()));
        // Opening the head separately shows which half is at fault when the test fails;
        // openMessage() below starts again from the whole body and does both steps.
        QCOMPARE(protobuf::KeyBundle::e2eMessageHeadFrom(head).message_mf().size(), size_t(32));
        QCOMPARE(Orvo::openMessage(kPeer, kSelf, false, "1", wire->body()).text,
                 QString::fromUtf8("秘密 text"));
    }

    // The own messages to a group are encrypted with the group's name at both ends.
    void ownGroupMessage() {
        // Passing the group's name is enough to get a group chat from the helper, and with it the
        // conference host expected in the "with" property.
        auto m = outgoing(Message::Text, kGroup, true);
        std::unique_ptr<ChatMessage> wire;
        {
            ScopedKeyBundleManager onA(&_sideA);
            wire.reset(m->dump());
        }
        QCOMPARE(wire->with(), QString("u1_1700000000@conference.example.com"));
        ScopedKeyBundleManager onB(&_sideB);
        QCOMPARE(Orvo::openMessage(kGroup, kGroup, false, "1", wire->body()).text,
                 QString("hello"));
    }

    // Two encryptions take part: the file's head is made first and stored in the attachment, then
    // the attachment's body form is encrypted as the message text.
    void secureAttachment() {
        const QString headJson = attachmentHead();
        QVERIFY(!headJson.isEmpty());
        auto m = outgoing(Message::Image, kPeer, true);
        Attachment a = picture();
        a.setEncryptHead(headJson);
        m->setAttachment(a);
        std::unique_ptr<ChatMessage> wire;
        {
            ScopedKeyBundleManager onA(&_sideA);
            wire.reset(m->dump());
        }
        // Without this check, a body sent in plain form would be noticed only through a failure to
        // open it.
        QVERIFY(wire->body() != a.dumpToBody());
        ScopedKeyBundleManager onB(&_sideB);
        // What B opens has to be the same dumpToBody() text that a plain message of this kind
        // carries as its body.
        QCOMPARE(Orvo::openMessage(kPeer, kSelf, false, "1", wire->body()).text, a.dumpToBody());
    }

    // No outgoing stanza carries a path of the sender's machine. The sender keeps local paths
    // in the attachment (the file, its thumbnail before the upload); whichever address field
    // holds one, every kind of message, plain or encrypted, with the attachment as composed
    // or read back from its stored form, sends the file name only. Web addresses stay.
    void noLocalPathLeaves_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<bool>("stored");
        // These are the eight kinds for which dump() gives a wire message. The list is kept by
        // hand, so a new kind that can be sent has to be added here to be covered.
        const int types[] = {Message::Text,           Message::Image, Message::Audio,
                             Message::Video,          Message::File,  Message::Card,
                             Message::ChannelArticle, Message::Share};
        // Eight kinds, plain or encrypted, composed or stored, make 32 rows, with names such as
        // "Image, encrypted, stored form".
        for (int type : types)
            for (bool secure : {false, true})
                for (bool stored : {false, true})
                    QTest::newRow(qPrintable(
                        QStringLiteral("%1%2%3")
                            .arg(QString::fromLatin1(
                                QMetaEnum::fromType<Message::ChatMessageType>().valueToKey(type)))
                            .arg(secure ? ", encrypted" : "", stored ? ", stored form" : "")))
                        << type << secure << stored;
    }
    void noLocalPathLeaves() {
        QFETCH(int, type);
        QFETCH(bool, secure);
        QFETCH(bool, stored);
        auto m = outgoing(Message::ChatMessageType(type), kPeer, secure);
        if (type == Message::ChannelArticle)
            m->setContent("[{\"article_id\":\"a1\",\"title\":\"T\",\"update_time\":5}]");
        if (type == Message::Share) m->setContent("{\"ov_share_web_url\":\"https://x.test/\"}");
        // Each address field gets a local path in one of several shapes: plain Unix paths, a file:
        // URL and a Windows path with backslashes. All five contain the same user directory name,
        // so one search further down finds a leak from any of them.
        Attachment a;
        a.setSourceUrl(QStringLiteral("/home/alice/Private/plan.pdf"));
        a.setThumbUrl(QStringLiteral("/home/alice/.cache/Tessaly/thumb-7.jpg"));
        a.setOriginUrl(QStringLiteral("file:///home/alice/Private/full.png"));
        a.setArticleImgUrl(QStringLiteral("/home/alice/Pictures/preview.png"));
        a.setArticleUrl(QStringLiteral("C:\\Users\\alice\\page.html"));
        a.setSourceKey(QStringLiteral("cloud-key"));
        a.setThumbKey(QStringLiteral("cloud-thumb"));
        if (secure) a.setEncryptHead(attachmentHead());
        // Goes through the stored form and back. The comparison inside shows that storing keeps
        // the full thumbnail path, so a clean stanza later is the work of assembly and not of the
        // round trip.
        if (stored) {
            Attachment back;
            back.loadFromLocal(a.dumpToLocal());
            QCOMPARE(back.thumbUrl(), a.thumbUrl()); // the stored form keeps the paths
            a = back;
        }
        m->setAttachment(a);
        // Adds a quote so that the reply properties are part of the stanza that is searched.
        m->setReplyState(true);
        m->setReplyInfo(QStringLiteral("quoted"), Message::Text, kPeer, QStringLiteral("q1"),
                        QString());
        std::unique_ptr<ChatMessage> wire;
        {
            ScopedKeyBundleManager onA(&_sideA);
            wire.reset(m->dump());
        }
        QVERIFY(wire);
        // The complete stanza is written out as XML, so that properties are searched along with
        // the body.
        QString sent;
        QXmlStreamWriter writer(&sent);
        wire->toXml(&writer);
        // What the peer reads: the body as sent, or as the peer's keys open it.
        QString body = wire->body();
        // An encrypted body would hide a path from a text search, so it is opened with B's keys
        // and the opened text is searched too.
        if (secure) {
            ScopedKeyBundleManager onB(&_sideB);
            body = Orvo::openMessage(kPeer, kSelf, false, "1", wire->body()).text;
            // An empty body would pass the search below without proving anything.
            QVERIFY(!body.isEmpty());
        }
        const QString peerSees = sent + body;
        QVERIFY2(!peerSees.contains(QLatin1String("alice")), qPrintable(peerSees));
        if (m->hasAttchment()) {
            Attachment carried;
            carried.loadFromBody(body);
            QCOMPARE(carried.sourceUrl(), QStringLiteral("plan.pdf"));
            QCOMPARE(carried.thumbUrl(), QStringLiteral("thumb-7.jpg"));
            QCOMPARE(carried.originUrl(), QStringLiteral("full.png"));
            QCOMPARE(carried.articleImgUrl(), QStringLiteral("preview.png"));
            QCOMPARE(carried.articleUrl(), QStringLiteral("page.html"));
            QCOMPARE(carried.thumbKey(), QStringLiteral("cloud-thumb"));
        }
    }

    // A failed encryption leaves an empty body and only the class properties, logs a fixed
    // line without the content (none for card, article and share), and is never sent.
    void failedAssembly_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("line"); // empty: no line
        QTest::newRow("text, no chain key (A)")
            << int(Message::Text) << kPeer << "[DataEncrypt] Orvo::messageEncryption failed.";
        QTest::newRow("image, no chain key (A)") << int(Message::Image) << "u3"
                                                 << "[DataEncrypt] Orvo::messageEncryption failed.";
        // The "(C)" in the name is read by the test to choose the keys and the file head, so
        // renaming this row would change what it sets up.
        QTest::newRow("image, no head key (C)")
            << int(Message::Image) << "u3"
            << "[DataEncrypt] Orvo::messageHeadEncryption failed.headCipher empty";
        // With an empty line the test checks the opposite: none of the known failure texts may be
        // in the log.
        QTest::newRow("card") << int(Message::Card) << kPeer << "";
        QTest::newRow("article") << int(Message::ChannelArticle) << kPeer << "";
        QTest::newRow("share") << int(Message::Share) << kPeer << "";
    }
    void failedAssembly() {
        QFETCH(int, type);
        QFETCH(QString, with);
        QFETCH(QString, line);
        const QString secret = QStringLiteral("very secret words");
        auto m = outgoing(Message::ChatMessageType(type), with, true, secret);
        Attachment a = picture();
        // The file's head names (u1, u2), whose keys exist; the conversation with u3 has
        // no head key, so only the head encryption fails.
        const bool headFails = QString(QTest::currentDataTag()).contains("(C)");
        // This uses A's keys for u1 and u2 and must come before the block below makes another
        // manager current.
        if (headFails) a.setEncryptHead(attachmentHead());
        m->setAttachment(a);

        // Opened after the set-up, so the captured text starts with the assembly under test.
        TestSupport::LogCapture log;
        std::unique_ptr<ChatMessage> wire;
        {
            // Stays in force for both the direct dump() and the later assemble(), so that both
            // meet the same missing key.
            ScopedKeyBundleManager keys(headFails ? &_sideA : &_empty);
            wire.reset(m->dump());
            QVERIFY(wire);
            QCOMPARE(wire->body(), QString());
            QCOMPARE(propertyNames(*wire).size(), 2);
            // The wire object still hands back the attachment even though its body is empty.
            if (type == Message::Image) QCOMPARE(wire->attachment(), a);

            int sent = 0;
            // Stands in for a sender that takes ownership of the message. assemble() returns null
            // after a failed encryption, so it must not be called and the count stays 0.
            const auto send = [&sent](ChatMessage *w) {
                ++sent;
                delete w;
            };
            if (ChatMessage *assembled = m->assemble()) send(assembled);
            QCOMPARE(sent, 0);
            QCOMPARE(m->state(), Message::Error);
        }
        const QString text = log.text();
        // The level mark is matched together with the text, so the line must have been logged as
        // an error.
        if (!line.isEmpty()) QVERIFY2(text.contains(" E  " + line), qPrintable(text));
        for (const char *l : {"Orvo::messageEncryption failed", "e2eMessageHead failed",
                              "messageHeadEncryption failed.headCipher"}) {
            if (line.isEmpty()) QVERIFY(!text.contains(l));
        }
        QVERIFY(!text.contains(secret));
    }

    void replyProperties_data() {
        QTest::addColumn<bool>("secure");
        QTest::addColumn<bool>("withHead");
        QTest::addColumn<bool>("quotedSecure"); // the quoted message is stored as secure
        QTest::addColumn<int>("quotedType");
        QTest::addColumn<QString>("typeWord");
        // On a secure message the quoted text is sent encrypted, and the head property goes along
        // only if the quote has a head.
        QTest::newRow("secure, head") << true << true << true << int(Message::Image) << "image";
        QTest::newRow("secure, no head") << true << false << true << int(Message::Text) << "text";
        QTest::newRow("plain quoting plain")
            << false << false << false << int(Message::GroupVote) << "muc_vote";
        QTest::newRow("plain quoting secure")
            << false << false << true << int(Message::Card) << "card";
        // The quoted message is stored as plain here, yet the head in the quote alone is enough to
        // keep its text out of a plain reply.
        QTest::newRow("plain quoting a secure file")
            << false << true << false << int(Message::Share) << "webpage";
        // A quoted kind without a word of its own falls back to "text".
        QTest::newRow("unlisted type") << false << false << false << int(Message::Tips) << "text";
    }
    void replyProperties() {
        QFETCH(bool, secure);
        QFETCH(bool, withHead);
        QFETCH(bool, quotedSecure);
        QFETCH(int, quotedType);
        QFETCH(QString, typeWord);
        // Has to stay alive until dump(): setReplyInfo() is given only its id, so its security
        // flag can be found only through that id. The row's tag in the id keeps the rows apart.
        Message quoted(QStringLiteral("quoted-%1").arg(QTest::currentDataTag()));
        quoted.setSecurity(quotedSecure);
        const QString headJson = withHead ? attachmentHead() : QString();

        auto m = outgoing(Message::Text, kPeer, secure);
        m->setReplyState(true);
        m->setReplyInfo("the quoted text", Message::ChatMessageType(quotedType), "u2",
                        quoted.uniqueId(), headJson);
        std::unique_ptr<ChatMessage> wire;
        {
            ScopedKeyBundleManager onA(&_sideA);
            wire.reset(m->dump());
        }
        QCOMPARE(wire->replySrc(), QString("u2"));
        QCOMPARE(wire->replyUid(), quoted.uniqueId());
        QCOMPARE(propertyNames(*wire).contains("message.prop.ref_original_msg_type"), true);
        // A plain message leaves the head out even when the quote has one.
        QCOMPARE(propertyNames(*wire).contains("message.prop.ref_original_msg_head"),
                 secure && withHead);
        QCOMPARE(wireValue(*wire, "message.prop.ref_original_msg_type"), typeWord);

        if (secure) {
            ScopedKeyBundleManager onB(&_sideB);
            QCOMPARE(Orvo::messageReplyDecryption(kPeer, kSelf, wire->replyBody()),
                     QString("the quoted text"));
        } else if (quotedSecure || withHead) {
            // Null and not merely empty: the property must be missing altogether.
            QVERIFY(wire->replyBody().isNull());
        } else {
            QCOMPARE(wire->replyBody(), QString("the quoted text"));
        }
    }

    // A reply names the message it quotes by the uid its sender gave it, whatever key that
    // message is kept under here (another chat holds the uid): in its properties and in the
    // body of a quoted file; so does a quote an earlier version stored with the key. The
    // text of a quoted secure message never goes out in the clear, kept under any key.
    void quoteNamesWireUid_data() {
        QTest::addColumn<int>("quotedType");
        QTest::addColumn<bool>("quotedSecure");
        QTest::addColumn<bool>("storedKey"); // the quote was stored naming the key
        // In the first three rows quote() fills in the reply from the message itself; the last row
        // sets the reply by hand with the key in place of the uid.
        QTest::newRow("a text kept under its chat's key") << int(Message::Text) << false << false;
        QTest::newRow("a secure text kept under its chat's key")
            << int(Message::Text) << true << false;
        QTest::newRow("a file kept under its chat's key") << int(Message::File) << false << false;
        QTest::newRow("a quote stored with the key of a secure text")
            << int(Message::Text) << true << true;
    }
    void quoteNamesWireUid() {
        QFETCH(int, quotedType);
        QFETCH(bool, quotedSecure);
        QFETCH(bool, storedKey);
        // The row's tag without its spaces gives each row a uid of its own, so a quoted message
        // from one row cannot be taken for that of another.
        const QString uid = QStringLiteral("q%1").arg(QTest::currentDataTag()).remove(' ');
        const QString key = Message::chatKey(uid, kPeer);
        // Created under the chat's key, while the uid is what the wire must show; the two have to
        // be kept apart in the checks below.
        Message quoted(key);
        quoted.setWith(kPeer);
        quoted.setSrc(kPeer);
        quoted.setType(Message::ChatMessageType(quotedType));
        quoted.setContent(QStringLiteral("the quoted text"));
        quoted.setSecurity(quotedSecure);
        if (quoted.hasAttchment()) {
            Attachment file = picture();
            // The file itself quoted a message kept under its chat's key.
            file.setReplyMsgUid(Message::chatKey(QStringLiteral("older"), kPeer));
            quoted.setAttachment(file);
        }
        auto m = outgoing(Message::Text, kPeer, false);
        if (storedKey) {
            m->setReplyState(true);
            m->setReplyInfo(quoted.content(), quoted.type(), QStringLiteral("u2@example.com"), key,
                            QString());
        } else {
            m->quote(quoted);
            // quote() already turns the key into the uid, before anything is assembled. In the
            // stored case that is left to dump().
            QCOMPARE(m->attachment().getReplyMsgUid(), uid);
        }
        std::unique_ptr<ChatMessage> wire(m->dump());
        QCOMPARE(wire->replyUid(), uid);
        // Only the name is compared, because the stored quote gives the source as a full JID.
        // section() returns the whole text if there is no @, so both forms yield u2.
        QCOMPARE(wire->replySrc().section(QLatin1Char('@'), 0, 0), kPeer);
        if (quotedSecure) {
            QVERIFY(wire->replyBody().isNull());
        } else if (quoted.hasAttchment()) {
            // A quoted file is sent as JSON. The message which that file itself quoted must also
            // appear by its uid, "older", and not by the key it was set with.
            const QJsonObject body = QJsonDocument::fromJson(wire->replyBody().toUtf8()).object();
            QCOMPARE(body.value(QStringLiteral("rMsgUid")).toString(), QStringLiteral("older"));
            QCOMPARE(body.value(QStringLiteral("key")).toString(), QStringLiteral("cloud-key"));
        } else {
            QCOMPARE(wire->replyBody(), QStringLiteral("the quoted text"));
        }
    }

private:
    // Returns the value of the first property with this name, or a null string if there is none.
    // It expects a message with an extension block, as dump() gives for a reply, and stands
    // outside the slots section so that Qt Test does not run it as a test.
    static QString wireValue(const ChatMessage &wire, const QString &name) {
        const QList<JxElement> extensions = wire.extensions();
        for (JxElement p = extensions.first().firstChildElement(); !p.isNull();
             p = p.nextSiblingElement()) {
            if (p.firstChildElement(QStringLiteral("name")).value() == name)
                return p.firstChildElement(QStringLiteral("value")).value();
        }
        return QString();
    }
};

// Supplies a main() with a core application only, so the tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestOutgoing)
#include "tst_outgoing.moc"
