// The client and its stream against a scripted server: byte-exact negotiation, pinning,
// redirects, the watchdog, reconnection delays, malformed input and what Prosody cannot
// be made to send.

#include <QDnsLookup>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "servers/FakeXmppServer.h"
#include "servers/TestCertificates.h"
#include "support/ProcessMemory.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxClientExtension.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxLogger.h"
#include "xmpp/JxMessage.h"
#include "xmpp/JxOutgoingClient.h"
#include "xmpp/JxPingIq.h"
#include "xmpptrace.h"

using TestServers::FakeXmppServer;
using TestServers::TestCertificates;
using XmppTest::Trace;

#if defined(__SANITIZE_ADDRESS__)
// The memory bound of hostileInput is on what the client holds. Freed memory that the
// address sanitizer holds back to catch late uses would count as well, so it holds less.
extern "C" const char *__asan_default_options() { return "quarantine_size_mb=16"; }
#endif

namespace {
const int kWait = 15000;
const QByteArray kHeader =
    "<?xml version='1.0'?><stream:stream to='localhost' xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>";

// Records what reaches it and consumes what the predicate accepts.
class RecordingExtension : public JxClientExtension {
public:
    explicit RecordingExtension(QString name, QStringList *order,
                                std::function<bool(const QDomElement &)> take = nullptr)
        : m_name(std::move(name)), m_order(order), m_take(std::move(take)) {}
    bool handleStanza(const QDomElement &element) override {
        m_order->append(m_name + QLatin1Char(':') +
                        (element.isNull() ? QStringLiteral("null") : element.localName()));
        return m_take && m_take(element);
    }

private:
    QString m_name;
    QStringList *m_order;
    std::function<bool(const QDomElement &)> m_take;
};
} // namespace

class TestClientFake : public QObject {
    Q_OBJECT

private:
    TestCertificates m_certs;
    std::unique_ptr<FakeXmppServer> m_server;

    JxConfiguration config() const {
        JxConfiguration config;
        config.setHost(QStringLiteral("127.0.0.1"));
        config.setPort(m_server->port());
        config.setDomain(QStringLiteral("localhost"));
        config.setUser(QStringLiteral("u1001"));
        config.setPassword(QStringLiteral("pass-word-1"));
        config.setResource(QStringLiteral("desk"));
        config.setZIRASessionID(QStringLiteral("session-secret-7"));
        config.setPlatform(QStringLiteral("linux"));
        config.setVersion(QStringLiteral("1.0"));
        config.setLdap(true);
        config.setStreamSecurityMode(JxConfiguration::TlsMandatory);
        config.setCaCertificates({m_certs.ca.certificate()});
        config.setAutoReconnectionEnabled(false);
        config.setSendInitialPresence(false);
        config.setSendRosterRequest(false);
        return config;
    }

    // Runs the whole negotiation; the client ends connected.
    bool connectFully(JxClient &client, const JxConfiguration &config,
                      const QString &jid = QStringLiteral("u1001@localhost/desk")) {
        QSignalSpy connected(&client, &JxClient::connected);
        client.connectToServer(config);
        return m_server->negotiateTls() && m_server->negotiateSasl() &&
               m_server->negotiateBind(jid) && (connected.count() || connected.wait(kWait));
    }

    // Connects and logs in, up to the stream restart after SASL; what was received is cleared,
    // so the test scripts the stream features from there.
    bool connectUntilRestart(JxClient &client) {
        client.connectToServer(config());
        if (!m_server->negotiateTls() || !m_server->negotiateSasl() ||
            !m_server->waitForReceived("<stream:stream"))
            return false;
        m_server->takeReceived();
        return true;
    }

