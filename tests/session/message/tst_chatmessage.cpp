// The chat message stanza: setters to XML, reading received stanzas (with the decryption
// played by a fake), classification, and the debug text that must never reach the log.

#include <QDomDocument>
#include <QXmlStreamWriter>
#include <QtTest>

#include "session/message/ChatMessage.h"
#include "session/message/XmppProperties.h"
#include "support/ChatMessageFields.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeMessageDecryption.h"

using TestSupport::apply;
using TestSupport::Field;
using TestSupport::kSentCount;
using TestSupport::kSentFields;
using TestSupport::stanza;
using Xmpp::Attachment;
using Xmpp::ChatMessage;
using Xmpp::Message;

namespace {

QString write(const JxStanza &stanza) {
    QString xml;
    QXmlStreamWriter writer(&xml);
    stanza.toXml(&writer);
    return xml;
}

// [name, value] of each property of the stanza's first extension, in document order, as
// read by the DOM (not by the codec under test).
QList<QPair<QString, QString>> wireProperties(const ChatMessage &message) {
    QList<QPair<QString, QString>> result;
    QDomDocument document;
    if (!document.setContent(write(message), true)) return result;
    const QDomElement properties = document.documentElement().firstChildElement("properties");
    for (QDomElement p = properties.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        const QDomElement value = p.firstChildElement("value");
        if (value.attribute("type") != QLatin1String("string")) return {};
        result.append({p.firstChildElement("name").text(), value.text()});
    }
    return result;
}

QStringList wireNames(const ChatMessage &message) {
    QStringList names;
    for (const auto &p : wireProperties(message)) names << p.first;
    return names;
}

ChatMessage parsed(const QString &xml) { return ChatMessage(xml.toStdString()); }

} // namespace

class TestChatMessage : public QObject {
    Q_OBJECT

private slots:
    void eachSetterWritesItsProperty_data();
    void eachSetterWritesItsProperty();
    void propertiesGoOutInFixedOrder();
    void emptyValueRemovesProperty();
    void rebuildDropsOtherExtensions();
    void chatTypeSetsStanzaType_data();
    void chatTypeSetsStanzaType();
    void replyFieldsWithoutReload();
    void attachmentBecomesBody();

    void readsEveryReceivedProperty();
    void withoutPropertiesFirstNothingIsRead_data();
    void withoutPropertiesFirstNothingIsRead();
    void plainBodyLeftAsReceived();
    void encryptedMessageDecrypted();
    void failedDecryptionKeepsTheBody();
    void stringConstructor_data();
    void stringConstructor();
    void classification_data();
    void classification();
    void replyType_data();
    void replyType();
    void debugTextNeverLogged();
};

void TestChatMessage::eachSetterWritesItsProperty_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < kSentCount; ++i) QTest::newRow(kSentFields[i].key) << i;
}

void TestChatMessage::eachSetterWritesItsProperty() {
    QFETCH(int, index);
    const Field &field = kSentFields[index];
    ChatMessage message;
    const QString value = QStringLiteral("v<%1>&\"").arg(index);
    apply(message, field, value);
    using Pair = QPair<QString, QString>;
    QCOMPARE(wireProperties(message), QList<Pair>({Pair(QLatin1String(field.key), value)}));
    if (field.get) QCOMPARE((message.*field.get)(), value);
    QCOMPARE(message.extensions().size(), 1);
    QCOMPARE(message.extensions().first().attribute("xmlns"), Xmpp::XmppProperties::xmlns());
}

void TestChatMessage::propertiesGoOutInFixedOrder() {
    ChatMessage message;
    QStringList expected;
    for (int i = kSentCount - 1; i >= 0; --i) apply(message, kSentFields[i], QStringLiteral("x"));
    for (const Field &field : kSentFields) expected << QLatin1String(field.key);
    QCOMPARE(wireNames(message), expected);
    // The stanza id follows the unique id; the system-message type is never written.
    QCOMPARE(message.id(), QStringLiteral("x"));
    QVERIFY(!write(message).contains(QLatin1String("sys.msgtype")));
}

