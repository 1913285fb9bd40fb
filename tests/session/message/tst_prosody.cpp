// Chat messages through a real XMPP server (Prosody, started here on 127.0.0.1), with
// slixmpp as the peer on the other account: an independent XML writer and reader.

#include <QDomDocument>
#include <QDomElement>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QXmlStreamWriter>
#include <QtTest>

#include <memory>

#include "FakeControlSink.h"
#include "servers/ProsodyServer.h"
#include "session/message/ChatMessage.h"
#include "session/message/ReceiptMessages.h"
#include "session/message/XmppMessageManager.h"
#include "session/message/XmppProperties.h"
#include "session/registry/RegistryFixture.h"
#include "support/ChatMessageFields.h"
#include "support/PythonScript.h"
#include "support/TestSupport.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeSessionServices.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxClientExtension.h"
#include "xmpp/JxConfiguration.h"

using TestServers::ProsodyServer;
using Xmpp::ChatMessage;

namespace {
const int kWait = 60000;

// Keeps every message stanza that reaches the client, parsed as a chat message.
class MessageCatcher : public JxClientExtension {
public:
    bool handleStanza(const QDomElement &element) override {
        if (element.tagName() != QLatin1String("message")) return false;
        messages.append(ChatMessage());
        messages.last().parse(element);
        return true;
    }
    QList<ChatMessage> messages;
};

// One value per property that is sent (in wire order), with the characters that XML and
// JSON escape.
QStringList sampleValues() {
    QStringList values;
    for (int i = 0; i < TestSupport::kSentCount; ++i)
        values << QStringLiteral("%1 <&> \"'\" 多语言 \U0001F600").arg(i);
    values[0] = QStringLiteral("message.prop.type.chat");
    values[3] = QStringLiteral("single");
    values[4] = QStringLiteral("0b9f6c4e-uid");
    values[5] = QStringLiteral("plain");
    values[18] = QStringLiteral("{\"keys\":[\"a\"],\"size\":[1],\"files\":[\"f\"]}");
    return values;
}

// The stanza as the client writes it: its id, type and body, and [name, value, type] of each
// property in wire order, in the form the peer script prints them.
QJsonObject wireOf(const JxStanza &message) {
    QString xml;
    QXmlStreamWriter writer(&xml);
    message.toXml(&writer);
    QDomDocument doc;
    if (!doc.setContent(xml, true)) qFatal("unreadable own stanza");
    const QDomElement root = doc.documentElement();
    QJsonArray properties;
    const QDomElement list = root.firstChildElement(QStringLiteral("properties"));
    for (QDomElement p = list.firstChildElement(QStringLiteral("property")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("property"))) {
        const QDomElement value = p.firstChildElement(QStringLiteral("value"));
        properties.append(QJsonArray{p.firstChildElement(QStringLiteral("name")).text(),
                                     value.text(), value.attribute(QStringLiteral("type"))});
    }
    QJsonObject out;
    out.insert("id", root.attribute(QStringLiteral("id")));
    out.insert("type", root.attribute(QStringLiteral("type")));
    out.insert("body", root.firstChildElement(QStringLiteral("body")).text());
    out.insert("properties", properties);
    return out;
}

} // namespace