    static JxOutgoingClient *streamOf(JxClient &client) {
        return client.findChild<JxOutgoingClient *>();
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void negotiationByteExact();
    void sessionRequestedWhenOffered();
    void bindErrorLeftToTheWatchdog();
    void pinning_data();
    void pinning();
    void untrustedCertificate_data();
    void untrustedCertificate();
    void saslNeedsEncryption();
    void unsafeUserNameRefusedBeforeConnecting();
    void saslFailureConditions_data();
    void saslFailureConditions();
    void negotiationRefused_data();
    void negotiationRefused();
    void streamErrors_data();
    void streamErrors();
    void srvLookup();
    void noSecretInTrace();
    void emptyIdNeverCompletesNegotiation();
    void unsolicitedNonSaslResultIgnored();
    void iqHandling();
    void unwritableStanzaRefused();
    void extensionsInOrder();
    void repeatedPresenceChildRefused();
    void splitAndWhitespaceChunks();
    void hostileInput_data();
    void hostileInput();
    void ownAnswersHaveTheirOwnBound_data();
    void ownAnswersHaveTheirOwnBound();
    void largeAnswerAtDefaultBounds();
    void manyStanzasReadInSlices_data();
    void manyStanzasReadInSlices();
    void answerTextAroundTheReader_data();
    void answerTextAroundTheReader();
    void refusedStreamsBackOff();
    void seeOtherHost_data();
    void seeOtherHost();
    void watchdog();
    void reconnectionDelays();
    void serverEndsStream_data();
    void serverEndsStream();
    void ownCloseAnsweredWithoutReconnecting();
    void pingTimeoutReconnects();
    void presenceOnConnectAndLogout();
    void busySocketAndKeepAliveOff();
    void tlsFromTheFirstByte();
    void loggerRebinding();
};

void TestClientFake::initTestCase() {
    m_certs = TestCertificates::generate(QStringLiteral("localhost"));
}

void TestClientFake::init() {
    m_server.reset(new FakeXmppServer);
    m_server->setIdentity(m_certs.leaf.certificate(), m_certs.leaf.key(),
                          {m_certs.ca.certificate()});
    QVERIFY(m_server->listenLocal());
}

void TestClientFake::cleanup() { m_server.reset(); }

void TestClientFake::negotiationByteExact() {
    JxClient client;
    QSignalSpy connected(&client, &JxClient::connected);
    client.connectToServer(config());
    QVERIFY(m_server->waitForReceived("version='1.0'>"));
    QCOMPARE(m_server->received(), kHeader);
    m_server->takeReceived();
    m_server->send(
        FakeXmppServer::streamHeader() +
        "<stream:features><starttls "
        "xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls></stream:features>");
    QVERIFY(m_server->waitForReceived("/>"));
    QCOMPARE(m_server->takeReceived(),
             QByteArray("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>"));
    m_server->send("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
    m_server->startTls();
    QVERIFY(m_server->waitForEncrypted());
    QVERIFY(m_server->waitForReceived("version='1.0'>"));
    QCOMPARE(m_server->takeReceived(), kHeader);
    m_server->send(
        FakeXmppServer::streamHeader() +
        "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
        "<mechanism>PRIO-JMPWIMO-IMUSTVHLW-HPF</mechanism></mechanisms></stream:features>");
    QVERIFY(m_server->waitForReceived("/>"));
    // The initial response is empty, so the auth element has no text at all.
    QCOMPARE(m_server->takeReceived(),
             QByteArray("<auth xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\" "
                        "mechanism=\"PRIO-JMPWIMO-IMUSTVHLW-HPF\"/>"));
    m_server->send("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
                   QByteArray("realm=\"localhost\",nonce=\"n1\",qop=\"auth\"").toBase64() +
                   "</challenge>");
    QVERIFY(m_server->waitForReceived("</response>"));
    QVERIFY(m_server->takeReceived().startsWith(
        "<response xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\">"));
    m_server->send("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
    QVERIFY(m_server->negotiateBind(QStringLiteral("u77@example.net/other")));
    QVERIFY(connected.wait(kWait));
    // The server's bind answer rewrites user, domain and resource.
    QCOMPARE(client.configuration().jid(), QStringLiteral("u77@example.net/other"));
    QCOMPARE(client.configuration().extendParams().value(QStringLiteral("access_token")).size(),
             32);
}

void TestClientFake::sessionRequestedWhenOffered() {
    JxClient client;
    QSignalSpy connected(&client, &JxClient::connected);
    Trace trace(&client);
    QVERIFY(connectUntilRestart(client));
    m_server->send(FakeXmppServer::streamHeader() +
                   "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
                   "<session xmlns='urn:ietf:params:xml:ns:xmpp-session'/></stream:features>");
    QVERIFY(m_server->waitForReceived("</iq>"));
    m_server->send("<iq type='result' id='" + m_server->lastId() +
                   "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                   "<jid>no-u-prefix@localhost/desk</jid></bind></iq>");
    // A JID whose node does not start with "u" is not taken, and negotiation goes on.
    QVERIFY(m_server->waitForReceived("urn:ietf:params:xml:ns:xmpp-session"));
    QVERIFY(trace.text().contains(QStringLiteral("JxOutgoingClient no-u-prefix@localhost/desk")));
    QCOMPARE(client.configuration().user(), QStringLiteral("u1001"));
    QVERIFY(connected.isEmpty());
    QVERIFY(m_server->waitForReceived("</iq>"));
    // Even an error answer to the session request completes the negotiation.
    m_server->send("<iq type='error' id='" + m_server->lastId() + "'/>");
    QVERIFY(connected.wait(kWait));
    QCOMPARE(client.state(), JxClient::ConnectedState);
}

void TestClientFake::bindErrorLeftToTheWatchdog() {
    JxClient client;
    auto *watchdog = client.findChild<QTimer *>(QStringLiteral("jx_connect_watchdog"));
    QSignalSpy connected(&client, &JxClient::connected);
    QSignalSpy error(&client, &JxClient::error);
    QVERIFY(connectUntilRestart(client));
    m_server->send(FakeXmppServer::streamHeader() +
                   "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
                   "<session xmlns='urn:ietf:params:xml:ns:xmpp-session'/></stream:features>");
    QVERIFY(m_server->waitForReceived("</iq>"));
    m_server->takeReceived();
    watchdog->setInterval(300); // the same path, sooner
    m_server->send("<iq type='error' id='" + m_server->lastId() +
                   "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
                   "<error type='cancel'><not-allowed "
                   "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>");
    // Nothing more is asked, nothing is reported as connected: the watchdog ends the attempt.
    QVERIFY(error.wait(kWait));
    QCOMPARE(error.first().first().value<JxClient::Error>(), JxClient::SocketError);
    QVERIFY(connected.isEmpty());
    QVERIFY(!m_server->received().contains("<iq"));
}

void TestClientFake::pinning_data() {
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("no pins") << "none" << true;
    QTest::newRow("server certificate pinned") << "leaf" << true;
    QTest::newRow("authority pinned") << "ca" << true;
    QTest::newRow("nothing of the chain pinned") << "other" << false;
    // Another trusted authority's server that sends the pinned certificates along: they
    // are in the chain, but not on the path that signs the server's certificate.
    QTest::newRow("pinned authority only appended") << "appended ca" << false;
    QTest::newRow("pinned server certificate only appended") << "appended leaf" << false;
}

void TestClientFake::pinning() {
    QFETCH(QString, pin);
    QFETCH(bool, accepted);
    JxConfiguration cfg = config();
    if (pin == QLatin1String("leaf")) cfg.setPinnedCertificates({m_certs.leaf.certificate()});
    if (pin == QLatin1String("ca")) cfg.setPinnedCertificates({m_certs.ca.certificate()});
    if (pin == QLatin1String("other"))
        cfg.setPinnedCertificates(
            {TestCertificates::generate(QStringLiteral("localhost")).ca.certificate()});
    if (pin.startsWith(QLatin1String("appended"))) {
        const TestCertificates impostor =
            TestCertificates::generate(QStringLiteral("localhost"), QStringLiteral("Other CA"));
        const QSslCertificate pinned = pin.endsWith(QLatin1String("ca"))
                                           ? m_certs.ca.certificate()
                                           : m_certs.leaf.certificate();
        m_server->setIdentity(impostor.leaf.certificate(), impostor.leaf.key(),
                              {impostor.ca.certificate(), pinned});
        cfg.setCaCertificates({m_certs.ca.certificate(), impostor.ca.certificate()});
        cfg.setPinnedCertificates({pinned});
    }
    JxClient client;
    QSignalSpy sslErrors(&client, &JxClient::sslErrors);
    QSignalSpy disconnected(&client, &JxClient::disconnected);
    client.connectToServer(cfg);
    if (accepted) {
        QVERIFY(m_server->negotiateTls());
        QVERIFY(m_server->waitForReceived(kHeader));
        QVERIFY(sslErrors.isEmpty());
        return;
    }
    // The client drops the connection as soon as its side is encrypted.
    QVERIFY(m_server->waitForReceived("<stream:stream"));
    m_server->send(
        FakeXmppServer::streamHeader() +
        "<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/></stream:features>");
    QVERIFY(m_server->waitForReceived("<starttls"));
    m_server->takeReceived();
    m_server->send("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
    m_server->startTls();
    QTRY_VERIFY_WITH_TIMEOUT(!disconnected.isEmpty(), kWait);
    QCOMPARE(sslErrors.count(), 1);
    const auto errors = sslErrors.first().first().value<QList<QSslError>>();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().error(), QSslError::CertificateUntrusted);
    QVERIFY(errors.first().certificate().isNull());
    // No stream header went out over the encrypted connection.
    QVERIFY(m_server->waitForDisconnected());
    QVERIFY(!m_server->received().contains("<stream:stream"));
}

void TestClientFake::untrustedCertificate_data() {
    QTest::addColumn<bool>("ignore");
    QTest::newRow("verified") << false;
    QTest::newRow("errors ignored (tests only)") << true;
}

void TestClientFake::untrustedCertificate() {
    QFETCH(bool, ignore);
    const TestServers::TestCertificate self =
        TestCertificates::selfSigned(QStringLiteral("localhost"));
    m_server->setIdentity(self.certificate(), self.key());
    JxConfiguration cfg = config();
    cfg.setIgnoreSslErrors(ignore);
    JxClient client;
    QSignalSpy sslErrors(&client, &JxClient::sslErrors);
    QSignalSpy error(&client, &JxClient::error);
    client.connectToServer(cfg);
    QVERIFY(m_server->waitForReceived("<stream:stream"));
    m_server->send(
        FakeXmppServer::streamHeader() +
        "<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/></stream:features>");
    QVERIFY(m_server->waitForReceived("<starttls"));
    m_server->takeReceived();
    m_server->send("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
    m_server->startTls();
    if (ignore) {
        QVERIFY(m_server->waitForReceived(kHeader));
        QVERIFY(error.isEmpty());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!error.isEmpty(), kWait);
        QCOMPARE(error.first().first().value<JxClient::Error>(), JxClient::SocketError);
        QVERIFY(!m_server->received().contains("<stream:stream"));
    }
    QVERIFY(!sslErrors.isEmpty());
}

void TestClientFake::saslNeedsEncryption() {
    for (const bool testSwitch : {false, true}) {
        JxConfiguration cfg = config();
        cfg.setStreamSecurityMode(JxConfiguration::TlsWhenOffered);
        cfg.setAllowUnencryptedAuthentication(testSwitch);
        JxClient client;
        QSignalSpy disconnected(&client, &JxClient::disconnected);
        client.connectToServer(cfg);
        QVERIFY(m_server->waitForReceived("<stream:stream"));
        m_server->takeReceived();
        // No TLS offered, but mechanisms.
        m_server->send(
            FakeXmppServer::streamHeader() +
            "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
            "<mechanism>PRIO-JMPWIMO-IMUSTVHLW-HPF</mechanism></mechanisms></stream:features>");
        if (testSwitch) {
            QVERIFY(m_server->waitForReceived("<auth"));
            client.disconnectFromServer();
        } else {
            QVERIFY(disconnected.wait(kWait));
            QVERIFY(!m_server->received().contains("<auth"));
        }
        m_server->abortConnection();
    }
}

void TestClientFake::unsafeUserNameRefusedBeforeConnecting() {
    JxConfiguration cfg = config();
    cfg.setUser(QStringLiteral("u1\",realm=\"x"));
    JxClient client;
    QSignalSpy saslError(&client, &JxClient::saslError);
    client.connectToServer(cfg);
    QCOMPARE(saslError.count(), 1);
    QVERIFY(saslError.first().first().toByteArray().contains("user name must not contain"));
    QCOMPARE(client.state(), JxClient::DisconnectedState);
    QTest::qWait(200);
    QCOMPARE(m_server->connectionCount(), 0);
}

void TestClientFake::saslFailureConditions_data() {
    QTest::addColumn<QByteArray>("failure");
    QTest::addColumn<int>("condition");
    QTest::newRow("not-authorized")
        << QByteArray("<not-authorized/>") << int(JxStanza::Error::NotAuthorized);
    QTest::newRow("bad-auth") << QByteArray("<bad-auth/>") << int(JxStanza::Error::NotAuthorized);
    QTest::newRow("other") << QByteArray("<temporary-auth-failure/>")
                           << int(JxStanza::Error::UndefinedCondition);
    QTest::newRow("none") << QByteArray() << int(JxStanza::Error::UndefinedCondition);
}

void TestClientFake::saslFailureConditions() {
    QFETCH(QByteArray, failure);
    QFETCH(int, condition);
    JxClient client;
    QSignalSpy error(&client, &JxClient::error);
    QSignalSpy disconnected(&client, &JxClient::disconnected);
    client.connectToServer(config());
    QVERIFY(m_server->negotiateTls());
    QVERIFY(m_server->waitForReceived("<stream:stream"));
    m_server->takeReceived();
    m_server->send(
        FakeXmppServer::streamHeader() +
        "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
        "<mechanism>PRIO-JMPWIMO-IMUSTVHLW-HPF</mechanism></mechanisms></stream:features>");
    QVERIFY(m_server->waitForReceived("<auth"));
    m_server->send("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" + failure + "</failure>");
    QVERIFY(disconnected.wait(kWait));
    QCOMPARE(error.count(), 1);
    QCOMPARE(error.first().first().value<JxClient::Error>(), JxClient::XmppStreamError);
    QCOMPARE(int(client.xmppStreamError()), condition);
    QCOMPARE(error.first().at(1).value<QDomElement>().localName(), QStringLiteral("failure"));
}

namespace {
const QByteArray kMechanisms =
    "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>ZIRA-DESKTOP</mechanism>"
    "<mechanism>PRIO-JMPWIMO-IMUSTVHLW-HPF</mechanism></mechanisms>";
}

void TestClientFake::negotiationRefused_data() {
    QTest::addColumn<bool>("beforeTls"); // features sent in place of the STARTTLS offer
    QTest::addColumn<QByteArray>("features");
    QTest::addColumn<QString>("mechanism");
    QTest::addColumn<QByteArray>("challenge"); // sent after the auth when not empty
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QByteArray>("saslError"); // empty: no report
    QTest::newRow("TLS required, not offered")
        << true << kMechanisms << QString() << QByteArray()
        << "Disconnecting as TLS is required, but not supported by the server" << QByteArray();
    QTest::newRow("only other mechanisms")
        << false
        << QByteArray(
               "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>PLAIN</mechanism>"
               "<mechanism>zira-desktop</mechanism></mechanisms>")
        << QString() << QByteArray() << "No supported SASL Authentication mechanism available"
        << QByteArray();
    QTest::newRow("configured mechanism not common")
        << false
        << QByteArray("<mechanisms "
                      "xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>ZIRA-DESKTOP</mechanism>"
                      "</mechanisms>")
        << "PRIO-JMPWIMO-IMUSTVHLW-HPF" << QByteArray()
        << "No SASL Authentication mechanism available" << QByteArray();
    QTest::newRow("configured mechanism unknown")
        << false << kMechanisms << "SCRAM-SHA-1" << QByteArray()
        << "No SASL Authentication mechanism available" << QByteArray();
    QTest::newRow("non-SASL offered")
        << false << QByteArray("<auth xmlns='http://jabber.org/features/iq-auth'/>") << QString()
        << QByteArray() << "nonSaslAvailable and configuration useNonSASLAuthentication"
        << QByteArray();
    QTest::newRow("challenge without nonce")
        << false << kMechanisms << QString() << QByteArray("realm=\"x\",qop=auth")
        << "Could not respond to SASL challenge" << QByteArray("result=\"failed-servererror\"");
    QTest::newRow("challenge without auth qop")
        << false << kMechanisms << "ZIRA-DESKTOP"
        << QByteArray("nonce=\"n\",qop=\"auth-int,auth-conf\"")
        << "Could not respond to SASL challenge" << QByteArray("result=\"failed-servererror\"");
}

void TestClientFake::negotiationRefused() {
    QFETCH(bool, beforeTls);
    QFETCH(QByteArray, features);
    QFETCH(QString, mechanism);
    QFETCH(QByteArray, challenge);
    QFETCH(QString, warning);
    QFETCH(QByteArray, saslError);
    JxConfiguration cfg = config();
    if (!mechanism.isEmpty()) cfg.setSaslAuthMechanism(mechanism);
    JxClient client;
    Trace trace(&client);
    QSignalSpy disconnected(&client, &JxClient::disconnected);
    QSignalSpy saslErrors(&client, &JxClient::saslError);
    QSignalSpy errors(&client, &JxClient::error);
    client.connectToServer(cfg);
    if (!beforeTls) QVERIFY(m_server->negotiateTls());
    QVERIFY(m_server->waitForReceived("<stream:stream"));
    m_server->takeReceived();
    m_server->send(FakeXmppServer::streamHeader() + "<stream:features>" + features +
                   "</stream:features>");
    if (!challenge.isEmpty()) {
        QVERIFY(m_server->waitForReceived("<auth"));
        m_server->takeReceived();
        m_server->send("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
                       challenge.toBase64() + "</challenge>");
    }
    QVERIFY(disconnected.wait(kWait));
    QVERIFY2(trace.lines.contains(warning), qPrintable(trace.text()));
    QVERIFY(m_server->waitForReceived("</stream:stream>"));
    QVERIFY(!m_server->received().contains("<response"));
    if (challenge.isEmpty()) QVERIFY(!m_server->received().contains("<auth"));
    QCOMPARE(saslErrors.count(), saslError.isEmpty() ? 0 : 1);
    if (!saslError.isEmpty()) QCOMPARE(saslErrors.first().first().toByteArray(), saslError);
    // A refusal is not a lost connection: nothing is reported as an error.
    QVERIFY(errors.isEmpty());
    QCOMPARE(client.state(), JxClient::DisconnectedState);
}

void TestClientFake::streamErrors_data() {
    QTest::addColumn<QByteArray>("condition");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("reconnects");
    QTest::newRow("conflict") << QByteArray("conflict") << int(JxStanza::Error::Conflict) << false;
    QTest::newRow("not-authorized")
        << QByteArray("not-authorized") << int(JxStanza::Error::NotAuthorized) << true;
    QTest::newRow("other") << QByteArray("system-shutdown")
                           << int(JxStanza::Error::UndefinedCondition) << true;
}

void TestClientFake::streamErrors() {
    QFETCH(QByteArray, condition);
    QFETCH(int, expected);
    QFETCH(bool, reconnects);
    JxConfiguration cfg = config();
    cfg.setAutoReconnectionEnabled(true);
    JxClient client;
    Trace trace(&client);
    QVERIFY(connectFully(client, cfg));
    QSignalSpy errors(&client, &JxClient::error);
    QSignalSpy disconnected(&client, &JxClient::disconnected);
    m_server->send("<stream:error><" + condition +
                   " xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
                   "<text xmlns='urn:ietf:params:xml:ns:xmpp-streams'>signed in "
                   "elsewhere</text></stream:error>");
    QVERIFY(errors.wait(kWait));
    QCOMPARE(errors.first().first().value<JxClient::Error>(), JxClient::XmppStreamError);
    QCOMPARE(int(client.xmppStreamError()), expected);
    // The element is the server's own, so its children can be read.
    const QDomElement element = errors.first().at(1).value<QDomElement>();
    QCOMPARE(element.firstChildElement().localName(), QString::fromLatin1(condition));
    QCOMPARE(element.firstChildElement(QStringLiteral("text")).text(),
             QStringLiteral("signed in elsewhere"));
    QCOMPARE(trace.lines.contains(QStringLiteral("kicked by cellphone")), condition == "conflict");
    // The stream leaves the closing to the server.
    QVERIFY(disconnected.isEmpty());
    m_server->closeConnection();
    QVERIFY(disconnected.wait(kWait));
    if (reconnects) {
        QVERIFY(m_server->waitForConnections(2));
        client.disconnectFromServer();
        return;
    }
    // After a conflict nothing reconnects until the application connects again.
    auto *timer = client.findChild<QTimer *>(QStringLiteral("jx_reconnection_timer"));
    QVERIFY(!timer->isActive());
    QMetaObject::invokeMethod(&client, "_q_reconnect");
    QTest::qWait(200);
    QCOMPARE(m_server->connectionCount(), 1);
    client.connectToServer(cfg);
    QVERIFY(m_server->waitForConnections(2));
    client.disconnectFromServer();
}

void TestClientFake::srvLookup() {
    // No host: the server is looked up by SRV. The test machine has no such record, so the
    // stream falls back to the domain on the configured port.
    JxConfiguration cfg = config();
    cfg.setHost(QString());
    // Queries go to the loopback, where no name server answers: nothing leaves the machine.
    const QHostAddress loopback(QHostAddress::LocalHost);
    cfg.setDnsNameserver(loopback);
    {
        JxClient client;
        Trace trace(&client);
        client.connectToServer(cfg);
        QVERIFY(trace.lines.contains(QStringLiteral("Looking up server for domain localhost")));
        QVERIFY(m_server->waitForConnections(1, 30000));
        QVERIFY(trace.text().contains(
            QStringLiteral("Lookup for domain _xmpp-client._tcp.localhost failed: ")));
        QVERIFY(trace.text().contains(
            QStringLiteral("Connecting to XMPP server localhost:%1").arg(m_server->port())));
        QVERIFY(m_server->waitForReceived("<stream:stream"));
        client.disconnectFromServer();
    }
    // Disconnecting while the lookup runs ends the attempt: no connection follows once the
    // lookup would have finished.
    const int before = m_server->connectionCount();
    JxClient client;
    QSignalSpy errors(&client, &JxClient::error);
    client.connectToServer(cfg);
    client.disconnectFromServer();
    QDnsLookup same(QDnsLookup::SRV, QStringLiteral("_xmpp-client._tcp.localhost"), loopback);
    QSignalSpy finished(&same, &QDnsLookup::finished);
    same.lookup();
    QVERIFY(finished.wait(30000));
    QTest::qWait(200);
    QCOMPARE(m_server->connectionCount(), before);
    QVERIFY(errors.isEmpty());
}

void TestClientFake::noSecretInTrace() {
    for (const char *mechanism : {"PRIO-JMPWIMO-IMUSTVHLW-HPF", "ZIRA-DESKTOP"}) {
        JxConfiguration cfg = config();
        cfg.setSaslAuthMechanism(QLatin1String(mechanism));
        JxClient client;
        Trace trace(&client);
        QVERIFY(connectFully(client, cfg));
        const QString token =
            client.configuration().extendParams().value(QStringLiteral("access_token"));
        QVERIFY(!token.isEmpty());
        const QString text = trace.text();
        QVERIFY(text.contains(QStringLiteral("(payload not logged)")));
        for (const QString &secret :
             {QStringLiteral("pass-word-1"), QStringLiteral("session-secret-7"), token,
              QStringLiteral("srvnonce"), QStringLiteral("cnonce"), QStringLiteral("response="),
              QString::fromLatin1(QByteArray("realm=\"localhost\",nonce").toBase64().left(12))})
            QVERIFY2(!text.contains(secret),
                     qPrintable(QLatin1String(mechanism) + QStringLiteral(": ") + secret));
        client.disconnectFromServer();
        m_server->abortConnection();
    }
}

void TestClientFake::emptyIdNeverCompletesNegotiation() {
    JxClient client;
    Trace trace(&client);
    QSignalSpy connected(&client, &JxClient::connected);
    QVERIFY(connectUntilRestart(client));
    // Before any request: answers without an id match none of the (still empty) request ids.
    m_server->send(FakeXmppServer::streamHeader() +
                   "<iq type='result'/><iq type='result' id=''>"
                   "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>u5@x/y</jid></bind></iq>");
    QTest::qWait(300);
    QVERIFY(connected.isEmpty());
    QCOMPARE(client.state(), JxClient::ConnectingState);
    QCOMPARE(client.configuration().user(), QStringLiteral("u1001"));
    m_server->send(
        "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></stream:features>");
    QVERIFY(m_server->waitForReceived("</iq>"));
    m_server->send(
        "<iq type='result' id='" + m_server->lastId() +
        "'><bind "
        "xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>u1001@localhost/desk</jid></bind></iq>");
    QVERIFY(connected.wait(kWait));
}

void TestClientFake::unsolicitedNonSaslResultIgnored() {
    JxClient client;
    Trace trace(&client);
    QVERIFY(connectFully(client, config()));
    m_server->takeReceived();
    m_server->send(
        "<iq type='result' id='auth1'><query xmlns='jabber:iq:auth'><username/><password/><digest/>"
        "<resource/></query></iq><iq type='get' id='after'><nothing xmlns='urn:x'/></iq>");
    QVERIFY(m_server->waitForReceived("after"));
    QVERIFY(!m_server->received().contains("pass-word-1"));
    QVERIFY(!m_server->received().contains("jabber:iq:auth"));
    QVERIFY(trace.text().contains(
        QStringLiteral("Unsolicited non-SASL authentication result ignored")));
}

void TestClientFake::iqHandling() {
    JxClient client;
    QSignalSpy iqReceived(&client, &JxClient::iqReceived);
    QVERIFY(connectFully(client, config()));
    m_server->takeReceived();
    m_server->send(
        "<iq type='get' id='p1' from='localhost'><ping xmlns='urn:xmpp:ping'/></iq>"
        "<iq type='set' id='q1' from='u2@localhost/r'><unknown xmlns='urn:x:y'/></iq>"
        "<iq type='result' id='r1' from='u2@localhost/r'><data xmlns='urn:x:y'>v</data></iq>");
    QVERIFY(m_server->waitForReceived("id=\"q1\""));
    QVERIFY(iqReceived.count() || iqReceived.wait(kWait));
    const QByteArray sent = m_server->received();
    QVERIFY(sent.contains("<iq id=\"p1\" to=\"localhost\" type=\"result\"/>"));
    QVERIFY(sent.contains(
        "<iq id=\"q1\" to=\"u2@localhost/r\" type=\"error\"><error type=\"cancel\">"
        "<feature-not-implemented xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></iq>"));
    // Only the result travels on.
    QCOMPARE(iqReceived.count(), 1);
    QCOMPARE(iqReceived.first().first().value<JxIq>().id(), QStringLiteral("r1"));
}

void TestClientFake::unwritableStanzaRefused() {
    JxClient client;
    QVERIFY(connectFully(client, config()));
    m_server->takeReceived();

    // A body cut in the middle of an emoji: a high surrogate with no low one.
    JxMessage broken;
    broken.setTo(QStringLiteral("u2@localhost"));
    broken.setBody(QStringLiteral("cut ") + QChar(0xD83D));
    QVERIFY(!client.sendPacket(broken));

    JxMessage whole;
    whole.setTo(QStringLiteral("u2@localhost"));
    whole.setBody(QStringLiteral("whole ") + QString::fromUtf8("\xF0\x9F\x98\x80"));
    QVERIFY(client.sendPacket(whole));
    QVERIFY(m_server->waitForReceived("<body>whole \xF0\x9F\x98\x80</body></message>"));
    // Nothing of the refused stanza reached the stream.
    QVERIFY(!m_server->received().contains("cut "));

    // The stanzas share a writer: what one leaves in it never reaches the next. A lone
    // surrogate in an attribute is dropped without a fault, and the stanza after it goes
    // out; an element left open is written as it stands, and the next stanza is not
    // written inside it.
    struct Dropped : JxStanza {
        void toXml(QXmlStreamWriter *writer) const override {
            writer->writeStartElement(QStringLiteral("presence"));
            writer->writeAttribute(QStringLiteral("id"), QStringLiteral("d") + QChar(0xD83D));
            writer->writeEndElement();
        }
    } dropped;
    QVERIFY(client.sendPacket(dropped));
    QVERIFY(client.sendPacket(whole));
    QVERIFY(m_server->waitForReceived("<presence id=\"d\"/><message"));
    QTRY_COMPARE(m_server->received().count("<body>whole "), 2);
    struct Unclosed : JxStanza {
        void toXml(QXmlStreamWriter *writer) const override {
            writer->writeStartElement(QStringLiteral("presence"));
            writer->writeStartElement(QStringLiteral("status"));
            writer->writeCharacters(QStringLiteral("open"));
        }
    } unclosed;
    QVERIFY(client.sendPacket(unclosed));
    JxMessage after;
    after.setTo(QStringLiteral("u3@localhost"));
    QVERIFY(client.sendPacket(after));
    QVERIFY(m_server->waitForReceived("<presence><status>open<message "));
}

void TestClientFake::extensionsInOrder() {
    JxClient client;
    QStringList order;
    auto *first = new RecordingExtension(QStringLiteral("first"), &order, [](const QDomElement &e) {
        return e.localName() == QLatin1String("message");
    });
    auto *second = new RecordingExtension(QStringLiteral("second"), &order);
    auto *zeroth = new RecordingExtension(QStringLiteral("zeroth"), &order);
    QVERIFY(client.addExtension(first));
    QVERIFY(client.addExtension(second));
    QVERIFY(client.insertExtension(0, zeroth));
    QTest::ignoreMessage(QtWarningMsg, "Cannot add extension, it has already been added");
    QVERIFY(!client.addExtension(first));
    const auto list = client.extensions();
    QCOMPARE(list.size(), 6); // roster, time, discovery and ours
    QCOMPARE(list.at(0), zeroth);
    QCOMPARE(list.at(4), first);
    QCOMPARE(list.at(5), second);
    QCOMPARE(first->client(), &client);
    QCOMPARE(first->parent(), &client);
    QCOMPARE(client.findExtension<JxClientExtension>(), zeroth);

    QSignalSpy messages(&client, &JxClient::messageReceived);
    QSignalSpy presences(&client, &JxClient::presenceReceived);
    QVERIFY(connectFully(client, config()));
    order.clear();
    m_server->send(
        "<message from='u2@localhost/r' to='u1001@localhost/desk'><body>hi</body></message>"
        "<presence from='u2@localhost/r'/>");
    QVERIFY(presences.wait(kWait));
    QCOMPARE(order, QStringList({"zeroth:message", "first:message", "zeroth:presence",
                                 "first:presence", "second:presence"}));
    // The consumed message never reached the stream's own handling.
    QVERIFY(messages.isEmpty());
}

// A presence that gives a child it is read by twice reaches no handler and is no presence
// received: one warning names its kind and sender, never its text; the next one arrives.
void TestClientFake::repeatedPresenceChildRefused() {
    JxClient client;
    Trace trace(&client);
    QStringList order;
    QVERIFY(client.addExtension(new RecordingExtension(QStringLiteral("x"), &order)));
    QSignalSpy presences(&client, &JxClient::presenceReceived);
    QVERIFY(connectFully(client, config()));
    order.clear();
    m_server->send("<presence from='u2@localhost/r'><status>secret one</status>"
                   "<status>secret two</status></presence>"
                   "<presence from='u3@localhost/r'/>");
    QVERIFY(presences.wait(kWait));
    QCOMPARE(presences.size(), 1);
    QCOMPARE(presences.first().first().value<JxPresence>().from(),
             QStringLiteral("u3@localhost/r"));
    QCOMPARE(order, QStringList{"x:presence"});
    const QStringList refusals =
        trace.lines.filter(QStringLiteral("Presence refused (two status elements)"));
    QCOMPARE(refusals, QStringList{"Presence refused (two status elements) from u2@localhost/r"});
    QVERIFY(!trace.lines.filter(QStringLiteral("Presence refused")).join(' ').contains("secret"));
}

void TestClientFake::splitAndWhitespaceChunks() {
    JxClient client;
    QStringList order;
    client.addExtension(new RecordingExtension(QStringLiteral("x"), &order));
    QSignalSpy messages(&client, &JxClient::messageReceived);
    QVERIFY(connectFully(client, config()));
    order.clear();
    m_server->send("<message from='u2@localhost/r'><bo");
    QTest::qWait(100);
    QVERIFY(messages.isEmpty());
    m_server->send("dy>h\xc3");
    QTest::qWait(100);
    m_server->send("\xa9llo</body></message>");
    QVERIFY(messages.wait(kWait));
    QCOMPARE(messages.first().first().value<JxMessage>().body(), QString::fromUtf8("h\xc3\xa9llo"));
    order.clear();
    m_server->send("  \n ");
    QTRY_COMPARE_WITH_TIMEOUT(order, QStringList({"x:null"}), kWait);
}

void TestClientFake::hostileInput_data() {
    // Each chunk goes out on its own, after the client had time to read the one before.
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QString>("reason"); // in the log line; empty for a valid stream
    const auto rows = [](const char *name, const QByteArray &bad, const char *reason) {
        QTest::newRow(name) << QList<QByteArray>{"<message><body>before</body></message>" + bad,
                                                 "<message><body>after</body></message>"}
                            << QString::fromLatin1(reason);
    };
    rows("mismatched tags", "<message><body>x</message>", "Opening and ending tag mismatch");
    rows("undeclared entity", "<message><body>&boom;</body></message>", "boom");
    rows("document type", "<!DOCTYPE lol [<!ENTITY a 'aaaa'>]><message/>", "DTD");
    rows("text between stanzas", "hello<message/>", "text outside of any element");
    rows("deep nesting", "<message>" + QByteArray("<a>").repeated(5000), "nested deeper than 200");
    // Bytes that are never UTF-8, then valid stanzas in the next read.
    const char *notUtf8 = "bytes that are not UTF-8 text";
    rows("0xFF", "<message><body>MARK\xff</body></message>", notUtf8);
    rows("0xFF 0xFE", "<message><body>MARK\xff\xfe</body></message>", notUtf8);
    rows("overlong form", "<message><body>MARK\xc0\xaf</body></message>", notUtf8);
    rows("encoded surrogate", "<message><body>MARK\xed\xa0\x80</body></message>", notUtf8);
    rows("beyond U+10FFFF", "<message><body>MARK\xf4\x90\x80\x80</body></message>", notUtf8);
    rows("sequence cut short", "<message><body>MARK\xe2\x82</body></message>", notUtf8);
    QTest::newRow("sequence split across reads")
        << QList<QByteArray>{"<message><body>before</body></message><message><body>MARK \xe2\x82",
                             "\xac</body></message><message><body>after</body></message>"}
        << QString();
    // What the received tree costs is bounded, under the default bounds.
    rows("element-count bomb", "<message>" + QByteArray("<a/>").repeated(1000000),
         "more than 10000 elements and attributes");
    rows("byte bomb", "<message><body>" + QByteArray(9 * 1024 * 1024, 'a'),
         "larger than 8388608 bytes");
    QByteArray attributes;
    attributes.reserve(11000000);
    for (int i = 0; i < 1000000; ++i) attributes += " a" + QByteArray::number(i) + "=''";
    rows("a million attributes", "<message" + attributes + "/>", "more than 1000 attributes");
}

void TestClientFake::hostileInput() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QString, reason);
    const bool valid = reason.isNull();
    JxClient client;
    Trace trace(&client);
    JxConfiguration cfg = config();
    cfg.setAutoReconnectionEnabled(true);
    QVERIFY(connectFully(client, cfg));
    QSignalSpy error(&client, &JxClient::error);
    QSignalSpy disconnected(&client, &JxClient::disconnected);
    QSignalSpy messages(&client, &JxClient::messageReceived);
    m_server->takeReceived();
    QVERIFY(TestSupport::resetPeakResident());
    const qint64 resident = TestSupport::residentBytes();
    const QString streamError = QStringLiteral("<stream:error><not-well-formed");
    // A server with megabytes still in flight may lose the client's stream error to the reset
    // that closing a socket with unread data sends. A small bad stream's error is awaited
    // before more is sent, since the closed socket's reset could take the unread error with
    // it; what follows goes only to the broken connection, never to one that replaced it.
    int sent = 0;
    for (const QByteArray &chunk : chunks) sent += chunk.size();
    const bool errorArrives = !valid && sent < 64 * 1024;
    const auto errorReceived = [&] {
        return m_server->receivedOnEarlierConnections().contains(streamError.toLatin1()) ||
               m_server->received().contains(streamError.toLatin1());
    };
    for (const QByteArray &chunk : chunks) {
        if (m_server->connectionCount() > 1) break;
        for (int i = 0; i < chunk.size(); i += 8192) m_server->send(chunk.mid(i, 8192));
        QTest::qWait(100);
        if (errorArrives) QVERIFY(QTest::qWaitFor(errorReceived, kWait));
    }
    const auto bodies = [&messages] {
        QStringList list;
        for (const QList<QVariant> &signal : messages)
            list << signal.first().value<JxMessage>().body();
        return list;
    };
    if (valid) {
        QTRY_COMPARE_WITH_TIMEOUT(bodies().size(), 3, kWait);
        QCOMPARE(bodies(),
                 QStringList({"before", QString::fromUtf8("MARK \xe2\x82\xac"), "after"}));
        QVERIFY(error.isEmpty());
        return;
    }
    QVERIFY(error.count() || error.wait(kWait));
    QCOMPARE(error.first().first().value<JxClient::Error>(), JxClient::SocketError);
    QVERIFY(disconnected.count() || disconnected.wait(kWait));
    QVERIFY(trace.text().contains(streamError));
    // A broken stream is treated like a lost connection: a new one follows.
    QVERIFY(m_server->waitForConnections(2));
    // What came before the bad data was handled, nothing after it.
    QCOMPARE(bodies(), QStringList{"before"});
    const QString logged = QStringLiteral("Malformed stream from server, disconnecting: ");
    QVERIFY2(trace.text().contains(logged) &&
                 trace.text().section(logged, 1).section(QLatin1Char('\n'), 0, 0).contains(reason),
             qPrintable(trace.text().right(2000)));
    // Loosely: the client never built the tree the bombs ask for (this server's own
    // buffers and the sanitizers' share included).
    const qint64 added = TestSupport::peakResidentBytes() - resident;
    QVERIFY2(resident > 0 && added < 200 * 1024 * 1024,
             qPrintable(QString::number(added >> 20) + " MiB more resident"));
}

// Answers of the own server to the client's own requests may be far larger than any other
// element; anything else, and anything that only looks like such an answer, keeps the small
// bound. The bounds are made small here; the road is the same at their defaults.
void TestClientFake::ownAnswersHaveTheirOwnBound_data() {
    QTest::addColumn<QString>("requestTo"); // where the client's get goes
    QTest::addColumn<QByteArray>("answer"); // the start tag of what comes back ({id} filled)
    QTest::addColumn<int>("payload");       // bytes of text inside it
    QTest::addColumn<bool>("read");
    const int large = 200 * 1024; // beyond the element bound, within the answer bound
    QTest::newRow("result without sender")
        << "" << QByteArray("<iq type='result' id='{id}'>") << large << true;
    QTest::newRow("result from the domain")
        << "localhost" << QByteArray("<iq type=\"result\" from=\"localhost\" id=\"{id}\">") << large
        << true;
    QTest::newRow("result from the own account")
        << "" << QByteArray("<iq id='{id}' from='u1001@localhost' type='result'>") << large << true;
    QTest::newRow("error from a service")
        << "sync.localhost" << QByteArray("<iq type='error' id='{id}' from='sync.localhost'>")
        << large << true;
    QTest::newRow("small answer from a peer") << "u2@localhost/r"
                                              << QByteArray("<iq type='result' id='{id}' "
                                                            "from='u2@localhost/r'>")
                                              << 1000 << true;
    QTest::newRow("large answer from a peer") << "u2@localhost/r"
                                              << QByteArray("<iq type='result' id='{id}' "
                                                            "from='u2@localhost/r'>")
                                              << large << false;
    QTest::newRow("another sender answers a request to the server")
        << "" << QByteArray("<iq type='result' id='{id}' from='u2@localhost/r'>") << large << false;
    QTest::newRow("a service answers for the domain")
        << "localhost" << QByteArray("<iq type='result' id='{id}' from='evil.localhost'>") << large
        << false;
    QTest::newRow("unknown id") << "" << QByteArray("<iq type='result' id='other'>") << large
                                << false;
    QTest::newRow("a request with the id")
        << "" << QByteArray("<iq type='set' id='{id}'>") << large << false;
    QTest::newRow("a message with the id")
        << "" << QByteArray("<message type='chat' id='{id}'>") << large << false;
    QTest::newRow("beyond the answer bound")
        << "" << QByteArray("<iq type='result' id='{id}'>") << 1200 * 1024 << false;
    // The start tag is looked at up to 4096 bytes: a longer one is never taken for an answer.
    QTest::newRow("long start tag")
        << ""
        << "<iq type='result' x='" + QByteArray(3000, 'x') + "' id='{id}'>" << large << true;
    QTest::newRow("start tag beyond what is looked at")
        << ""
        << "<iq type='result' x='" + QByteArray(5000, 'x') + "' id='{id}'>" << large << false;
}

void TestClientFake::ownAnswersHaveTheirOwnBound() {
    QFETCH(QString, requestTo);
    QFETCH(QByteArray, answer);
    QFETCH(int, payload);
    QFETCH(bool, read);
    JxClient client;
    Trace trace(&client);
    JxConfiguration cfg = config();
    cfg.setMaxElementBytes(64 * 1024);
    cfg.setMaxAnswerBytes(1024 * 1024);
    QVERIFY(connectFully(client, cfg));
    QSignalSpy error(&client, &JxClient::error);
    QSignalSpy iqs(&client, &JxClient::iqReceived);
    QSignalSpy messages(&client, &JxClient::messageReceived);
    m_server->takeReceived();
    JxPingIq request;
    request.setTo(requestTo);
    QVERIFY(client.sendPacket(request));
    QVERIFY(m_server->waitForReceived("urn:xmpp:ping"));
    const QByteArray tag = answer.replace("{id}", request.id().toUtf8());
    const QByteArray name = tag.mid(1, tag.indexOf(' ') - 1);
    const QByteArray element =
        tag + "<query xmlns='urn:x:y'>" + QByteArray(payload, 'a') + "</query></" + name + ">";
    for (int i = 0; i < element.size(); i += 16384) m_server->send(element.mid(i, 16384));
    // A small stanza after it: read only when the stream is still open.
    m_server->send("<message><body>after</body></message>");
    if (read) {
        QVERIFY(messages.count() || messages.wait(kWait));
        QVERIFY(error.isEmpty());
        const bool isIq = name == "iq";
        if (isIq && !tag.contains("'set'")) {
            QCOMPARE(iqs.count(), 1);
            QCOMPARE(iqs.first().first().value<JxIq>().id(), request.id());
        }
        return;
    }
    QVERIFY(error.count() || error.wait(kWait));
    QVERIFY(trace.text().contains(QStringLiteral("an element is larger than")));
    QVERIFY(messages.isEmpty());
    QVERIFY(iqs.isEmpty());
    QVERIFY(streamOf(client)->streamRefused());
}

// The account data of some thousand friends is larger than the element bound: at the
// default bounds it is read whole (its memory is measured by the stream benchmark).
void TestClientFake::largeAnswerAtDefaultBounds() {
    JxClient client;
    QVERIFY(connectFully(client, config()));
    QSignalSpy error(&client, &JxClient::error);
    QSignalSpy iqs(&client, &JxClient::iqReceived);
    m_server->takeReceived();
    JxPingIq request;
    QVERIFY(client.sendPacket(request));
    QVERIFY(m_server->waitForReceived("urn:xmpp:ping"));
    const int payload = 24 * 1024 * 1024; // three times the element bound
    QVERIFY(payload > JxConfiguration().maxElementBytes());
    QByteArray text;
    text.reserve(payload);
    for (int i = 0; text.size() < payload; ++i) text += QByteArray::number(i % 997) + ' ';
    m_server->send("<iq type='result' id='" + request.id().toUtf8() + "'><data xmlns='urn:x:y'>");
    for (int i = 0; i < text.size(); i += 16384) m_server->send(text.mid(i, 16384));
    m_server->send("</data></iq>");
    QVERIFY(iqs.count() || iqs.wait(kWait * 4));
    QVERIFY(error.isEmpty());
    const JxIq received = iqs.first().first().value<JxIq>();
    QCOMPARE(received.id(), request.id());
    QCOMPARE(received.extensions().value(0).value().size(), text.size());
}

// Thousands of stanzas in one read (a pull's receipts come so) are read in slices, with the
// event loop's turn in between, all of them in order; when bytes the reader refuses follow
// them, every stanza before those is still read, then the stream ends. Stanzas handled
// quickly (presences) fill each of the TLS socket's small reads in well under a slice, but
// the socket makes dozens of those reads in one turn: the slice counts them all.
void TestClientFake::manyStanzasReadInSlices_data() {
    QTest::addColumn<bool>("refusedAfter");
    QTest::addColumn<int>("count");         // stanzas in the burst
    QTest::addColumn<int>("handlingUs");    // the time each stanza takes to handle
    QTest::addColumn<int>("firstTurnMost"); // stanzas read at most before the first turn
    QTest::newRow("all good") << false << 4000 << 100 << 200;
    QTest::newRow("refused bytes after them") << true << 4000 << 100 << 200;
    // Small enough to be with the client whole before it reads (the local connection's
    // window), so all of it is decrypted in that one turn, some 50 stanzas a read.
    QTest::newRow("quickly handled, many reads in a turn") << false << 800 << 40 << 400;
}

void TestClientFake::manyStanzasReadInSlices() {
    QFETCH(bool, refusedAfter);
    QFETCH(int, count);
    QFETCH(int, handlingUs);
    QFETCH(int, firstTurnMost);
    JxClient client;
    QVERIFY(connectFully(client, config()));
    QSignalSpy error(&client, &JxClient::error);
    QStringList bodies;
    int atFirstTurn = -1;
    connect(&client, &JxClient::messageReceived, [&](const JxMessage &message) {
        // Queued as the first arrives: it runs at the event loop's next turn.
        if (bodies.isEmpty())
            QMetaObject::invokeMethod(
                &client, [&] { atFirstTurn = bodies.size(); }, Qt::QueuedConnection);
        bodies << message.body();
        // Each takes a while to handle, as the program's handling of a receipt does: a slice
        // holds a few dozen of them, a read some thousand. Busy, so that it takes that long
        // and not a sleep's slack more.
        QElapsedTimer handling;
        handling.start();
        while (handling.nsecsElapsed() < qint64(handlingUs) * 1000) {}
    });
    QByteArray burst;
    for (int i = 0; i < count; ++i)
        burst += "<message from='u2@localhost/r' type='chat'><body>" + QByteArray::number(i) +
                 "</body></message>";
    if (refusedAfter) burst += QByteArray("<message>\xff</message>");
    m_server->send(burst);
    QVERIFY(QTest::qWaitFor([&] { return bodies.size() == count; }, kWait * 4));
    QVERIFY(QTest::qWaitFor([&] { return atFirstTurn >= 0; }, kWait));
    QVERIFY2(atFirstTurn > 0 && atFirstTurn < firstTurnMost,
             qPrintable(QString::number(atFirstTurn)));
    for (int i = 0; i < count; ++i) QCOMPARE(bodies.at(i), QString::number(i));
    if (refusedAfter) {
        QVERIFY(error.count() || error.wait(kWait));
        QVERIFY(streamOf(client)->streamRefused());
    } else {
        QTest::qWait(50);
        QVERIFY(error.isEmpty());
    }
}

// The text of an answer asked for by takeAnswerText reaches its sink whole and in order,
// however the bytes come, and not the answer's tree; an answer from anyone else, an error,
// and the text of other elements stay in the tree. The trace still counts the text.
void TestClientFake::answerTextAroundTheReader_data() {
    QTest::addColumn<QByteArray>("tag");   // the answer's start tag, {id} filled in
    QTest::addColumn<QByteArray>("inner"); // inside it, {text} filled in
    QTest::addColumn<QByteArray>("text");  // what is sent as {text}
    QTest::addColumn<QString>("taken");    // what the sink receives
    QTest::addColumn<QString>("inTree");   // the text the tree keeps in <result>
    QTest::addColumn<int>("cut");          // bytes the server sends at a time

    QByteArray base64;
    for (int i = 0; base64.size() < 300 * 1024; ++i) {
        base64 += QByteArray::number(i).toBase64();
        if (i % 50 == 0) base64 += "\n";
    }
    const QByteArray result = "<allinfosync xmlns='urn:x:y'><result>{text}</result></allinfosync>";
    const QByteArray iq = "<iq type='result' id='{id}'>";
    const QString whole = QString::fromLatin1(base64);
    QTest::newRow("Base64 at once") << iq << result << base64 << whole << "" << (1 << 30);
    QTest::newRow("Base64 in reads") << iq << result << base64 << whole << "" << 16384;
    QTest::newRow("Base64 byte by byte")
        << iq << result << base64.left(3000) << whole.left(3000) << "" << 1;
    const QByteArray withEntity = base64.left(5000) + "&#65;&amp;" + base64.mid(5000);
    QTest::newRow("an entity halfway")
        << iq << result << withEntity << whole.left(5000) + "A&" + whole.mid(5000) << "" << 4096;
    QTest::newRow("from a peer") << QByteArray("<iq type='result' from='u2@localhost/r' id='{id}'>")
                                 << result << base64 << "" << whole << 16384;
    QTest::newRow("an error") << QByteArray("<iq type='error' id='{id}'>") << result << base64 << ""
                              << whole << 16384;
    QTest::newRow("another element's text first")
        << iq
        << QByteArray("<allinfosync xmlns='urn:x:y'><data>{text}</data><result>QUJD"
                      "</result></allinfosync>")
        << base64 << "QUJD"
        << "" << 16384;
}

void TestClientFake::answerTextAroundTheReader() {
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, inner);
    QFETCH(QByteArray, text);
    QFETCH(QString, taken);
    QFETCH(QString, inTree);
    QFETCH(int, cut);
    JxClient client;
    Trace trace(&client);
    QVERIFY(connectFully(client, config()));
    QSignalSpy error(&client, &JxClient::error);
    QList<QDomElement> answers;
    connect(streamOf(client), &JxOutgoingClient::elementReceived,
            [&answers](const QDomElement &e, bool &) {
                if (e.tagName() == QLatin1String("iq")) answers << e;
            });
    m_server->takeReceived();
    JxPingIq request;
    QVERIFY(client.sendPacket(request));
    QString sunk;
    int pieces = 0;
    client.takeAnswerText(request.id(), QStringLiteral("result"),
                          [&sunk, &pieces](const QStringRef &piece) {
                              sunk += piece;
                              ++pieces;
                          });
    QVERIFY(m_server->waitForReceived("urn:xmpp:ping"));
    const QByteArray element = QByteArray(tag).replace("{id}", request.id().toUtf8()) +
                               QByteArray(inner).replace("{text}", text) + "</iq>";
    for (int i = 0; i < element.size(); i += cut) m_server->send(element.mid(i, cut));
    QVERIFY(QTest::qWaitFor([&] { return !answers.isEmpty(); }, kWait * 4));
    QVERIFY(error.isEmpty());
    QCOMPARE(sunk, taken);
    // Taken around the reader as it came, not once the reader held it all.
    if (taken.size() > 100000) QVERIFY2(pieces > 2, qPrintable(QString::number(pieces)));
    const QDomElement held =
        answers.first().firstChildElement().firstChildElement(QStringLiteral("result"));
    QCOMPARE(held.text(), inTree);
    // Counted in the trace where it stood, never shown.
    const QString line = trace.lines.filter(QStringLiteral("id='%1'").arg(request.id())).last();
    QVERIFY2(!line.contains(QString::fromLatin1(text.mid(100, 40))), qPrintable(line.left(300)));
    if (!taken.isEmpty() && inner.startsWith("<allinfosync xmlns='urn:x:y'><result>"))
        QVERIFY2(line.contains(QStringLiteral("<result>[")), qPrintable(line.left(300)));
    // A later answer to the same id is the tree's again.
    if (pieces > 0) {
        const int before = pieces;
        m_server->send(element);
        QVERIFY(QTest::qWaitFor([&] { return answers.size() > 1; }, kWait * 4));
        QCOMPARE(pieces, before);
    }
}

// A stream whose data the reader refuses would fail the same way after a reconnect: the
// first one follows at once, then each waits longer, and a connect in between does not
// reset that; a loss for another reason does.
void TestClientFake::refusedStreamsBackOff() {
    JxClient client;
    JxConfiguration cfg = config();
    cfg.setAutoReconnectionEnabled(true);
    auto *timer = client.findChild<QTimer *>(QStringLiteral("jx_reconnection_timer"));
    QVERIFY(timer);
    QSignalSpy error(&client, &JxClient::error);
    QVERIFY(connectFully(client, cfg));
    const QList<int> delays = {1, 5000, 10000, 20000};
    for (int round = 0; round < delays.size(); ++round) {
        if (round > 0) {
            timer->stop();
            QMetaObject::invokeMethod(&client, "_q_reconnect");
            QVERIFY(m_server->negotiateTls() && m_server->negotiateSasl() &&
                    m_server->negotiateBind());
            QTRY_COMPARE_WITH_TIMEOUT(client.state(), JxClient::ConnectedState, kWait);
        }
        error.clear();
        m_server->send("<message><body>&broken;</body></message>");
        QVERIFY(error.wait(kWait));
        QCOMPARE(error.first().first().value<JxClient::Error>(), JxClient::SocketError);
        QCOMPARE(client.refusedStreams(), round + 1);
        QCOMPARE(timer->interval(), delays.at(round));
        if (round == 0) QVERIFY(m_server->waitForConnections(2));
    }
    QCOMPARE(JxClient::refusedStreamDelayMs(9), 10 * 60 * 1000);
    QCOMPARE(JxClient::refusedStreamDelayMs(100), 10 * 60 * 1000);
    // An ordinary loss after a working connection: the count starts again.
    timer->stop();
    QMetaObject::invokeMethod(&client, "_q_reconnect");
    QVERIFY(m_server->negotiateTls() && m_server->negotiateSasl() && m_server->negotiateBind());
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), JxClient::ConnectedState, kWait);
    error.clear();
    m_server->abortConnection();
    QVERIFY(error.wait(kWait));
    QCOMPARE(client.refusedStreams(), 0);
    QCOMPARE(timer->interval(), 1);
    client.disconnectFromServer();
}

