// The local service reads a message stanza as the clients read it: each stanza of the shared
// corpus (tests/servers/fixtures/stanza_readings.json) goes from a third account (an ordinary
// XMPP client, slixmpp) on its road, to another account or to a group's room, and
// - a refused one gets the service's error, whose text is the corpus's reason, and reaches
//   nobody; an error from a client that bounces nothing is dropped without an answer; a
//   server receipt, the service's own word, is refused from a client;
// - an accepted text or media message reaches the addressee once, with the service's stamp
//   (its time and the addressee's number) in its one properties element and no delay its
//   sender wrote, and reads as the corpus says (uid, chat, attention mark, control word, and
//   whether the receiver's pinned entry is it as a mention of the receiver); a control
//   message comes without a number, or is refused for what it names (a destroy of nothing),
//   never for its form;
// - with tessaly-service --relay-anything every refused form is relayed instead.
// And a destroy that one device of an account asks reaches the account's other devices.

#include "LocalServiceClients.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QtTest/QtTest>

#include <memory>

using namespace LocalService;

namespace {

const QString kPropertiesNs = QStringLiteral("http://www.jivesoftware.com/xmlns/xmpp/properties");
const QString kReceiptsNs =
    QStringLiteral("http://im.tessaly.im/protocol/xmpp/extend/server-receipts");

// What a received stanza's properties say, read the strict way: the values of its one
// properties element in the namespace; `count` the properties elements of any namespace.
struct Received {
    int count = 0;
    QMap<QString, QString> values;
};

Received readReceived(const QString &xml) {
    Received out;
    QXmlStreamReader reader(xml);
    int depth = 0;
    bool inProps = false;
    QString name;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (depth == 2 && reader.name() == QLatin1String("properties")) {
                ++out.count;
                inProps = reader.namespaceUri() == kPropertiesNs;
            } else if (inProps && depth == 4 && reader.name() == QLatin1String("name")) {
                name = reader.readElementText();
                --depth;
            } else if (inProps && depth == 4 && reader.name() == QLatin1String("value")) {
                out.values.insert(name, reader.readElementText());
                --depth;
            }
        } else if (reader.isEndElement()) {
            if (depth == 2) inProps = false;
            --depth;
        }
    }
    return out;
}

// The text of the error a peer got for its stanza: the <text> of its <error>.
QString errorText(const QString &xml) {
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            reader.name() == QLatin1String("text"))
            return reader.readElementText();
    return {};
}

bool attentionWord(const QString &v) {
    const QString lower = v.toLower();
    return !v.isEmpty() && lower != QLatin1String("0") && lower != QLatin1String("false");
}

// One run of tessaly-service with a receiver (u1002) and a sender (u1003), both slixmpp, in a
// group of the sender's, and three messages the corpus's stanzas may name: the receiver's
// text to the sender, the sender's to the receiver and the sender's in the group.
struct Service {
    LineProcess service, receiver, sender;
    QString group, room, error;
    ServiceLines ready; // its accounts, authority and XMPP port
    int sentinel = 0;

    bool startPeer(LineProcess &peer, const QString &user) {
        return LocalService::startPeer(peer, ready, ready.account(user), true);
    }