class TestMessageProsody : public QObject {
    Q_OBJECT

private:
    JxConfiguration configFor(const QString &user) const {
        JxConfiguration config;
        config.setHost(m_server->host());
        config.setPort(m_server->port());
        config.setDomain(m_server->domain());
        config.setUser(user);
        config.setPassword(QStringLiteral("secret-") + user);
        config.setResource(QStringLiteral("desk"));
        config.setSaslAuthMechanism(QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF"));
        config.setPlatform(QStringLiteral("linux"));
        config.setVersion(QStringLiteral("1.0.0"));
        config.setStreamSecurityMode(JxConfiguration::TlsMandatory);
        config.setCaCertificates({m_server->certificates().ca.certificate()});
        config.setAutoReconnectionEnabled(false);
        config.setSendInitialPresence(true);
        config.setSendRosterRequest(false);
        return config;
    }

    // Starts the slixmpp peer signed in as u1002.
    void startPeer(QProcess *peer, const QString &mode) const {
        const QString script =
            TestSupport::sourceDir() + QStringLiteral("/tests/session/message/xmpp_peer.py");
        peer->start(TestSupport::systemPython(),
                    {script, mode, QString::number(m_server->port()),
                     QStringLiteral("u1002@") + m_server->domain(), QStringLiteral("secret-u1002"),
                     m_caFile, Xmpp::XmppProperties::xmlns()});
    }

    static bool waitForLine(QProcess *peer, const QByteArray &line) {
        QByteArray seen;
        QElapsedTimer limit;
        limit.start();
        while (limit.elapsed() < kWait) {
            if (peer->canReadLine()) {
                seen = peer->readLine().trimmed();
                if (seen == line) return true;
                qWarning("peer: %s", seen.constData());
            } else if (peer->state() == QProcess::NotRunning) {
                return false;
            } else {
                peer->waitForReadyRead(200);
                QCoreApplication::processEvents();
            }
        }
        return false;
    }

    std::unique_ptr<ProsodyServer> m_server;
    QString m_caFile;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sentMessageArrivesIntact();
    void peerMessageIsRead();
    void controlMessagesBothWays();
};

void TestMessageProsody::initTestCase() {
    if (!ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
    if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
        QSKIP("python3-slixmpp is not installed");
    m_server.reset(new ProsodyServer);
    m_server->setExtraModules({QStringLiteral("ping")});
    m_server->setExtraConfig(QStringLiteral("tessaly_allow_plain = true"));
    for (const char *user : {"u1001", "u1002"})
        QVERIFY(m_server->addAccount(QLatin1String(user),
                                     QStringLiteral("secret-") + QLatin1String(user)));
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    m_caFile = m_server->directory() + QStringLiteral("/peer-ca.pem");
    QFile ca(m_caFile);
    QVERIFY(ca.open(QIODevice::WriteOnly));
    ca.write(m_server->certificates().ca.certificate().toPem());
}

void TestMessageProsody::cleanupTestCase() { m_server.reset(); }

void TestMessageProsody::sentMessageArrivesIntact() {
    QProcess peer;
    startPeer(&peer, QStringLiteral("receive"));
    QVERIFY2(waitForLine(&peer, "ready"), peer.readAllStandardError().constData());

    JxClient client;
    QSignalSpy connected(&client, &JxClient::connected);
    client.connectToServer(configFor(QStringLiteral("u1001")));
    QVERIFY(connected.wait(kWait));

    ChatMessage message;
    const QStringList values = sampleValues();
    for (int i = 0; i < TestSupport::kSentCount; ++i)
        TestSupport::apply(message, TestSupport::kSentFields[i], values.at(i));
    message.setBody(QStringLiteral("hello <b>&amp;</b> 你好"));
    message.setTo(QStringLiteral("u1002@") + m_server->domain());
    QVERIFY(client.sendPacket(message));

    QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QProcess::NotRunning, kWait);
    const QByteArray output = peer.readAllStandardOutput();
    QVERIFY2(peer.exitCode() == 0, QByteArray(output + peer.readAllStandardError()).constData());
    const QJsonObject got = QJsonDocument::fromJson(output.trimmed().split('\n').last()).object();
    QCOMPARE(got.value("id").toString(), QStringLiteral("0b9f6c4e-uid"));
    QCOMPARE(got.value("type").toString(), QStringLiteral("chat"));
    QCOMPARE(got.value("body").toString(), message.body());
    QVERIFY(got.value("from").toString().startsWith(QLatin1String("u1001@")));
    QVERIFY(got.value("children")
                .toVariant()
                .toStringList()
                .contains(QStringLiteral("{%1}properties").arg(Xmpp::XmppProperties::xmlns())));
    const QJsonArray properties = got.value("properties").toArray();
    QCOMPARE(properties.size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        const QJsonArray p = properties.at(i).toArray();
        QCOMPARE(p.at(0).toString(), QLatin1String(TestSupport::kSentFields[i].key));
        QCOMPARE(p.at(1).toString(), values.at(i));
        QCOMPARE(p.at(2).toString(), QStringLiteral("string"));
    }
    client.disconnectFromServer();
}

void TestMessageProsody::peerMessageIsRead() {
    JxClient client;
    auto *catcher = new MessageCatcher;
    client.addExtension(catcher);
    QSignalSpy connected(&client, &JxClient::connected);
    client.connectToServer(configFor(QStringLiteral("u1001")));
    QVERIFY(connected.wait(kWait));

    // Written by slixmpp, a text (no control word) with a value typed as a number, as
    // another client might send it.
    const QStringList values = sampleValues();
    const auto text = [](const QString &key) {
        return key != QLatin1String("message.prop.ctrl.msgtype") &&
               key != QLatin1String("message.prop.with") &&
               key != QLatin1String("message.prop.seqNo");
    };
    QJsonArray properties;
    for (int i = 0; i < TestSupport::kSentCount; ++i) {
        if (text(QLatin1String(TestSupport::kSentFields[i].key)))
            properties.append(QJsonArray{TestSupport::kSentFields[i].key, values.at(i)});
    }
    properties.append(QJsonArray{"message.prop.sys.msgtype", "collect_log"});
    properties.append(QJsonArray{"message.prop.with", "u1001@localhost"});
    properties.append(QJsonArray{"message.prop.seqNo", "42", "long"});
    QJsonObject request;
    request.insert("to", QStringLiteral("u1001@%1/desk").arg(m_server->domain()));
    request.insert("id", "py-1");
    request.insert("type", "chat");
    request.insert("body", QStringLiteral("from python <&> 你好"));
    request.insert("properties", properties);
    const auto send = [this](const QJsonObject &request) {
        QProcess peer;
        startPeer(&peer, QStringLiteral("send"));
        peer.write(QJsonDocument(request).toJson());
        peer.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QProcess::NotRunning, kWait);
        QCOMPARE(peer.exitCode(), 0);
    };
    send(request);
    QTRY_VERIFY_WITH_TIMEOUT(!catcher->messages.isEmpty(), kWait);