void TestClientFake::seeOtherHost_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("connectsTo");
    QTest::newRow("host and port") << "127.0.0.1:%1"
                                   << "127.0.0.1:%1";
    QTest::newRow("host alone") << "127.0.0.1"
                                << "127.0.0.1:5222";
    QTest::newRow("port out of range") << "127.0.0.1:70000" << QString();
    QTest::newRow("empty") << "" << QString();
}

void TestClientFake::seeOtherHost() {
    QFETCH(QString, target);
    QFETCH(QString, connectsTo);
    FakeXmppServer other;
    other.setIdentity(m_certs.leaf.certificate(), m_certs.leaf.key(), {m_certs.ca.certificate()});
    QVERIFY(other.listenLocal());
    if (target.contains(QLatin1String("%1"))) target = target.arg(other.port());
    if (connectsTo.contains(QLatin1String("%1"))) connectsTo = connectsTo.arg(other.port());

    JxClient client;
    Trace trace(&client);
    QSignalSpy disconnected(&client, &JxClient::disconnected);
    QSignalSpy error(&client, &JxClient::error);
    client.connectToServer(config());
    QVERIFY(m_server->waitForReceived("<stream:stream"));
    m_server->send(FakeXmppServer::streamHeader() +
                   "<stream:error><see-other-host xmlns='urn:ietf:params:xml:ns:xmpp-streams'>" +
                   target.toUtf8() + "</see-other-host></stream:error>");
    if (connectsTo.isEmpty()) {
        if (target.isEmpty()) {
            // Not a redirect: an ordinary stream error.
            QVERIFY(error.wait(kWait));
            QCOMPARE(client.xmppStreamError(), JxStanza::Error::UndefinedCondition);
        } else {
            QVERIFY(disconnected.wait(kWait));
            QVERIFY(error.isEmpty());
        }
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        trace.text().contains(QStringLiteral("Connecting to XMPP server ") + connectsTo), kWait);
    QVERIFY(disconnected.isEmpty());
    if (target.contains(QLatin1Char(':'))) {
        QVERIFY(other.waitForReceived(kHeader));
        QCOMPARE(other.connectionCount(), 1);
    }
}

