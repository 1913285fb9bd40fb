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
#include "xmpp/JxDiscoveryManager.h"
#include "xmpp/JxEntityTimeManager.h"
#include "xmpp/JxLogger.h"
#include "xmpp/JxRosterManager.h"
#include "xmpptrace.h"

using TestServers::ProsodyServer;
using XmppTest::Trace;

namespace {
const char kZira[] = "ZIRA-DESKTOP";
const char kPrio[] = "PRIO-JMPWIMO-IMUSTVHLW-HPF";
const int kWait = 20000;
} // namespace

class TestClientProsody : public QObject {
    Q_OBJECT

private:
    JxConfiguration configFor(const QString &user, const QString &password,
                              const QString &mechanism,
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
    void rosterAndSubscriptionBetweenTwoClients();
    void discoveryAndTimeBetweenTwoClients();
    void sameResourceConflictDoesNotReconnect();
    void serverRestartReconnects();
};

void TestClientProsody::initTestCase() {
    if (!ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
    m_server.reset(new ProsodyServer);
    for (const char *user : {"u1001", "u1002", "u1003"})
        QVERIFY(m_server->addAccount(QLatin1String(user),
                                     QStringLiteral("secret-") + QLatin1String(user),
                                     QStringLiteral("sess_") + QLatin1String(user)));
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
}

void TestClientProsody::cleanupTestCase() { m_server.reset(); }

void TestClientProsody::loginByEitherMechanism_data() {
    QTest::addColumn<QString>("mechanism");
    QTest::addColumn<bool>("ldap");
    QTest::newRow("session") << QString(kZira) << false;
    QTest::newRow("password") << QString(kPrio) << false;
    QTest::newRow("password, directory login") << QString(kPrio) << true;
}

void TestClientProsody::loginByEitherMechanism() {
    QFETCH(QString, mechanism);
    QFETCH(bool, ldap);
    JxClient client;
    Trace trace(&client);
    QSignalSpy connected(&client, &JxClient::connected);
    QSignalSpy disconnected(&client, &JxClient::disconnected);
    JxConfiguration config =
        configFor(QStringLiteral("u1001"), QStringLiteral("secret-u1001"), mechanism);
    config.setLdap(ldap);
    client.connectToServer(config);
    QVERIFY(connected.wait(kWait));
    QCOMPARE(client.state(), JxClient::ConnectedState);
    QVERIFY(client.isAuthenticated());

    // The bound JID was written back; the token generated for this login reached both
    // the server and the configuration.
    QCOMPARE(client.configuration().jid(), QStringLiteral("u1001@localhost/desk"));
    const QString token =
        client.configuration().extendParams().value(QStringLiteral("access_token"));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(token).hasMatch());
    QCOMPARE(m_server->loggedAccessTokens().last(), token);
    QVERIFY(m_server->log().contains(QStringLiteral("mechanism=") + mechanism +
                                     QStringLiteral(" user=u1001")));
    if (ldap) QVERIFY(m_server->log().contains(QStringLiteral("ldap=yes")));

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
    for (const QString &secret :
         {QStringLiteral("secret-u1001"), token, QStringLiteral("sess_u1001"),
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

void TestClientProsody::rosterAndSubscriptionBetweenTwoClients() {
    JxClient alice;
    JxClient bob;
    QSignalSpy aliceConnected(&alice, &JxClient::connected);
    QSignalSpy bobConnected(&bob, &JxClient::connected);
    JxConfiguration aliceConfig = configFor(QStringLiteral("u1001"), QStringLiteral("secret-u1001"),
                                            QLatin1String(kPrio), QStringLiteral("a"));
    aliceConfig.setSendInitialPresence(true);
    JxConfiguration bobConfig = configFor(QStringLiteral("u1002"), QStringLiteral("secret-u1002"),
                                          QLatin1String(kZira), QStringLiteral("b"));
    bobConfig.setSendInitialPresence(true);
    bobConfig.setSendRosterRequest(true);
    alice.connectToServer(aliceConfig);
    bob.connectToServer(bobConfig);
    QVERIFY(aliceConnected.wait(kWait));
    QVERIFY(bobConnected.count() || bobConnected.wait(kWait));

    JxRosterManager *aliceRoster = alice.rosterManager();
    JxRosterManager *bobRoster = bob.rosterManager();
    QVERIFY(aliceRoster && bobRoster);
    // Bob asked for his roster on connect; Alice asks now.
    QTRY_VERIFY_WITH_TIMEOUT(bobRoster->isRosterReceived(), kWait);
    QSignalSpy rosterReceived(aliceRoster, &JxRosterManager::rosterReceived);
    aliceRoster->fetchRoster();
    QVERIFY(rosterReceived.wait(kWait));
    QVERIFY(aliceRoster->isRosterReceived());

    QSignalSpy added(aliceRoster, &JxRosterManager::itemAdded);
    QSignalSpy changed(aliceRoster, &JxRosterManager::itemChanged);
    QSignalSpy presenceChanged(aliceRoster, &JxRosterManager::presenceChanged);
    QSignalSpy request(bobRoster, &JxRosterManager::subscriptionReceived);
    QVERIFY(aliceRoster->subscribe(QStringLiteral("u1002@localhost/ignored"),
                                   QStringLiteral("hello bob")));

    // The server pushes the pending item to Alice's roster; Bob sees the request.
    QTRY_VERIFY_WITH_TIMEOUT(!added.isEmpty(), kWait);
    QCOMPARE(added.first().first().toString(), QStringLiteral("u1002@localhost"));
    QCOMPARE(aliceRoster->getRosterEntry(QStringLiteral("u1002@localhost")).subscriptionStatus(),
             QStringLiteral("subscribe"));
    QTRY_VERIFY_WITH_TIMEOUT(!request.isEmpty(), kWait);
    QCOMPARE(request.first().at(0).toString(), QStringLiteral("u1001@localhost"));
    QCOMPARE(request.first().at(1).toString(), QStringLiteral("hello bob"));

    QVERIFY(bobRoster->acceptSubscription(QStringLiteral("u1001@localhost")));
    QTRY_VERIFY_WITH_TIMEOUT(
        aliceRoster->getRosterEntry(QStringLiteral("u1002@localhost")).subscriptionType() ==
            JxRosterIq::Item::To,
        kWait);
    QVERIFY(!changed.isEmpty());
    // Bob's presence follows, with the capabilities of his client.
    QTRY_VERIFY_WITH_TIMEOUT(
        aliceRoster->getResources(QStringLiteral("u1002@localhost")).contains(QStringLiteral("b")),
        kWait);
    QVERIFY(!presenceChanged.isEmpty());
    const JxPresence bobPresence =
        aliceRoster->getPresence(QStringLiteral("u1002@localhost"), QStringLiteral("b"));
    QCOMPARE(bobPresence.type(), JxPresence::Available);
    const JxDiscoveryManager *bobDiscovery = bob.findExtension<JxDiscoveryManager>();
    QCOMPARE(bobPresence.capabilityNode(), bobDiscovery->clientCapabilitiesNode());
    QCOMPARE(bobPresence.capabilityHash(), QStringLiteral("sha-1"));
    QCOMPARE(bobPresence.capabilityVer(), bobDiscovery->capabilities().verificationString());

    // Bob's roster got Alice as well (subscription from), by a push.
    QTRY_VERIFY_WITH_TIMEOUT(
        bobRoster->getRosterEntry(QStringLiteral("u1001@localhost")).subscriptionType() ==
            JxRosterIq::Item::From,
        kWait);

    // Disconnecting empties the roster without signals.
    QSignalSpy removed(aliceRoster, &JxRosterManager::itemRemoved);
    QSignalSpy aliceDisconnected(&alice, &JxClient::disconnected);
    alice.disconnectFromServer();
    QVERIFY(aliceDisconnected.wait(kWait));
    QVERIFY(aliceRoster->getRosterBareJids().isEmpty());
    QVERIFY(!aliceRoster->isRosterReceived());
    QVERIFY(removed.isEmpty());
    bob.disconnectFromServer();
}

void TestClientProsody::discoveryAndTimeBetweenTwoClients() {
    JxClient alice;
    JxClient bob;
    QSignalSpy aliceConnected(&alice, &JxClient::connected);
    QSignalSpy bobConnected(&bob, &JxClient::connected);
    alice.connectToServer(configFor(QStringLiteral("u1001"), QStringLiteral("secret-u1001"),
                                    QLatin1String(kPrio), QStringLiteral("a")));
    bob.connectToServer(configFor(QStringLiteral("u1003"), QStringLiteral("secret-u1003"),
                                  QLatin1String(kPrio), QStringLiteral("b")));
    QVERIFY(aliceConnected.wait(kWait));
    QVERIFY(bobConnected.count() || bobConnected.wait(kWait));
    const QString bobJid = QStringLiteral("u1003@localhost/b");

    JxDiscoveryManager *discovery = alice.findExtension<JxDiscoveryManager>();
    QSignalSpy info(discovery, &JxDiscoveryManager::infoReceived);
    JxDiscoveryIq query(JxIq::Get);
    query.setQueryType(JxDiscoveryIq::DiscoInfo);
    query.setTo(bobJid);
    QVERIFY(alice.sendPacket(query));
    QVERIFY(info.wait(kWait));
    const JxDiscoveryIq answer = info.first().first().value<JxDiscoveryIq>();
    QCOMPARE(answer.type(), JxIq::Result);
    QCOMPARE(answer.id(), query.id());
    QCOMPARE(answer.from(), bobJid);
    QCOMPARE(answer.features().size(), 10);
    QVERIFY(answer.features().contains(QStringLiteral("urn:xmpp:time")));
    QVERIFY(answer.features().contains(QStringLiteral("http://jabber.org/protocol/disco#info")));
    QCOMPARE(answer.identities().size(), 1);
    QCOMPARE(answer.identities().first().category(), QStringLiteral("client"));
    QCOMPARE(answer.identities().first().type(), QStringLiteral("pc"));
    QCOMPARE(answer.verificationString(),
             bob.findExtension<JxDiscoveryManager>()->capabilities().verificationString());

    JxEntityTimeManager *time = alice.findExtension<JxEntityTimeManager>();
    QSignalSpy timeReceived(time, &JxEntityTimeManager::timeReceived);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-5);
    JxEntityTimeIq timeQuery(JxIq::Get);
    timeQuery.setTo(bobJid);
    QVERIFY(alice.sendPacket(timeQuery));
    QVERIFY(timeReceived.wait(kWait));
    const JxEntityTimeIq timeAnswer = timeReceived.first().first().value<JxEntityTimeIq>();
    QCOMPARE(timeAnswer.type(), JxIq::Result);
    QCOMPARE(timeAnswer.id(), timeQuery.id());
    QVERIFY(timeAnswer.utc().isValid());
    QVERIFY(timeAnswer.utc() >= before &&
            timeAnswer.utc() <= QDateTime::currentDateTimeUtc().addSecs(5));
    QCOMPARE(timeAnswer.tzo(), QDateTime::currentDateTime().offsetFromUtc());

    // A "set" is not defined for entity time: it is answered with an error, not left hanging.
    QSignalSpy iqReceived(&alice, &JxClient::iqReceived);
    JxEntityTimeIq timeSet(JxIq::Set);
    timeSet.setTo(bobJid);
    QVERIFY(alice.sendPacket(timeSet));
    QVERIFY(iqReceived.wait(kWait));
    const JxIq refusal = iqReceived.first().first().value<JxIq>();
    QCOMPARE(refusal.type(), JxIq::Error);
    QCOMPARE(refusal.id(), timeSet.id());
    QCOMPARE(refusal.error().condition(), JxStanza::Error::FeatureNotImplemented);
    alice.disconnectFromServer();
    bob.disconnectFromServer();
}

void TestClientProsody::keepAlivePing() {
    JxClient client;
    Trace trace(&client);
    QSignalSpy connected(&client, &JxClient::connected);
    QSignalSpy error(&client, &JxClient::error);
    JxConfiguration config =
        configFor(QStringLiteral("u1003"), QStringLiteral("secret-u1003"), QLatin1String(kPrio));
    config.setKeepAliveInterval(1);
    config.setKeepAliveTimeout(5);
    client.connectToServer(config);
    QVERIFY(connected.wait(kWait));
    // Two pings out, each answered by the server, and the connection still up.
    QTRY_VERIFY_WITH_TIMEOUT(
        trace.text().count(QStringLiteral("<ping xmlns='urn:xmpp:ping'/>")) >= 2, kWait);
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
    JxConfiguration config = configFor(QStringLiteral("u1002"), QStringLiteral("secret-u1002"),
                                       QLatin1String(kPrio), QStringLiteral("same"));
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
    JxConfiguration config =
        configFor(QStringLiteral("u1003"), QStringLiteral("secret-u1003"), QLatin1String(kZira));
    config.setAutoReconnectionEnabled(true);
    client.connectToServer(config);
    QVERIFY(connected.wait(kWait));
    const QString firstToken =
        client.configuration().extendParams().value(QStringLiteral("access_token"));

    QVERIFY2(m_server->restart(), qPrintable(m_server->errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(!disconnected.isEmpty(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(connected.count() == 2, 3 * kWait);
    QCOMPARE(client.state(), JxClient::ConnectedState);
    // The new login carried a new token.
    const QString secondToken =
        client.configuration().extendParams().value(QStringLiteral("access_token"));
    QVERIFY(secondToken != firstToken);
    QCOMPARE(m_server->loggedAccessTokens().last(), secondToken);
    client.disconnectFromServer();
}

QTEST_GUILESS_MAIN(TestClientProsody)
#include "tst_client_prosody.moc"
