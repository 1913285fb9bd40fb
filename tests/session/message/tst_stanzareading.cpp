// The one reading of a received message stanza, case by case from the corpus the local
// service's tests read too: what kind of message it is, its uid, chat, attention mark,
// control word and body, or that it is refused whole and why.

#include "StanzaReadings.h"
#include "protocol/AckMessage.h"
#include "session/message/ChatMessage.h"
#include "session/message/Message.h"
#include "support/fakes/FakeSessionServices.h"
#include "xmpp/JxReadingTable.h"

#include <QDomDocument>
#include <QtTest>

using namespace Xmpp;

namespace {

const QString kDomain = QStringLiteral("example.org");

// The client's reading of a received stanza, in the corpus's terms, in the order the message
// manager takes a stanza: an error, a server receipt, then a chat message.
QJsonObject readingOf(const QDomElement &element) {
    if (element.attribute(QStringLiteral("type")) == QLatin1String("error")) {
        // Never a chat message: the manager matches it to an own send by its id only.
        if (ChatMessage::isChatMessage(element)) return {{"kind", "error taken as a chat"}};
        return {{"refused", false}, {"kind", "error"}, {"uid", element.attribute("id")}};
    }
    if (AckMessage::isAckMessage(element)) {
        AckMessage receipt;
        receipt.parse(element);
        if (!receipt.refusal().isEmpty()) return {{"refused", true}, {"why", receipt.refusal()}};
        return {{"refused", false}, {"kind", "receipt"}, {"uid", receipt.ackId()}};
    }
    ChatMessage message;
    message.parse(element);
    if (message.refused()) return {{"refused", true}, {"why", message.refusal()}};
    const QString kind = message.isMediaMessage()  ? QStringLiteral("media")
                         : message.isCtrlMessage() ? QStringLiteral("control")
                         : message.isSysMessage()  ? QStringLiteral("sys")
                         : message.isTextMessage() ? QStringLiteral("text")
                                                   : QStringLiteral("none");
    const QString chat = message.chatType() == QLatin1String("group") ? QStringLiteral("groupchat")
                         : message.chatType() == QLatin1String("single") ? QStringLiteral("chat")
                                                                         : message.chatType();
    QJsonObject out{{"refused", false},
                    {"kind", kind},
                    {"uid", message.uniqueId()},
                    {"chatType", chat},
                    {"with", message.with()},
                    {"attention", message.hasAttention()},
                    {"ctrl", message.ctrlMsgType()},
                    {"body", message.body()},
                    {"mentions", Message::mentionedNames(message.atSomeone()).contains("u1")}};
    // What reads as a text but that no road takes: the roads take only chat stanzas, and the
    // registry keeps nothing without its uid.
    if (kind == QLatin1String("text") || kind == QLatin1String("media")) {
        if (!ChatMessage::isChatMessage(element))
            out.insert("dropped", QStringLiteral("a text of another stanza type"));
        else if (message.uniqueId().isEmpty())
            out.insert("dropped", QStringLiteral("a text without a uid"));
    }
    return out;
}

QString compact(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

class TestStanzaReading : public QObject {
    Q_OBJECT

    TestSupport::FakeSessionServices m_services{QStringLiteral("u1"), kDomain};
    TestSupport::ScopedSessionServices m_install{&m_services};

private slots:
    void corpus_data() {
        QTest::addColumn<QString>("stanza");
        QTest::addColumn<QJsonObject>("reading");
        for (const MessageTest::StanzaReading &r : MessageTest::stanzaReadings(kDomain))
            QTest::newRow(qPrintable(r.name)) << r.stanza << r.reading;
    }

    // The stanza as the stream reads it (namespaces resolved), and as a pull or a stored
    // copy parses its text: the same reading either way.
    void corpus() {
        QFETCH(QString, stanza);
        QFETCH(QJsonObject, reading);
        QDomDocument document;
        QVERIFY2(document.setContent(stanza, true), qPrintable(stanza));
        const QJsonObject read = readingOf(document.documentElement());
        // Only what the corpus names is compared, and whether no road takes it.
        QJsonObject compared;
        for (auto it = reading.constBegin(); it != reading.constEnd(); ++it)
            compared.insert(it.key(), read.value(it.key()));
        compared.insert("dropped", read.value("dropped"));
        QCOMPARE(compact(compared), compact(reading));
        if (AckMessage::isAckMessage(document.documentElement()) ||
            reading.value("kind").toString() == QLatin1String("error"))
            return;
        const ChatMessage fromText(stanza.toStdString());
        QCOMPARE(fromText.refusal(), reading.value("why").toString());
        QCOMPARE(fromText.uniqueId(), reading.value("uid").toString());
        // Nothing of a refused stanza is left to act on.
        if (fromText.refused())
            QVERIFY(fromText.body().isEmpty() && fromText.extensions().isEmpty() &&
                    fromText.type().isNull() && fromText.with().isNull());
    }

    // Every content word of the message reading table, which the service numbers and keeps
    // as content, is a kind of message the client stores as its own: a word added to the
    // table is one the client shows, never a content it keeps as nothing.
    void contentWordsAreKinds() {
        QSet<int> kinds;
        for (const char *word : JxReading::contentWords) {
            const QString stanza =
                MessageTest::fillReading(
                    QStringLiteral("<message xmlns='jabber:client' to='{to}' from='{from}' "
                                   "id='{uid}' type='chat'><body>{}</body><properties "
                                   "xmlns='{ns}'><property><name>message.prop.type</name>"
                                   "<value>message.prop.type.ctrl</value></property><property>"
                                   "<name>message.prop.ctrl.msgtype</name><value>%1</value>"
                                   "</property><property><name>message.prop.chattype</name>"
                                   "<value>single</value></property><property><name>"
                                   "message.prop.id</name><value>{uid}</value></property>"
                                   "</properties></message>"),
                    QStringLiteral("chat"), kDomain)
                    .arg(QLatin1String(word));
            QDomDocument document;
            QVERIFY(document.setContent(stanza, true));
            ChatMessage chat;
            chat.parse(document.documentElement());
            QVERIFY2(chat.isMediaMessage(), word);
            Message stored(chat.uniqueId());
            QVERIFY(stored.parse(&chat));
            QVERIFY2(stored.type() != Message::Unknown && stored.type() != Message::Text &&
                         stored.type() != Message::Tips,
                     word);
            kinds.insert(stored.type());
        }
        QCOMPARE(kinds.size(), int(std::size(JxReading::contentWords)));
    }

    // Every refusal the corpus names is one the client gives, and each case's name is one
    // of its own: the list cannot drift from the reasons written in its readme.
    void refusalsAreNamed() {
        QFile file(QStringLiteral(TESSALY_STANZA_READINGS));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject corpus = QJsonDocument::fromJson(file.readAll()).object();
        QString readme;
        for (const QJsonValue &line : corpus.value("readme").toArray())
            readme += line.toString() + QLatin1Char('\n');
        QSet<QString> names;
        for (const MessageTest::StanzaReading &r : MessageTest::stanzaReadings(kDomain)) {
            QVERIFY2(!names.contains(r.name), qPrintable(r.name));
            names.insert(r.name);
            const QString why = r.reading.value("why").toString();
            if (!why.isEmpty())
                QVERIFY2(readme.contains(QLatin1Char('\'') + why + QLatin1Char('\'')),
                         qPrintable(why));
        }
    }
};

QTEST_GUILESS_MAIN(TestStanzaReading)
#include "tst_stanzareading.moc"