void TestClientFake::watchdog() {
    JxClient client;
    JxConfiguration cfg = config();
    cfg.setAutoReconnectionEnabled(true);
    auto *watchdog = client.findChild<QTimer *>(QStringLiteral("jx_connect_watchdog"));
    QVERIFY(watchdog);
    QCOMPARE(watchdog->interval(), 10000);
    QVERIFY(watchdog->isSingleShot());
    watchdog->setInterval(300); // the same path, sooner
    Trace trace(&client);
    QSignalSpy error(&client, &JxClient::error);
    client.connectToServer(cfg);
    QVERIFY(m_server->waitForConnections(1));
    // The server stays silent.
    QVERIFY(error.wait(kWait));
    QCOMPARE(error.first().first().value<JxClient::Error>(), JxClient::SocketError);
    QVERIFY(trace.text().contains(QStringLiteral("Xmpp(socket + tls + sasl) connecting timeout")));
    QVERIFY(trace.text().contains(QStringLiteral("Socket error: 5 ")));
    // ... and the first retry follows at once.
    QVERIFY(m_server->waitForConnections(2));
    client.disconnectFromServer();
}

void TestClientFake::reconnectionDelays() {
    JxClient client;
    JxConfiguration cfg = config();
    cfg.setAutoReconnectionEnabled(true);
    auto *timer = client.findChild<QTimer *>(QStringLiteral("jx_reconnection_timer"));
    QVERIFY(timer);
    QSignalSpy error(&client, &JxClient::error);
    QVERIFY(connectFully(client, cfg));

    // First loss after a working connection: 1 ms.
    m_server->abortConnection();
    QVERIFY(error.wait(kWait));
    QVERIFY(m_server->waitForConnections(2));
    QCOMPARE(timer->interval(), 1);
    // Second loss before connecting again: 5 s.
    m_server->abortConnection();
    QVERIFY(error.wait(kWait));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 5000);
    QMetaObject::invokeMethod(&client, "_q_reconnect");
    QVERIFY(m_server->waitForConnections(3));
    timer->stop();
    // A keep-alive failure waits 1 s whatever the count.
    QMetaObject::invokeMethod(streamOf(client), "pingTimeout");
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    // disconnectFromServer cancels a pending reconnection.
    client.disconnectFromServer();
    QVERIFY(!timer->isActive());

    // A connection that succeeds resets the count.
    QMetaObject::invokeMethod(&client, "_q_reconnect");
    QVERIFY(m_server->negotiateTls() && m_server->negotiateSasl() && m_server->negotiateBind());
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), JxClient::ConnectedState, kWait);
    m_server->abortConnection();
    QVERIFY(m_server->waitForConnections(5));
    QCOMPARE(timer->interval(), 1);

    // With automatic reconnection off, errors are only signalled.
    client.disconnectFromServer();
    JxConfiguration off = cfg;
    off.setAutoReconnectionEnabled(false);
    QVERIFY(connectFully(client, off));
    error.clear();
    const int connections = m_server->connectionCount();
    m_server->abortConnection();
    QVERIFY(error.wait(kWait));
    QVERIFY(!timer->isActive());
    QTest::qWait(200);
    QCOMPARE(m_server->connectionCount(), connections);
}