    bool start(bool relayAnything) {
        QStringList args{QStringLiteral("--allow-plain"), QStringLiteral("--group-bundles"),
                         QStringLiteral("2"), QStringLiteral("--until-stdin-closes")};
        if (relayAnything) args << QStringLiteral("--relay-anything");
        if (!service.start(QStringLiteral(TESSALY_SERVICE_PROGRAM), args) ||
            service.waitFor(QStringLiteral("ready")).isNull()) {
            error = QStringLiteral("the service did not start: ") + service.errors();
            return false;
        }
        ready = readyLines(service);
        if (!startPeer(receiver, QStringLiteral("u1002")) ||
            !startPeer(sender, QStringLiteral("u1003"))) {
            error = QStringLiteral("a peer did not sign in");
            return false;
        }
        group = QStringLiteral("u1003_%1").arg(QDateTime::currentMSecsSinceEpoch());
        room = group + QStringLiteral("@conference.localhost");
        sender.say(rawCommand(
            QStringLiteral("<iq type='set' to='localhost' id='make-group'><create xmlns='http://"
                           "im.tessaly.im/protocol/xmpp/iq/mucroom'><req>{\"name\":\"%1\","
                           "\"members\":[\"u1002\"],\"subject\":\"Readings\"}</req></create>"
                           "</iq>")
                .arg(group)));
        // The invitation from the group tells the receiver it is a member.
        QDeadlineTimer invited(kWait);
        while (receiver.all(QStringLiteral("{\"message\"")).filter(room).isEmpty() &&
               !invited.hasExpired())
            QTest::qWait(10);
        if (receiver.all(QStringLiteral("{\"message\"")).filter(room).isEmpty()) {
            error = QStringLiteral("no invitation to the group");
            return false;
        }
        receiver.say(rawCommand(plainText(QStringLiteral("u1003@localhost"), "b-text", "b-text",
                                          false, QStringLiteral("hi"))));
        sender.say(rawCommand(plainText(QStringLiteral("u1002@localhost"), "c-text", "c-text",
                                        false, QStringLiteral("hi"))));
        sender.say(rawCommand(plainText(room, "g-text", "g-text", true, QStringLiteral("hi"))));
        if (!arrived(sender, "b-text") || !arrived(receiver, "c-text") ||
            !arrived(receiver, "g-text")) {
            error = QStringLiteral("the first texts did not arrive");
            return false;
        }
        return true;
    }

    static bool arrived(LineProcess &peer, const QString &id) {
        QDeadlineTimer deadline(kWait);
        while (peer.messages(id).isEmpty()) {
            if (deadline.hasExpired()) return false;
            QTest::qWait(10);
        }
        return true;
    }

    // Has the sender write an honest text to the receiver and waits until both have it (the
    // receiver its copy, the sender its reflection): the service has handled everything the
    // sender wrote before it by then, and both peers have printed what came of it.
    bool settled() {
        const QString id = QStringLiteral("end-%1").arg(++sentinel);
        sender.say(rawCommand(
            plainText(QStringLiteral("u1002@localhost"), id, id, false, QStringLiteral("hi"))));
        const QString prefix = QStringLiteral("{\"message\": \"%1\"").arg(id);
        return !receiver.waitFor(prefix).isNull() && !sender.waitFor(prefix).isNull();
    }
};

} // namespace

class TestStanzaReadings : public QObject {
    Q_OBJECT

    std::unique_ptr<Service> m_services[2]; // [relay anything]
    int m_next = 0;
    // The uids of the strict service's rows: refused (or dropped), and kept (texts and
    // media), by the receiver's session they went to.
    QStringList m_refused;
    QMap<QString, QStringList> m_kept;