void TestChatMessage::emptyValueRemovesProperty() {
    ChatMessage message;
    message.setType(QStringLiteral("message.prop.type.chat"));
    message.setWith(QStringLiteral("u2@example.com"));
    message.setStorage(QStringLiteral("{}"));
    message.setWith(QString());
    message.setStorage(QStringLiteral(""));
    QCOMPARE(wireNames(message), QStringList{QStringLiteral("message.prop.type")});
    QVERIFY(message.with().isEmpty());
}

void TestChatMessage::rebuildDropsOtherExtensions() {
    ChatMessage message =
        parsed(QStringLiteral(
                   "<message><properties xmlns='%1'><property><name>message.prop.type</name><value>"
                   "message.prop.type.chat</value></property></properties><other "
                   "xmlns='urn:o'/></message>")
                   .arg(Xmpp::XmppProperties::xmlns()));
    QCOMPARE(message.extensions().size(), 2);
    message.setTime(QStringLiteral("12:00"));
    const QString xml = write(message);
    QVERIFY2(!xml.contains(QLatin1String("urn:o")), qPrintable(xml));
    QCOMPARE(xml.count(QLatin1String("<properties")), 1);
    QCOMPARE(wireNames(message), QStringList({QStringLiteral("message.prop.type"),
                                              QStringLiteral("message.prop.time")}));
}

void TestChatMessage::chatTypeSetsStanzaType_data() {
    QTest::addColumn<QString>("chatType");
    QTest::addColumn<QString>("stanzaType");
    QTest::newRow("group") << "group"
                           << "groupchat";
    QTest::newRow("single") << "single"
                            << "chat";
    QTest::newRow("channel") << "channel"
                             << "chat";
    QTest::newRow("bot") << "bot"
                         << "chat";
    QTest::newRow("Group") << "Group"
                           << "chat";
    QTest::newRow("empty") << ""
                           << "chat";
}

void TestChatMessage::chatTypeSetsStanzaType() {
    QFETCH(QString, chatType);
    QFETCH(QString, stanzaType);
    ChatMessage message;
    message.JxMessage::setType(JxMessage::GroupChat);
    message.setChatType(chatType);
    QVERIFY(write(message).contains(QStringLiteral(" type=\"%1\"").arg(stanzaType)));
}

void TestChatMessage::replyFieldsWithoutReload() {
    ChatMessage message;
    message.setType(QStringLiteral("message.prop.type.chat"));
    const QString before = write(message);
    message.setReplyBody(QStringLiteral("quoted"), false);
    message.setReplyEncryptHead(QStringLiteral("{\"h\":1}"), false);
    QCOMPARE(message.replyBody(), QStringLiteral("quoted"));
    QCOMPARE(message.replyEncryptHead(), QStringLiteral("{\"h\":1}"));
    QCOMPARE(write(message), before);
    message.setTime(QStringLiteral("now"));
    QCOMPARE(wireNames(message),
             QStringList({"message.prop.type", "message.prop.time", "message.prop.ref_body",
                          "message.prop.ref_original_msg_head"}));
}

void TestChatMessage::attachmentBecomesBody() {
    Attachment attachment;
    attachment.setSourceKey(QStringLiteral("cloud-key"));
    attachment.setSourceUrl(QStringLiteral("/home/someone/secret-folder/photo.png"));
    attachment.setEncryptHead(QStringLiteral("head"));
    ChatMessage message;
    message.setAttachment(attachment);
    QCOMPARE(message.body(), attachment.dumpToBody());
    QCOMPARE(message.attachment(), attachment);
    QVERIFY(!message.body().contains(QLatin1String("secret-folder")));
    QVERIFY(message.body().contains(QLatin1String("\"srcUri\":\"photo.png\"")));
}