void TestClientFake::pingTimeoutReconnects() {
    JxClient client;
    JxConfiguration cfg = config();
    cfg.setAutoReconnectionEnabled(true);
    cfg.setKeepAliveInterval(2);
    cfg.setKeepAliveTimeout(1);
    QSignalSpy error(&client, &JxClient::error);
    QVERIFY(connectFully(client, cfg));
    // The server reads the ping and never answers.
    QVERIFY(m_server->waitForReceived("urn:xmpp:ping"));
    QTRY_VERIFY_WITH_TIMEOUT(!error.isEmpty(), kWait);
    QCOMPARE(error.first().first().value<JxClient::Error>(), JxClient::KeepAliveError);
    // The socket was aborted, so the scheduled reconnection is not dropped as "in progress".
    QCOMPARE(client.state(), JxClient::DisconnectedState);
    QVERIFY(m_server->waitForConnections(2));
    client.disconnectFromServer();
}

// The server ends the stream: the client answers the closing tag, ends the connection itself
// and reconnects after the first delay, whether the server then ends the connection
// (closing TLS and TCP) or never does. Waiting for the server would leave the client dead.
// The closing tag with TLS and TCP closed behind it is one loss: one socket error, and the
// first step of the back-off (1 ms), not the second (5 s).
void TestClientFake::serverEndsStream_data() {
    QTest::addColumn<bool>("serverCloses");
    QTest::newRow("connection left open") << false;
    QTest::newRow("connection closed too") << true;
}