    // The receiver's answer to a request of the service's (its <result>, decoded); empty
    // when none came.
    static QByteArray ask(Service *s, const QString &path, const QString &element,
                          const google::protobuf::MessageLite &request, bool bySender = false) {
        LineProcess &peer = bySender ? s->sender : s->receiver;
        static int asked = 0;
        const QString id = QStringLiteral("ask-%1").arg(++asked);
        peer.say(rawCommand(
            QStringLiteral("<iq type='get' to='localhost' id='%1'><%2 xmlns='http://im.tessaly.im/"
                           "protocol/xmpp/iq/%3'><req>%4</req></%2></iq>")
                .arg(id, element, path,
                     QString::fromLatin1(
                         QByteArray::fromStdString(request.SerializeAsString()).toBase64()))));
        const QString line = peer.waitFor(QStringLiteral("{\"iq\": \"%1\"").arg(id));
        QXmlStreamReader reader(QJsonDocument::fromJson(line.toUtf8())
                                    .object()
                                    .value(QStringLiteral("xml"))
                                    .toString());
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement &&
                reader.name() == QLatin1String("result"))
                return QByteArray::fromBase64(reader.readElementText().toLatin1());
        return {};
    }

    // Whether a stanza's text is that of the message of the id.
    static bool namesId(const QString &xml, const QString &id) {
        return xml.contains(QStringLiteral("id='%1'").arg(id)) ||
               xml.contains(QStringLiteral("id=\"%1\"").arg(id));
    }

    // The newest message the service pins for the peer in the session (the session list's
    // lastTopMessage); "no session" when the list names none.
    static QString pinnedFor(Service *s, LineProcess &peer, const QString &session) {
        wire::ChangedMessageSyncResponse sync;
        if (!sync.ParseFromString(ask(s, QStringLiteral("changedmessagesync"),
                                      QStringLiteral("changedmessagesync"),
                                      wire::ChangedMessageSyncRequest(), &peer == &s->sender)
                                      .toStdString()))
            return QStringLiteral("unreadable");
        for (const wire::ChatSessionInfo &info : sync.addedsessionlist())
            if (QString::fromStdString(info.sessionid()) == session)
                return QString::fromStdString(info.lasttopmessage());
        return QStringLiteral("no session");
    }

    Service *service(bool relayAnything) {
        std::unique_ptr<Service> &slot = m_services[relayAnything ? 1 : 0];
        if (!slot) {
            slot = std::make_unique<Service>();
            if (!slot->start(relayAnything)) return nullptr;
        }
        return slot.get();
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("prosody")).isEmpty())
            QSKIP("prosody is not installed");
        if (TestSupport::systemPython().isEmpty()) QSKIP("python3 is not installed");
    }

    void readings_data() {
        QTest::addColumn<bool>("relayAnything");
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("stanza");
        QTest::addColumn<QJsonObject>("reading");
        QFile file(QStringLiteral(TESSALY_STANZA_READINGS));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray cases =
            QJsonDocument::fromJson(file.readAll()).object().value("cases").toArray();
        QVERIFY(!cases.isEmpty());
        for (const bool relay : {false, true}) {
            for (const QJsonValue &value : cases) {
                const QJsonObject c = value.toObject();
                const QJsonObject reading = c.value("reading").toObject();
                const QString kind = reading.value("kind").toString();
                // A server receipt is the service's own stanza to a client: one a client
                // writes is refused as a refused form is.
                const bool refusedForm = reading.value("refused").toBool() ||
                                         kind == QLatin1String("receipt") ||
                                         reading.contains(QLatin1String("dropped"));
                // The switch matters for what the service would refuse.
                if (relay && !refusedForm && kind != QLatin1String("error")) continue;
                const QString name =
                    (relay ? QStringLiteral("relaying: ") : QString()) + c.value("name").toString();
                QTest::newRow(qPrintable(name)) << relay << c.value("road").toString()
                                                << c.value("stanza").toString() << reading;
            }
        }
    }

    void readings() {
        QFETCH(bool, relayAnything);
        QFETCH(QString, road);
        QFETCH(QString, stanza);
        QFETCH(QJsonObject, reading);
        Service *s = service(relayAnything);
        QVERIFY2(s, qPrintable(m_services[relayAnything ? 1 : 0]->error));
        const bool group = road == QLatin1String("groupchat");
        const QString uid = QStringLiteral("rd-%1").arg(++m_next);
        const QString to = group ? s->room : QStringLiteral("u1002@localhost");
        const QString ctrl = reading.value("ctrl").toString();
        // What {other} names: a message the rule at hand may touch (a receipt one the
        // addressee wrote, a destroy or a pin one of the sender's).
        const bool receipt = ctrl.endsWith(QLatin1String("_receipts"));
        const QString other = receipt ? QStringLiteral("b-text")
                              : group ? QStringLiteral("g-text")
                                      : QStringLiteral("c-text");
        const auto fill = [&](QString text) {
            return text.replace("{ns}", kPropertiesNs)
                .replace("{receipts}", kReceiptsNs)
                .replace("{domain}", "localhost")
                .replace("{to}", to)
                .replace("{from}", "u1003@localhost/peer")
                .replace("{uid}", uid)
                .replace("{with}", to)
                .replace("{room}", s->room)
                .replace("{other}", other)
                .replace("{self}", "u1002");
        };
        s->sender.say(rawCommand(fill(stanza)));
        QVERIFY(s->settled());
        const QList<QJsonObject> got = s->receiver.messages(uid);
        QString refusal;
        bool answered = false;
        for (const QJsonObject &o : s->sender.messages(uid))
            if (o.value("type").toString() == QLatin1String("error")) {
                answered = true;
                refusal = errorText(o.value("xml").toString());
            }
        const QString kind = reading.value("kind").toString();
        const bool refused = reading.value("refused").toBool();
        if (relayAnything) {
            // Relayed as it came, whatever its form, and refused for none.
            QCOMPARE(got.size(), 1);
            QVERIFY2(!answered, qPrintable(refusal));
            return;
        }
        const bool dropped = reading.contains(QLatin1String("dropped"));
        if (refused || dropped || kind == QLatin1String("error") ||
            kind == QLatin1String("receipt"))
            m_refused << uid;
        else if (kind == QLatin1String("text") || kind == QLatin1String("media"))
            m_kept[group ? QStringLiteral("u1002_") + s->group : QStringLiteral("u1002_u1003")]
                << uid;
        if (refused) {
            QCOMPARE(got.size(), 0);
            QVERIFY(answered);
            QCOMPARE(refusal, reading.value("why").toString());
            return;
        }
        // What no client takes: a server receipt, the service's own word, and what reads as a
        // text but no road of a client shows.
        if (kind == QLatin1String("receipt") || dropped) {
            QCOMPARE(got.size(), 0);
            QVERIFY(answered);
            QCOMPARE(refusal, kind == QLatin1String("receipt")
                                  ? QStringLiteral("a server receipt comes from the service alone")
                                  : reading.value("dropped").toString());
            return;
        }
        if (kind == QLatin1String("error")) {
            // Dropped, and never answered with an error.
            QCOMPARE(got.size(), 0);
            QVERIFY(!answered);
            return;
        }
        if (kind == QLatin1String("control") && got.isEmpty()) {
            // Refused for what it names on this road, never for its form.
            QVERIFY(answered);
            for (const char *form :
                 {"properties in another namespace", "two properties elements",
                  "a repeated property", "a malformed property", "type and control disagree"})
                QVERIFY2(refusal != QLatin1String(form), qPrintable(refusal));
            return;
        }
        QVERIFY2(!answered, qPrintable(refusal));
        QCOMPARE(got.size(), 1);
        const Received r = readReceived(got.first().value("xml").toString());
        QCOMPARE(r.count, 1);
        QVERIFY(r.values.contains(QStringLiteral("message.prop.timestamp")));
        // Texts and media are numbered in the addressee's session, controls not.
        const bool numbered = kind == QLatin1String("text") || kind == QLatin1String("media");
        QCOMPARE(r.values.value(QStringLiteral("message.prop.seqNo")).toInt() > 0, numbered);
        QCOMPARE(r.values.value(QStringLiteral("message.prop.id")),
                 fill(reading.value("uid").toString()));
        QCOMPARE(r.values.value(QStringLiteral("message.prop.with")),
                 fill(reading.value("with").toString()));
        QCOMPARE(r.values.value(QStringLiteral("message.prop.ctrl.msgtype")), ctrl);
        QCOMPARE(attentionWord(r.values.value(QStringLiteral("message.prop.attention"))),
                 reading.value("attention").toBool());
        QCOMPARE(r.values.value(QStringLiteral("message.prop.chattype")),
                 group ? QStringLiteral("group") : QStringLiteral("single"));
        // Only the offline store says a message was kept: a delay its sender wrote is gone
        // from what arrives live.
        const QString xml = got.first().value("xml").toString();
        QVERIFY2(!xml.contains(QLatin1String("urn:xmpp:delay")) &&
                     !xml.contains(QLatin1String("jabber:x:delay")),
                 qPrintable(xml));
        // The group's pinned entry of the receiver is the message exactly when it mentions the
        // receiver as a client reads a mention.
        if (group && reading.contains(QLatin1String("mentions")))
            QCOMPARE(namesId(pinnedFor(s, s->receiver, QStringLiteral("u1002_") + s->group), uid),
                     reading.value("mentions").toBool());
    }

    // After the rows: the receiver's history on the service holds every text and medium the
    // service relayed and nothing it refused, and its unread count is what is there to read.
    void keptAndCounted() {
        Service *s = service(false);
        QVERIFY2(s, qPrintable(m_services[0]->error));
        QVERIFY(!m_refused.isEmpty() && m_kept.size() == 2);
        for (const QString &session :
             QStringList{QStringLiteral("u1002_u1003"), QStringLiteral("u1002_") + s->group}) {
            wire::ChatSessionMessageGetRequest request;
            request.set_sessionid(session.toStdString());
            request.set_messageseqno(0);
            request.set_len(1000);
            wire::ChatSessionMessageGetResponse page;
            QVERIFY(page.ParseFromString(
                ask(s, QStringLiteral("sessionmessage"), QStringLiteral("sessionmessage"), request)
                    .toStdString()));
            QSet<QString> ids;
            int fromSender = 0;
            for (const wire::IMMessage &m : page.msgs()) {
                ids << QString::fromStdString(m.id());
                const QString content = QString::fromStdString(m.content());
                if (m.status() != wire::Destroyed && m.status() != wire::AllDestroyed &&
                    m.status() != wire::Deleted &&
                    content.contains(QRegularExpression(QStringLiteral("from=['\"]u1003@"))) &&
                    !content.contains(QStringLiteral("jabber.org/protocol/muc#")))
                    ++fromSender;
            }
            for (const QString &uid : m_refused) QVERIFY2(!ids.contains(uid), qPrintable(uid));
            for (const QString &uid : m_kept.value(session))
                QVERIFY2(ids.contains(uid), qPrintable(uid));
            if (session != QLatin1String("u1002_u1003")) continue;
            // Every message of the other side's that is there to read, nothing else.
            wire::ChangedMessageSyncResponse sync;
            QVERIFY(sync.ParseFromString(ask(s, QStringLiteral("changedmessagesync"),
                                             QStringLiteral("changedmessagesync"),
                                             wire::ChangedMessageSyncRequest())
                                             .toStdString()));
            int unread = -1;
            for (const wire::ChatSessionInfo &info : sync.addedsessionlist())
                if (QString::fromStdString(info.sessionid()) == session)
                    unread = int(info.unreadcount());
            QCOMPARE(unread, fromSender);
        }
    }

    // Relaying anything, a member's message to a group's room without the service's
    // properties reaches the members as it came, unstamped.
    void roomRelaysWithoutProperties() {
        Service *s = service(true);
        QVERIFY2(s, qPrintable(m_services[1]->error));
        const QString uid = QStringLiteral("rr-%1").arg(++m_next);
        s->sender.say(rawCommand(
            QStringLiteral("<message xmlns='jabber:client' to='%1' id='%2' type='groupchat'>"
                           "<body>hi</body><properties xmlns='urn:example:other'><property>"
                           "<name>message.prop.id</name><value>%2</value></property></properties>"
                           "</message>")
                .arg(s->room, uid)));
        QVERIFY(s->settled());
        const QList<QJsonObject> got = s->receiver.messages(uid);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().value("from").toString(), s->room + QStringLiteral("/u1003"));
        QCOMPARE(readReceived(got.first().value("xml").toString()).values.size(), 0);
        for (const QJsonObject &o : s->sender.messages(uid))
            QVERIFY(o.value("type").toString() != QLatin1String("error"));
    }

    // What the service reads later of a kept stanza it reads from the stanza's elements: a
    // member's text relayed with a foreign properties element after its own (as a service
    // that relays anything keeps it) is pinned for another member only when its own
    // properties mark it or name that member, whatever the foreign one holds.
    void keptStanzaReadByElements_data() {
        QTest::addColumn<QString>("own");     // the text's own extra property
        QTest::addColumn<QString>("foreign"); // the foreign element's property
        QTest::addColumn<bool>("pinned");
        const auto property = [](const char *name, const char *value) {
            return QStringLiteral("<property><name>%1</name><value type='string'>%2</value>"
                                  "</property>")
                .arg(QLatin1String(name), QLatin1String(value));
        };
        QTest::newRow("a foreign attention mark")
            << QString() << property("message.prop.attention", "1") << false;
        QTest::newRow("a foreign mention")
            << QString() << property("message.prop.at", "[\"u1003\"]") << false;
        QTest::newRow("its own mention")
            << property("message.prop.at", "[\"u1003\"]") << QString() << true;
    }
    void keptStanzaReadByElements() {
        QFETCH(QString, own);
        QFETCH(QString, foreign);
        QFETCH(bool, pinned);
        Service *s = service(true);
        QVERIFY2(s, qPrintable(m_services[1]->error));
        const QString uid = QStringLiteral("kr-%1").arg(++m_next);
        QString text = plainText(s->room, uid, uid, true, QStringLiteral("hi"));
        text.replace(QStringLiteral("</properties>"), own + QStringLiteral("</properties>"));
        if (!foreign.isEmpty())
            text.replace(QStringLiteral("</message>"),
                         QStringLiteral("<properties xmlns='urn:example:other'>") + foreign +
                             QStringLiteral("</properties></message>"));
        // From the receiver, a plain member, to the sender, the group's owner.
        s->receiver.say(rawCommand(text));
        QVERIFY(Service::arrived(s->sender, uid));
        const QString top = pinnedFor(s, s->sender, QStringLiteral("u1003_") + s->group);
        QCOMPARE(namesId(top, uid), pinned);
    }

    // What the service refuses beyond the corpus's forms, and what it lets through without
    // its properties: a uid no client takes, a text naming another chat, a text without
    // properties; a chat state and a bounce go on as they are.
    void beyondTheCorpus_data() {
        QTest::addColumn<QString>("stanza");
        QTest::addColumn<QString>("why"); // the refusal's text; empty: relayed
        const QString text = plainText(QStringLiteral("u1002@localhost"), "{uid}", "{uid}", false,
                                       QStringLiteral("hi"));
        QTest::newRow("a uid with the chat key mark")
            << QString(text).replace(QStringLiteral("<value type='string'>{uid}</value>"),
                                     QStringLiteral("<value type='string'>{uid}\u00a7x</value>"))
            << "a uid no client takes";
        QTest::newRow("a text naming another chat")
            << QString(text).replace(QStringLiteral("<value type='string'>u1002@localhost</value>"),
                                     QStringLiteral("<value type='string'>u1001@localhost</value>"))
            << "a text names its own chat";
        QTest::newRow("a text without properties")
            << "<message to='u1002@localhost' id='{uid}' type='chat'><body>hi</body></message>"
            << "a message without properties";
        QTest::newRow("a chat state")
            << "<message to='u1002@localhost' id='{uid}' type='chat'><composing "
               "xmlns='http://jabber.org/protocol/chatstates'/></message>"
            << "";
        QTest::newRow("a bounce")
            << "<message to='{full}' id='{uid}' type='error'><error type='cancel'>"
               "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"
               "</message>"
            << "";
    }
    void beyondTheCorpus() {
        QFETCH(QString, stanza);
        QFETCH(QString, why);
        Service *s = service(false);
        QVERIFY2(s, qPrintable(m_services[0]->error));
        const QString uid = QStringLiteral("bc-%1").arg(++m_next);
        // A bounce goes to the client whose message it bounces (Prosody drops an error to a
        // bare address).
        const QString full = s->sender.messages("b-text").value(0).value("from").toString();
        s->sender.say(rawCommand(QString(stanza)
                                     .replace(QStringLiteral("{uid}"), uid)
                                     .replace(QStringLiteral("{full}"), full)));
        QVERIFY(s->settled());
        QString refusal;
        bool answered = false;
        for (const QJsonObject &o : s->sender.messages(uid))
            if (o.value("type").toString() == QLatin1String("error")) {
                answered = true;
                refusal = errorText(o.value("xml").toString());
            }
        QCOMPARE(s->receiver.messages(uid).size(), why.isEmpty() ? 1 : 0);
        QCOMPARE(answered, !why.isEmpty());
        QCOMPARE(refusal, why);
    }

    // A destroy one device of an account asks reaches the account's other devices: the
    // sender's second connection gets it from the asking device's address, addressed to the
    // account, naming the chat; one signed out gets it at its sign-in, from the offline store.
    void ownDevicesHearADestroy_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<bool>("straight"); // to the peer itself, not through the destroy host
        QTest::newRow("one message") << "remote_destroy" << false << false;
        QTest::newRow("a list") << "bulk_remote_destroy" << false << false;
        QTest::newRow("the whole chat") << "jid_remote_destroy" << false << false;
        QTest::newRow("the other device signed out") << "remote_destroy" << true << false;
        QTest::newRow("straight") << "remote_destroy" << false << true;
        QTest::newRow("straight, the other device signed out")
            << "bulk_remote_destroy" << true << true;
    }
    void ownDevicesHearADestroy() {
        QFETCH(QString, word);
        QFETCH(bool, signedOut);
        QFETCH(bool, straight);
        Service *s = service(false);
        QVERIFY2(s, qPrintable(m_services[0]->error));
        const QString text = QStringLiteral("od-%1").arg(++m_next);
        s->sender.say(rawCommand(
            plainText(QStringLiteral("u1002@localhost"), text, text, false, QStringLiteral("hi"))));
        QVERIFY(s->settled());
        const QString body =
            word == QLatin1String("remote_destroy") ? text
            : word == QLatin1String("bulk_remote_destroy")
                ? QStringLiteral("{\"destroy_msgs_id_list_key\":[\"%1\"]}").arg(text)
                : QStringLiteral("u1003@localhost");
        const QString id = QStringLiteral("od-%1").arg(++m_next);
        const QString destroy =
            QStringLiteral("<message xmlns='jabber:client' to='%5' id='%1' "
                           "type='chat'><body>%2</body><properties xmlns='%3'>"
                           "<property><name>message.prop.type</name><value type='string'>"
                           "message.prop.type.ctrl</value></property>"
                           "<property><name>message.prop.ctrl.msgtype</name><value "
                           "type='string'>%4</value></property>"
                           "<property><name>message.prop.chattype</name><value type='string'>"
                           "single</value></property>"
                           "<property><name>message.prop.id</name><value type='string'>%1"
                           "</value></property>"
                           "<property><name>message.prop.with</name><value type='string'>"
                           "u1002@localhost</value></property></properties></message>")
                .arg(id, body.toHtmlEscaped(), kPropertiesNs, word,
                     straight ? QStringLiteral("u1002@localhost")
                              : QStringLiteral("u1002@remotedestroy.localhost"));
        auto second = std::make_unique<LineProcess>();
        const auto signIn = [&] { return s->startPeer(*second, QStringLiteral("u1003")); };
        if (!signedOut) QVERIFY(signIn());
        s->sender.say(rawCommand(destroy));
        QVERIFY(s->settled());
        // The peer has it from the destroy host, the sender its server receipt, no error.
        const QList<QJsonObject> peer = s->receiver.messages(id);
        QCOMPARE(peer.size(), 1);
        const QString from = peer.first().value("from").toString();
        QVERIFY2(straight ? from.startsWith(QStringLiteral("u1003@localhost/"))
                          : from == QLatin1String("u1003@remotedestroy.localhost"),
                 qPrintable(from));
        for (const QJsonObject &o : s->sender.messages(id))
            QVERIFY(o.value("type").toString() != QLatin1String("error"));
        if (signedOut) QVERIFY(signIn());
        const QString seen = second->waitFor(QStringLiteral("{\"message\": \"%1\"").arg(id));
        QVERIFY2(!seen.isNull(), "the other device never heard of the destroy");
        const QJsonObject own = QJsonDocument::fromJson(seen.toUtf8()).object();
        QVERIFY2(own.value("from").toString().startsWith(QStringLiteral("u1003@localhost/")),
                 qPrintable(own.value("from").toString()));
        const QString xml = own.value("xml").toString();
        const Received r = readReceived(xml);
        QCOMPARE(r.count, 1);
        QCOMPARE(r.values.value(QStringLiteral("message.prop.ctrl.msgtype")), word);
        QCOMPARE(r.values.value(QStringLiteral("message.prop.with")),
                 QStringLiteral("u1002@localhost"));
        QVERIFY(r.values.contains(QStringLiteral("message.prop.timestamp")));
        QVERIFY(!r.values.contains(QStringLiteral("message.prop.seqNo")));
        // The asking device itself gets no copy (but its reflection of a straight one).
        QCOMPARE(s->sender.messages(id).size(), straight ? 1 : 0);
        second->say(QStringLiteral("{\"quit\": true}"));
    }

    void cleanupTestCase() {
        for (auto &s : m_services) s.reset();
    }
};

QTEST_GUILESS_MAIN(TestStanzaReadings)
#include "tst_stanzareadings.moc"