void TestChatMessage::readsEveryReceivedProperty() {
    QString properties;
    const QStringList words = {"type",
                               "destroy",
                               "time",
                               "timestamp",
                               "chattype",
                               "id",
                               "security",
                               "with",
                               "orvo",
                               "im.msgtype",
                               "ctrl.msgtype",
                               "sys.msgtype",
                               "attention",
                               "at",
                               "attentionsender",
                               "source_device",
                               "with_divice",
                               "received",
                               "seqNo",
                               "storage",
                               "ref_uid",
                               "ref_body",
                               "ref_src",
                               "ref_original_msg_type",
                               "ref_original_msg_head",
                               "encryptVer"};
    // A control: its type says so, and it carries no text message type.
    for (const QString &word : words) {
        if (word == QLatin1String("type"))
            properties += QStringLiteral("type=message.prop.type.ctrl;");
        else if (word != QLatin1String("im.msgtype"))
            properties += word + QStringLiteral("=r-") + word + ';';
    }
    const ChatMessage m = parsed(stanza(properties, QStringLiteral("body text"),
                                        QStringLiteral("id='stanza-id' type='groupchat'")));
    const QStringList got = {
        m.type(),         m.destroy(),    m.time(),       m.timestamp(),       m.chatType(),
        m.uniqueId(),     m.security(),   m.with(),       m.orvoType(),        m.textMsgType(),
        m.ctrlMsgType(),  m.sysMsgType(), m.attention(),  m.atSomeone(),       m.attentionSender(),
        m.sourceDevice(), m.withDevice(), m.receivedId(), m.seqNo(),           m.storage(),
        m.replyUid(),     m.replyBody(),  m.replySrc(),   QStringLiteral("-"), m.replyEncryptHead(),
        m.encrypyVer()};
    for (int i = 0; i < words.size(); ++i) {
        if (words.at(i) == QLatin1String("received")) {
            QVERIFY2(got.at(i).isNull(), "the destroy reference is never read");
        } else if (words.at(i) == QLatin1String("type")) {
            QCOMPARE(got.at(i), QStringLiteral("message.prop.type.ctrl"));
        } else if (words.at(i) == QLatin1String("im.msgtype")) {
            QVERIFY(got.at(i).isNull());
        } else if (got.at(i) != QLatin1String("-")) {
            QCOMPARE(got.at(i), QStringLiteral("r-") + words.at(i));
        }
    }
    QCOMPARE(m.id(), QStringLiteral("stanza-id"));
    QCOMPARE(m.body(), QStringLiteral("body text"));
    QCOMPARE(m.JxMessage::type(), JxMessage::GroupChat);
    // The received XML stays as it came.
    QCOMPARE(m.extensions().size(), 1);
    QVERIFY(write(m).contains(QLatin1String("r-received")));
}

void TestChatMessage::withoutPropertiesFirstNothingIsRead_data() {
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("refusal");
    const QString props = QStringLiteral(
        "<properties xmlns='urn:p'><property><name>message.prop.type</name>"
        "<value>message.prop.type.chat</value></property><property><name>message.prop."
        "im.msgtype</name><value>text</value></property><property><name>message.prop.security"
        "</name><value>encryption</value></property></properties>");
    QTest::newRow("no extension") << QStringLiteral("<message><body>hi</body></message>")
                                  << QString();
    QTest::newRow("an extension of another name")
        << QStringLiteral("<message><body>hi</body><property xmlns='urn:p'/></message>")
        << QString();
    // Properties of another namespace are never read in place of the service's: the stanza
    // is refused, its body with it.
    QTest::newRow("properties of another namespace")
        << QStringLiteral("<message><body>hi</body><x xmlns='urn:x'/>%1</message>").arg(props)
        << QStringLiteral("properties in another namespace");
}

void TestChatMessage::withoutPropertiesFirstNothingIsRead() {
    QFETCH(QString, xml);
    QFETCH(QString, refusal);
    TestSupport::FakeMessageDecryption fake;
    TestSupport::ScopedMessageDecryption use(&fake);
    const ChatMessage m = parsed(xml);
    QCOMPARE(m.refusal(), refusal);
    QCOMPARE(m.body(), refusal.isEmpty() ? QStringLiteral("hi") : QString());
    QVERIFY(m.type().isNull() && m.textMsgType().isNull() && m.uniqueId().isNull());
    QVERIFY(!m.isTextMessage() && !m.isMediaMessage() && !m.isCtrlMessage() && !m.isSysMessage() &&
            !m.isCardMessage() && !m.hasAttachment());
    QVERIFY(fake.calls.isEmpty());
}