void TestClientFake::serverEndsStream() {
    QFETCH(bool, serverCloses);
    JxConfiguration cfg = config();
    cfg.setAutoReconnectionEnabled(true);
    JxClient client;
    Trace trace(&client);
    QVERIFY(connectFully(client, cfg));
    m_server->takeReceived();
    QSignalSpy disconnected(&client, &JxClient::disconnected);
    QSignalSpy errors(&client, &JxClient::error);
    auto *timer = client.findChild<QTimer *>(QStringLiteral("jx_reconnection_timer"));
    QVERIFY(timer);
    m_server->send("</stream:stream>");
    if (serverCloses) m_server->closeConnection();
    QVERIFY(m_server->waitForConnections(2));
    QCOMPARE(timer->interval(), 1);
    QCOMPARE(errors.count(), 1);
    // Answered while the connection is there to answer on.
    if (!serverCloses)
        QVERIFY(m_server->receivedOnEarlierConnections().contains("</stream:stream>"));
    QVERIFY(disconnected.count() >= 1);
    QCOMPARE(errors.first().first().value<JxClient::Error>(), JxClient::SocketError);
    // The new connection negotiates as the first did.
    QVERIFY(m_server->negotiateTls() && m_server->negotiateSasl() && m_server->negotiateBind());
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), JxClient::ConnectedState, kWait);
    client.disconnectFromServer();
}