    const ChatMessage &m = catcher->messages.first();
    QCOMPARE(m.id(), QStringLiteral("py-1"));
    QCOMPARE(m.body(), QStringLiteral("from python <&> 你好"));
    for (int i = 0; i < TestSupport::kSentCount; ++i) {
        const TestSupport::Field &field = TestSupport::kSentFields[i];
        const QString key = QLatin1String(field.key);
        if (!field.get || !text(key) || key == QLatin1String("message.prop.received")) continue;
        QCOMPARE((m.*field.get)(), values.at(i));
    }
    QCOMPARE(m.seqNo(), QStringLiteral("42"));
    QCOMPARE(m.with(), QStringLiteral("u1001@localhost"));
    QVERIFY(m.receivedId().isNull());
    QVERIFY(m.ctrlMsgType().isNull());
    QCOMPARE(m.sysMsgType(), QStringLiteral("collect_log"));
    QVERIFY(m.isTextMessage());

    // The same with a name given twice, another value after the first: refused whole, as
    // it came through the server.
    properties.append(QJsonArray{"message.prop.with", "u1002@localhost"});
    request.insert("id", "py-2");
    request.insert("properties", properties);
    send(request);
    QTRY_COMPARE_WITH_TIMEOUT(catcher->messages.size(), 2, kWait);
    const ChatMessage &twice = catcher->messages.at(1);
    QCOMPARE(twice.id(), QStringLiteral("py-2"));
    QCOMPARE(twice.refusal(), QStringLiteral("a repeated property"));
    QVERIFY(twice.body().isEmpty());
    QVERIFY(twice.with().isEmpty());
    client.disconnectFromServer();
}