void TestChatMessage::plainBodyLeftAsReceived() {
    TestSupport::FakeMessageDecryption fake;
    fake.bodies.insert(QStringLiteral("CgQxMjM0EgQ1Njc4"), QStringLiteral("decrypted"));
    TestSupport::ScopedMessageDecryption use(&fake);
    for (const QString &security :
         {QStringLiteral("plain"), QString(), QStringLiteral("Encryption")}) {
        const QString props = QStringLiteral("type=message.prop.type.chat;im.msgtype=text;"
                                             "ref_body=CgQx;ref_original_msg_head=abcd;") +
                              (security.isNull() ? QString() : "security=" + security);
        const ChatMessage m = parsed(stanza(props, QStringLiteral("CgQxMjM0EgQ1Njc4")));
        QCOMPARE(m.body(), QStringLiteral("CgQxMjM0EgQ1Njc4"));
        QCOMPARE(m.replyBody(), QStringLiteral("CgQx"));
        QCOMPARE(m.replyEncryptHead(), QStringLiteral("abcd"));
    }
    QVERIFY(fake.calls.isEmpty());
}

void TestChatMessage::encryptedMessageDecrypted() {
    TestSupport::FakeMessageDecryption fake;
    Attachment sent;
    sent.setSourceKey(QStringLiteral("k1"));
    sent.setSourceUrl(QStringLiteral("photo.png"));
    QVERIFY(sent.setWidth(640));
    fake.bodies.insert(QStringLiteral("CIPHER"), sent.dumpToBody());
    fake.replies.insert(QStringLiteral("REPLY"), QStringLiteral("quoted text"));
    fake.replyHeads.insert(QStringLiteral("HEAD"), QStringLiteral("{\"otkIndex\":3}"));
    fake.headOfBody = QStringLiteral("{\"isSent\":false}");
    TestSupport::ScopedMessageDecryption use(&fake);

    const ChatMessage m = parsed(
        stanza(QStringLiteral("type=message.prop.type.ctrl;ctrl.msgtype=image;security=encryption;"
                              "encryptVer=1;chattype=group;with=u1_2@conference.example.com;"
                              "ref_body=REPLY;ref_original_msg_head=HEAD"),
               QStringLiteral("CIPHER")));
    QCOMPARE(m.body(), sent.dumpToBody());
    QCOMPARE(m.replyBody(), QStringLiteral("quoted text"));
    QCOMPARE(m.replyEncryptHead(), QStringLiteral("{\"otkIndex\":3}"));
    // The attachment is read from the decrypted body and keeps the head of the decryption.
    Attachment expected = sent;
    expected.setEncryptHead(fake.headOfBody);
    QCOMPARE(m.attachment(), expected);
    // Every decryption saw the message fully read.
    const QString seen = QStringLiteral("(1, group, u1_2@conference.example.com)");
    QCOMPARE(fake.calls, QStringList({"body CIPHER " + seen, "replyBody REPLY " + seen,
                                      "replyHead HEAD " + seen}));
    // The stanza keeps the quoted values as received.
    const QString xml = write(m);
    QVERIFY(xml.contains(QLatin1String(">REPLY<")) && xml.contains(QLatin1String(">HEAD<")));

    // A text message: no attachment, so the head of the body is not kept.
    fake.bodies.insert(QStringLiteral("C2"), QStringLiteral("hello"));
    const ChatMessage text = parsed(
        stanza(QStringLiteral(
                   "type=message.prop.type.chat;im.msgtype=text;security=encryption;encryptVer=1"),
               QStringLiteral("C2")));
    QCOMPARE(text.body(), QStringLiteral("hello"));
    QCOMPARE(text.attachment(), Attachment());
}