// The closing tag that answers the client's own is the end of a logout: no reconnection.
void TestClientFake::ownCloseAnsweredWithoutReconnecting() {
    JxConfiguration cfg = config();
    cfg.setAutoReconnectionEnabled(true);
    JxClient client;
    QVERIFY(connectFully(client, cfg));
    QSignalSpy errors(&client, &JxClient::error);
    QSignalSpy disconnected(&client, &JxClient::disconnected);
    client.disconnectFromServer();
    QVERIFY(m_server->waitForReceived("</stream:stream>"));
    m_server->send("</stream:stream>");
    QVERIFY(disconnected.count() || disconnected.wait(kWait));
    QTest::qWait(200);
    QCOMPARE(m_server->connectionCount(), 1);
    QVERIFY(errors.isEmpty());
    auto *timer = client.findChild<QTimer *>(QStringLiteral("jx_reconnection_timer"));
    QVERIFY(!timer->isActive());
}

void TestClientFake::presenceOnConnectAndLogout() {
    JxClient client;
    QVERIFY(client.clientPresence()
                .capabilityNode()
                .isEmpty()); // built before discovery was registered
    JxConfiguration cfg = config();
    cfg.setSendInitialPresence(true);
    QVERIFY(connectFully(client, cfg));
    QVERIFY(m_server->waitForReceived("</presence>"));
    const QByteArray presence = m_server->takeReceived();
    QVERIFY(presence.contains("hash=\"sha-1\""));
    QVERIFY(presence.contains("node=\"urn:tessaly:desktop\""));
    client.disconnectFromServer();
    QVERIFY(m_server->waitForReceived("</stream:stream>"));
    QVERIFY(m_server->received().contains("type=\"unavailable\""));
    QVERIFY(m_server->received().contains("Logged out"));
}

