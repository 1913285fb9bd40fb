// The client against a real XMPP server: Prosody, started by this test on 127.0.0.1 with
// a fresh certificate, TLS required and the service's two SASL mechanisms from the test
// module.

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "servers/ProsodyServer.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxLogger.h"

using TestServers::ProsodyServer;

namespace {
const char kZira[] = "ZIRA-DESKTOP";
const char kPrio[] = "PRIO-JMPWIMO-IMUSTVHLW-HPF";
const int kWait = 20000;

// Collects everything the client's trace would write.
struct Trace {
    JxLogger logger;
    QStringList lines;
    explicit Trace(JxClient *client) {
        logger.setLoggingType(JxLogger::SignalLogging);
        QObject::connect(&logger, &JxLogger::message, [this](JxLogger::MessageType, const QString &text) { lines << text; });
        client->setLogger(&logger);
    }
    QString text() const { return lines.join(QLatin1Char('\n')); }
};
} // namespace

class TestClientProsody : public QObject {
    Q_OBJECT

private:
    JxConfiguration configFor(const QString &user, const QString &password, const QString &mechanism,
                              const QString &resource = QStringLiteral("desk")) const {
        JxConfiguration config;
        config.setHost(m_server->host());
        config.setPort(m_server->port());
        config.setDomain(m_server->domain());
        config.setUser(user);
        config.setPassword(password);
        config.setResource(resource);
        config.setSaslAuthMechanism(mechanism);
        config.setZIRASessionID(QStringLiteral("sess_") + user);
        config.setPlatform(QStringLiteral("linux"));
        config.setVersion(QStringLiteral("1.0.0"));
        config.setLdap(false);
        config.setStreamSecurityMode(JxConfiguration::TlsMandatory);
        config.setCaCertificates({m_server->certificates().ca.certificate()});
        config.setAutoReconnectionEnabled(false);
        config.setSendInitialPresence(false);
        config.setSendRosterRequest(false);
        return config;
    }

    std::unique_ptr<ProsodyServer> m_server;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void loginByEitherMechanism_data();
    void loginByEitherMechanism();
    void wrongPasswordRefused_data();
    void wrongPasswordRefused();
    void keepAlivePing();
    void sameResourceConflictDoesNotReconnect();
    void serverRestartReconnects();
};

void TestClientProsody::initTestCase() {
    if (!ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
    m_server.reset(new ProsodyServer);
    for (const char *user : {"u1001", "u1002", "u1003"})
        QVERIFY(m_server->addAccount(QLatin1String(user), QStringLiteral("secret-") + QLatin1String(user),
                                     QStringLiteral("sess_") + QLatin1String(user)));
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
}

void TestClientProsody::cleanupTestCase() {
    m_server.reset();
}

void TestClientProsody::loginByEitherMechanism_data() {
    QTest::addColumn<QString>("mechanism");
    QTest::newRow("session") << QString(kZira);
    QTest::newRow("password") << QString(kPrio);
}

void TestClientProsody::loginByEitherMechanism() {
    QFETCH(QString, mechanism);
    JxClient client;
    Trace trace(&client);
    QSignalSpy connected(&client, &JxClient::connected);
    QSignalSpy disconnected(&client, &JxClient::disconnected);
    const JxConfiguration config = configFor(QStringLiteral("u1001"), QStringLiteral("secret-u1001"), mechanism);
    client.connectToServer(config);
    QVERIFY(connected.wait(kWait));
    QCOMPARE(client.state(), JxClient::ConnectedState);
    QVERIFY(client.isAuthenticated());

    // The bound JID was written back; the token generated for this login reached both
    // the server and the configuration.
    QCOMPARE(client.configuration().jid(), QStringLiteral("u1001@localhost/desk"));
    const QString token = client.configuration().extendParams().value(QStringLiteral("access_token"));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(token).hasMatch());
    QCOMPARE(m_server->loggedAccessTokens().last(), token);
    QVERIFY(m_server->log().contains(QStringLiteral("mechanism=") + mechanism + QStringLiteral(" user=u1001")));

    // A stanza round trip after the session started.
    JxIq ping;
    ping.setTo(QStringLiteral("localhost"));
    QVERIFY(client.sendPacket(ping));

    client.disconnectFromServer();
    QVERIFY(disconnected.wait(kWait));
    QCOMPARE(client.state(), JxClient::DisconnectedState);
    QVERIFY(!client.sendPacket(ping));

    // Nothing secret reached the trace.
    const QString text = trace.text();
    QVERIFY(text.contains(QStringLiteral("SASL mechanism '") + mechanism));
    for (const QString &secret : {QStringLiteral("secret-u1001"), token, QStringLiteral("sess_u1001"),
                                  QStringLiteral("cnonce"), QStringLiteral("response=")})
        QVERIFY2(!text.contains(secret), qPrintable(secret));
}

void TestClientProsody::wrongPasswordRefused_data() {
    QTest::addColumn<QString>("mechanism");
    QTest::newRow("session") << QString(kZira);
    QTest::newRow("password") << QString(kPrio);
}