void TestChatMessage::failedDecryptionKeepsTheBody() {
    const QString xml = stanza(QStringLiteral("type=message.prop.type.ctrl;ctrl.msgtype=file;"
                                              "security=encryption;ref_body=R;id=uid-9"),
                               QStringLiteral("CIPHER"));
    {
        // The decryption fails, yet the head of the attachment is kept.
        TestSupport::FakeMessageDecryption fake;
        fake.headOfBody = QStringLiteral("{\"otkIndex\":1}");
        TestSupport::ScopedMessageDecryption use(&fake);
        // The body stays as it came, marked unreadable, and no attachment is read from it;
        // the quoted text that failed is empty.
        const ChatMessage m = parsed(xml);
        QVERIFY(m.unreadable());
        QCOMPARE(m.body(), QStringLiteral("CIPHER"));
        QVERIFY(m.replyBody().isEmpty());
        QCOMPARE(m.attachment().encryptHead(), fake.headOfBody);
        QVERIFY(m.attachment().sourceKey().isEmpty());
        QCOMPARE(m.uniqueId(), QStringLiteral("uid-9"));
    }
    // No decryption registered at all: the same, without a crash.
    TestSupport::ScopedMessageDecryption none(nullptr);
    const ChatMessage m = parsed(xml);
    QVERIFY(m.unreadable());
    QCOMPARE(m.body(), QStringLiteral("CIPHER"));
    QVERIFY(m.replyBody().isEmpty());
    QCOMPARE(m.attachment(), Attachment());
}

void TestChatMessage::stringConstructor_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("type");
    const QByteArray good =
        stanza(QStringLiteral("type=message.prop.type.chat"), "b", QStringLiteral("id='m1'"))
            .toUtf8();
    QTest::newRow("well formed") << good << "m1"
                                 << "message.prop.type.chat";
    QTest::newRow("unclosed") << good.left(good.size() - 3) << ""
                              << "";
    QTest::newRow("not xml") << QByteArray("message.prop.type=chat") << ""
                             << "";
    QTest::newRow("empty") << QByteArray() << ""
                           << "";
    QTest::newRow("stops at NUL") << good + QByteArray("\0<junk", 6) << "m1"
                                  << "message.prop.type.chat";
    QTest::newRow("NUL inside") << good.left(20) + QByteArray(1, '\0') + good.mid(20) << ""
                                << "";
}

void TestChatMessage::stringConstructor() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, id);
    QFETCH(QString, type);
    const ChatMessage m(std::string(xml.constData(), size_t(xml.size())));
    QCOMPARE(m.id(), id);
    QCOMPARE(m.type(), type);
    if (id.isEmpty()) {
        QVERIFY(m.body().isEmpty() && m.extensions().isEmpty());
        QCOMPARE(m.JxMessage::type(), JxMessage::Chat);
    }
}

void TestChatMessage::classification_data() {
    QTest::addColumn<QString>("properties");
    QTest::addColumn<QString>("expected"); // text media ctrl sys card attachment
    QTest::newRow("text") << "type=message.prop.type.chat;im.msgtype=text"
                          << "T.....";
    QTest::newRow("chat without im type") << "type=message.prop.type.chat"
                                          << "......";
    QTest::newRow("any im word") << "type=message.prop.type.chat;im.msgtype=x"
                                 << "T.....";
    QTest::newRow("image") << "type=message.prop.type.ctrl;ctrl.msgtype=image"
                           << ".M...A";
    QTest::newRow("audio") << "type=message.prop.type.ctrl;ctrl.msgtype=audio"
                           << ".M...A";
    QTest::newRow("video") << "type=message.prop.type.ctrl;ctrl.msgtype=video"
                           << ".M...A";
    QTest::newRow("file") << "type=message.prop.type.ctrl;ctrl.msgtype=file"
                          << ".M...A";
    QTest::newRow("card") << "type=message.prop.type.ctrl;ctrl.msgtype=card"
                          << ".M..K.";
    for (const char *word : {"muc_vote", "muc_review", "articles", "webpage"})
        QTest::newRow(word) << QStringLiteral("type=message.prop.type.ctrl;ctrl.msgtype=") + word
                            << ".M....";
    QTest::newRow("read_receipts") << "type=message.prop.type.ctrl;ctrl.msgtype=read_receipts"
                                   << "..C...";
    QTest::newRow("Image (case)") << "type=message.prop.type.ctrl;ctrl.msgtype=Image"
                                  << "..C...";
    QTest::newRow("ctrl without word") << "type=message.prop.type.ctrl"
                                       << "......";
    QTest::newRow("image word on a chat") << "type=message.prop.type.chat;ctrl.msgtype=image"
                                          << "......";
    QTest::newRow("system") << "type=message.prop.type.sys;sys.msgtype=collect_log"
                            << "...S..";
    QTest::newRow("no type") << "im.msgtype=text;ctrl.msgtype=image"
                             << "......";
}