// A read receipt sent by the message manager reaches the peer with every property, its id
// and body unchanged; the peer answers with a read receipt of its own, which the manager
// hands to the session as one from the peer.
void TestMessageProsody::controlMessagesBothWays() {
    // The peer's receipt reports on an own message of the chat with it.
    RegistryTest::Account account;
    Xmpp::setSelf(QStringLiteral("u1001"));
    for (const char *name : {"u1001", "u1002"}) {
        Xmpp::User user(QString::fromLatin1(name));
        user.setNickname(QString::fromLatin1(name));
    }
    Xmpp::peerData()->setContacts({QStringLiteral("u1002")}, false);
    Xmpp::peerData()->load();
    RegistryTest::Spec own;
    own.uid = QStringLiteral("m5");
    own.with = QStringLiteral("u1002");
    own.src = QStringLiteral("u1001");
    own.received = false;
    RegistryTest::store(own);
    TestSupport::FakeSessionServices services(QStringLiteral("u1001"), m_server->domain());
    TestSupport::ScopedSessionServices installServices(&services);
    TestSupport::FakeClientIdentity identity;
    TestSupport::ScopedClientIdentity installIdentity(&identity);

    // The peer's answer: the receipt as this client would write it for u1001.
    QJsonObject request =
        wireOf(Xmpp::ReadReceiptMessage(QStringLiteral("u1001"), QStringLiteral("m5")));
    request.insert("id", "py-receipt");
    QProcess peer;
    startPeer(&peer, QStringLiteral("answer"));
    peer.write(QJsonDocument(request).toJson());
    peer.closeWriteChannel();
    QVERIFY2(waitForLine(&peer, "ready"), peer.readAllStandardError().constData());

    JxClient client;
    auto *manager = new Xmpp::XmppMessageManager;
    client.addExtension(manager);
    TestSupport::FakeControlSink sink;
    manager->setControlSink(&sink);
    QSignalSpy connected(&client, &JxClient::connected);
    client.connectToServer(configFor(QStringLiteral("u1001")));
    QVERIFY(connected.wait(kWait));

    // What the engine writes to the stream, recorded on its way out.
    QJsonObject sent;
    manager->setStanzaWriter([&](const JxStanza &stanza) {
        if (sent.isEmpty()) sent = wireOf(stanza); // the receipt; later ones confirm the peer's

        return client.sendPacket(stanza);
    });
    QVERIFY(manager->sendMessage(
        new Xmpp::ReadReceiptMessage(QStringLiteral("u1002"), QStringLiteral("r7")), {}, 10, 6));

    QTRY_VERIFY_WITH_TIMEOUT(sink.calls.contains(QStringLiteral("read:u1002,m5")), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QProcess::NotRunning, kWait);
    const QByteArray output = peer.readAllStandardOutput();
    QVERIFY2(peer.exitCode() == 0, QByteArray(output + peer.readAllStandardError()).constData());
    const QJsonObject got = QJsonDocument::fromJson(output.trimmed().split('\n').last()).object();
    QVERIFY(got.value("from").toString().startsWith(QLatin1String("u1001@")));
    for (const char *key : {"id", "type", "body"})
        QCOMPARE(got.value(QLatin1String(key)).toString(),
                 sent.value(QLatin1String(key)).toString());
    const QJsonArray gotProperties = got.value("properties").toArray();
    const QJsonArray sentProperties = sent.value("properties").toArray();
    QCOMPARE(gotProperties.size(), sentProperties.size());
    for (int i = 0; i < sentProperties.size(); ++i)
        QCOMPARE(QJsonDocument(gotProperties.at(i).toArray()).toJson(QJsonDocument::Compact),
                 QJsonDocument(sentProperties.at(i).toArray()).toJson(QJsonDocument::Compact));
    QVERIFY(!sent.value("properties").toArray().isEmpty());
    QCOMPARE(sent.value("body").toString(), QStringLiteral("r7"));
    client.disconnectFromServer();
}

QTEST_GUILESS_MAIN(TestMessageProsody)
#include "tst_prosody.moc"