void TestClientFake::busySocketAndKeepAliveOff() {
    JxClient client;
    Trace trace(&client);
    JxConfiguration cfg = config();
    cfg.setKeepAliveInterval(0);
    QVERIFY(connectFully(client, cfg));
    auto *keepAlive = client.findChild<QTimer *>(QStringLiteral("jx_keepalive_timer"));
    QVERIFY(keepAlive);
    QVERIFY(!keepAlive->isActive());
    // A second connect while connected is dropped and leaves the connection alone.
    client.connectToServer(cfg);
    QVERIFY(trace.text().contains(
        QStringLiteral("Attempting to Connecting while socket is in progress. drop this")));
    QTest::qWait(100);
    QCOMPARE(m_server->connectionCount(), 1);
    QCOMPARE(client.state(), JxClient::ConnectedState);
}

void TestClientFake::tlsFromTheFirstByte() {
    m_server->setDirectTls(true);
    JxConfiguration cfg = config();
    cfg.setStreamSecurityMode(JxConfiguration::SslOnConnect);
    JxClient client;
    QSignalSpy connected(&client, &JxClient::connected);
    client.connectToServer(cfg);
    QVERIFY(m_server->waitForEncrypted());
    QVERIFY(m_server->waitForReceived(kHeader));
    QTest::qWait(100);
    // One stream header, sent once the certificate was checked.
    QCOMPARE(m_server->received(), kHeader);
    QVERIFY(m_server->negotiateSasl());
    QVERIFY(m_server->negotiateBind());
    QVERIFY(connected.count() || connected.wait(kWait));
}

void TestClientFake::loggerRebinding() {
    JxClient client;
    QSignalSpy changed(&client, &JxClient::loggerChanged);
    JxLogger first;
    JxLogger second;
    QStringList firstLines;
    QStringList secondLines;
    for (auto pair : {qMakePair(&first, &firstLines), qMakePair(&second, &secondLines)}) {
        pair.first->setLoggingType(JxLogger::SignalLogging);
        QStringList *lines = pair.second;
        connect(pair.first, &JxLogger::message,
                [lines](JxLogger::MessageType, const QString &text) { *lines << text; });
    }
    client.setLogger(&first);
    client.setLogger(&first);
    QCOMPARE(changed.count(), 1);
    client.disconnectFromServer(); // the stream logs its watchdog stop
    QVERIFY(!firstLines.isEmpty());
    client.setLogger(&second);
    QCOMPARE(changed.count(), 2);
    const int before = firstLines.size();
    client.disconnectFromServer();
    QVERIFY(!secondLines.isEmpty());
    QCOMPARE(firstLines.size(), before);
    client.setLogger(nullptr);
}

QTEST_GUILESS_MAIN(TestClientFake)
#include "tst_client_fake.moc"