void TestChatMessage::classification() {
    QFETCH(QString, properties);
    QFETCH(QString, expected);
    const ChatMessage m = parsed(stanza(properties, QStringLiteral("{}")));
    const QString got = QString(m.isTextMessage() ? 'T' : '.') + (m.isMediaMessage() ? 'M' : '.') +
                        (m.isCtrlMessage() ? 'C' : '.') + (m.isSysMessage() ? 'S' : '.') +
                        (m.isCardMessage() ? 'K' : '.') + (m.hasAttachment() ? 'A' : '.');
    QCOMPARE(got, expected);
}

void TestChatMessage::replyType_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("type");
    QTest::newRow("text") << "text" << int(Message::Text);
    QTest::newRow("image") << "image" << int(Message::Image);
    QTest::newRow("audio") << "audio" << int(Message::Audio);
    QTest::newRow("video") << "video" << int(Message::Video);
    QTest::newRow("file") << "file" << int(Message::File);
    QTest::newRow("card") << "card" << int(Message::Card);
    QTest::newRow("muc_vote") << "muc_vote" << int(Message::GroupVote);
    QTest::newRow("muc_review") << "muc_review" << int(Message::GroupReview);
    QTest::newRow("articles") << "articles" << int(Message::ChannelArticle);
    QTest::newRow("webpage") << "webpage" << int(Message::Share);
    QTest::newRow("translate_atten_msg") << "translate_atten_msg" << int(Message::Text);
    QTest::newRow("IMAGE") << "IMAGE" << int(Message::Text);
    QTest::newRow("absent") << "" << int(Message::Text);
}

void TestChatMessage::replyType() {
    QFETCH(QString, word);
    QFETCH(int, type);
    const ChatMessage m = parsed(
        stanza(word.isEmpty() ? QString() : QStringLiteral("ref_original_msg_type=") + word));
    QCOMPARE(int(m.replyType()), type);
    ChatMessage built;
    built.setReplyType(word);
    QCOMPARE(int(built.replyType()), type);
}

void TestChatMessage::debugTextNeverLogged() {
    TestSupport::TempWorkingDir dir;
    QVERIFY(dir.isValid());
    TestSupport::LogCapture log;
    const QString secret = QStringLiteral("the secret plain text");
    const QString reply = QStringLiteral("the quoted secret");
    QString debugText;
    {
        TestSupport::FakeMessageDecryption fake;
        fake.bodies.insert(QStringLiteral("CIPHER"), secret);
        fake.replies.insert(QStringLiteral("R"), reply);
        TestSupport::ScopedMessageDecryption use(&fake);
        const ChatMessage m = parsed(
            stanza(QStringLiteral("type=message.prop.type.chat;im.msgtype=text;security=encryption;"
                                  "encryptVer=1;ref_body=R;id=uid-1"),
                   QStringLiteral("CIPHER"), QStringLiteral("id='uid-1' from='a@b/c'")));
        debugText = m.toString();
    }
    {
        // The failure road logs its line (with the id only).
        TestSupport::ScopedMessageDecryption none(nullptr);
        const ChatMessage failed = parsed(stanza(
            QStringLiteral("type=message.prop.type.chat;security=encryption;id=uid-2"), secret));
        QVERIFY(failed.unreadable());
        Q_UNUSED(failed.toString());
    }
    QVERIFY(debugText.startsWith(QStringLiteral(
        "Chat Message: type normal, id uid-1, from a@b/c, to , body the secret plain text, "
        "type message.prop.type.chat, destroy , time , timestamp , chatType , uniqueId uid-1, "
        "security encryption, with , orvoType , textMsgType text, ctrlMsgType , attention , ")));
    QVERIFY(debugText.endsWith(QStringLiteral(", withDevice , receivedId ")));
    const QString text = log.text();
    QVERIFY2(text.contains(QLatin1String("uid-2")), qPrintable(text));
    QVERIFY(!text.contains(secret));
    QVERIFY(!text.contains(reply));
    QVERIFY(!text.contains(QLatin1String("Chat Message")));
}

QTEST_GUILESS_MAIN(TestChatMessage)
#include "tst_chatmessage.moc"