void TestClientProsody::wrongPasswordRefused() {
    QFETCH(QString, mechanism);
    JxClient client;
    QSignalSpy connected(&client, &JxClient::connected);
    QSignalSpy disconnected(&client, &JxClient::disconnected);
    QSignalSpy saslError(&client, &JxClient::saslError);
    QSignalSpy error(&client, &JxClient::error);
    JxConfiguration config = configFor(QStringLiteral("u1002"), QStringLiteral("wrong"), mechanism);
    config.setAutoReconnectionEnabled(true);
    client.connectToServer(config);
    QVERIFY(saslError.wait(kWait));
    // The server's refusal comes as a further challenge, handed up unread.
    QCOMPARE(saslError.first().first().toByteArray(), QByteArray("result=\"failed-notauth\""));
    QVERIFY(disconnected.count() || disconnected.wait(kWait));
    QVERIFY(connected.isEmpty());
    QVERIFY(!client.isAuthenticated());
    // A refused login is not retried.
    QVERIFY(error.isEmpty());
    QTest::qWait(300);
    QCOMPARE(client.state(), JxClient::DisconnectedState);
}

void TestClientProsody::keepAlivePing() {
    JxClient client;
    Trace trace(&client);
    QSignalSpy connected(&client, &JxClient::connected);
    QSignalSpy error(&client, &JxClient::error);
    JxConfiguration config = configFor(QStringLiteral("u1003"), QStringLiteral("secret-u1003"), QLatin1String(kPrio));
    config.setKeepAliveInterval(1);
    config.setKeepAliveTimeout(5);
    client.connectToServer(config);
    QVERIFY(connected.wait(kWait));
    // Two pings out, each answered by the server, and the connection still up.
    QTRY_VERIFY_WITH_TIMEOUT(trace.text().count(QStringLiteral("<ping xmlns='urn:xmpp:ping'/>")) >= 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(trace.text().count(QStringLiteral("type='result'")) >= 2, kWait);
    QCOMPARE(client.state(), JxClient::ConnectedState);
    QVERIFY(error.isEmpty());
    client.disconnectFromServer();
}

void TestClientProsody::sameResourceConflictDoesNotReconnect() {
    JxClient first;
    JxClient second;
    QSignalSpy firstConnected(&first, &JxClient::connected);
    QSignalSpy firstError(&first, &JxClient::error);
    QSignalSpy firstDisconnected(&first, &JxClient::disconnected);
    QSignalSpy secondConnected(&second, &JxClient::connected);
    JxConfiguration config = configFor(QStringLiteral("u1002"), QStringLiteral("secret-u1002"), QLatin1String(kPrio),
                                       QStringLiteral("same"));
    config.setAutoReconnectionEnabled(true);
    first.connectToServer(config);
    QVERIFY(firstConnected.wait(kWait));
    second.connectToServer(config);
    QVERIFY(secondConnected.wait(kWait));

    QTRY_VERIFY_WITH_TIMEOUT(!firstError.isEmpty(), kWait);
    QCOMPARE(firstError.first().first().value<JxClient::Error>(), JxClient::XmppStreamError);
    QCOMPARE(first.xmppStreamError(), JxStanza::Error::Conflict);
    // The element is the server's stream error itself, with its conflict child.
    const QDomElement element = firstError.first().at(1).value<QDomElement>();
    QCOMPARE(element.localName(), QStringLiteral("error"));
    QVERIFY(!element.firstChildElement(QStringLiteral("conflict")).isNull());
    QTRY_VERIFY_WITH_TIMEOUT(!firstDisconnected.isEmpty(), kWait);

    // No reconnection is scheduled and none happens.
    auto *timer = first.findChild<QTimer *>(QStringLiteral("jx_reconnection_timer"));
    QVERIFY(timer);
    QVERIFY(!timer->isActive());
    QTest::qWait(1500);
    QCOMPARE(firstConnected.count(), 1);
    QCOMPARE(first.state(), JxClient::DisconnectedState);
    QCOMPARE(second.state(), JxClient::ConnectedState);
    second.disconnectFromServer();
}

void TestClientProsody::serverRestartReconnects() {
    JxClient client;
    QSignalSpy connected(&client, &JxClient::connected);
    QSignalSpy disconnected(&client, &JxClient::disconnected);
    JxConfiguration config = configFor(QStringLiteral("u1003"), QStringLiteral("secret-u1003"), QLatin1String(kZira));
    config.setAutoReconnectionEnabled(true);
    client.connectToServer(config);
    QVERIFY(connected.wait(kWait));
    const QString firstToken = client.configuration().extendParams().value(QStringLiteral("access_token"));

    QVERIFY2(m_server->restart(), qPrintable(m_server->errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(!disconnected.isEmpty(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(connected.count() == 2, 3 * kWait);
    QCOMPARE(client.state(), JxClient::ConnectedState);
    // The new login carried a new token.
    const QString secondToken = client.configuration().extendParams().value(QStringLiteral("access_token"));
    QVERIFY(secondToken != firstToken);
    QCOMPARE(m_server->loggedAccessTokens().last(), secondToken);
    client.disconnectFromServer();
}

QTEST_GUILESS_MAIN(TestClientProsody)
#include "tst_client_prosody.moc"
