// The client's own extensions (roster, entity time, discovery) fed element by element,
// with what they answer read on a scripted server.

#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "servers/FakeXmppServer.h"
#include "servers/TestCertificates.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxDiscoveryManager.h"
#include "xmpp/JxEntityTimeManager.h"
#include "xmpp/JxRosterManager.h"
#include "xmpptestutil.h"

using TestServers::FakeXmppServer;
using TestServers::TestCertificates;

namespace {
const int kWait = 15000;
}

class TestExtensions : public QObject {
    Q_OBJECT

private:
    TestCertificates m_certs;
    std::unique_ptr<FakeXmppServer> m_server;
    std::unique_ptr<JxClient> m_client;
    QDomDocument m_doc;

    QDomElement dom(const QString &xml) { return XmppTest::dom(xml, &m_doc); }
    // Lets the client's answers reach the server, then takes them.
    QByteArray sent() {
        QTest::qWait(50);
        return m_server->takeReceived();
    }
    JxRosterManager *roster() { return m_client->rosterManager(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rosterPush();
    void rosterResults();
    void rosterForeignSenderIgnored();
    void rosterPresences();
    void rosterSubscriptionAddresses();
    void rosterItemWire();
    void timeAnswers_data();
    void timeAnswers();
    void timeWire();
    void discoveryAnswers_data();
    void discoveryAnswers();
    void discoveryCapabilities();
};

void TestExtensions::initTestCase() {
    m_certs = TestCertificates::generate(QStringLiteral("localhost"));
}

void TestExtensions::init() {
    m_server.reset(new FakeXmppServer);
    m_server->setIdentity(m_certs.leaf.certificate(), m_certs.leaf.key(),
                          {m_certs.ca.certificate()});
    QVERIFY(m_server->listenLocal());
    m_client.reset(new JxClient);
    JxConfiguration config;
    config.setHost(QStringLiteral("127.0.0.1"));
    config.setPort(m_server->port());
    config.setDomain(QStringLiteral("localhost"));
    config.setUser(QStringLiteral("u1001"));
    config.setPassword(QStringLiteral("pw"));
    config.setResource(QStringLiteral("desk"));
    config.setStreamSecurityMode(JxConfiguration::TlsMandatory);
    config.setCaCertificates({m_certs.ca.certificate()});
    config.setAutoReconnectionEnabled(false);
    config.setSendInitialPresence(false);
    config.setSendRosterRequest(false);
    QSignalSpy connected(m_client.get(), &JxClient::connected);
    m_client->connectToServer(config);
    QVERIFY(m_server->negotiateTls() && m_server->negotiateSasl() &&
            m_server->negotiateBind(QStringLiteral("u1001@localhost/desk")));
    QVERIFY(connected.count() || connected.wait(kWait));
    m_server->takeReceived();
}

void TestExtensions::cleanup() {
    m_client.reset();
    m_server.reset();
}

void TestExtensions::rosterPush() {
    QSignalSpy added(roster(), &JxRosterManager::itemAdded);
    QSignalSpy changed(roster(), &JxRosterManager::itemChanged);
    QSignalSpy removed(roster(), &JxRosterManager::itemRemoved);
    QVERIFY(roster()->handleStanza(dom(QStringLiteral(
        "<iq type='set' id='push1'><query xmlns='jabber:iq:roster'>"
        "<item jid='u2@localhost' subscription='both'><group>A</group><group>B</group></item>"
        "<item jid='u9@localhost' subscription='remove'/></query></iq>"))));
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.first().first().toString(), QStringLiteral("u2@localhost"));
    QVERIFY(removed.isEmpty()); // u9 was no entry
    QCOMPARE(sent(), QByteArray("<iq id=\"push1\" type=\"result\"/>"));

    // A push for an existing entry replaces it whole.
    QVERIFY(roster()->handleStanza(dom(QStringLiteral(
        "<iq type='set' id='push2' from='u1001@localhost'><query xmlns='jabber:iq:roster'>"
        "<item jid='u2@localhost' subscription='to'><group>A</group></item></query></iq>"))));
    QCOMPARE(changed.count(), 1);
    const JxRosterIq::Item item = roster()->getRosterEntry(QStringLiteral("u2@localhost"));
    QCOMPARE(item.subscriptionType(), JxRosterIq::Item::To);
    QCOMPARE(item.groups(), QSet<QString>({QStringLiteral("A")}));
    QVERIFY(roster()->handleStanza(
        dom(QStringLiteral("<iq type='set' id='push3'><query xmlns='jabber:iq:roster'><item "
                           "jid='u2@localhost' subscription='remove'/>"
                           "</query></iq>"))));
    QCOMPARE(removed.count(), 1);
    QVERIFY(roster()->getRosterBareJids().isEmpty());
}

void TestExtensions::rosterResults() {
    QSignalSpy received(roster(), &JxRosterManager::rosterReceived);
    roster()->fetchRoster();
    const QByteArray request = sent();
    QVERIFY(request.contains("<query xmlns=\"jabber:iq:roster\"/>"));
    QVERIFY(request.contains("from=\"u1001@localhost/desk\""));
    const QString id =
        QString::fromUtf8(request.mid(request.indexOf("id=\"") + 4).split('"').first());

    // A result with another id merges silently.
    QVERIFY(roster()->handleStanza(
        dom(QStringLiteral("<iq type='result' id='other'><query xmlns='jabber:iq:roster'><item "
                           "jid='u3@localhost' subscription='remove'/>"
                           "</query></iq>"))));
    QVERIFY(received.isEmpty());
    QVERIFY(!roster()->isRosterReceived());
    QCOMPARE(roster()->getRosterEntry(QStringLiteral("u3@localhost")).subscriptionType(),
             JxRosterIq::Item::Remove);
    // The answer to the request sets the flag, each time it comes.
    const QString answer =
        QStringLiteral(
            "<iq type='result' id='%1'><query xmlns='jabber:iq:roster'>"
            "<item jid='u4@localhost' subscription='from' ask='subscribe'/></query></iq>")
            .arg(id);
    QVERIFY(roster()->handleStanza(dom(answer)));
    QVERIFY(roster()->handleStanza(dom(answer)));
    QCOMPARE(received.count(), 2);
    QVERIFY(roster()->isRosterReceived());
    QCOMPARE(roster()->getRosterEntry(QStringLiteral("u4@localhost")).subscriptionStatus(),
             QStringLiteral("subscribe"));
    QCOMPARE(roster()->getRosterBareJids(), QStringList({"u3@localhost", "u4@localhost"}));
}

void TestExtensions::rosterForeignSenderIgnored() {
    QSignalSpy added(roster(), &JxRosterManager::itemAdded);
    QVERIFY(!roster()->handleStanza(dom(QStringLiteral(
        "<iq type='set' id='evil' from='u666@localhost/x'><query xmlns='jabber:iq:roster'>"
        "<item jid='u2@localhost' subscription='both'/></query></iq>"))));
    QVERIFY(added.isEmpty());
    QVERIFY(roster()->getRosterBareJids().isEmpty());
    QVERIFY(sent().isEmpty());
    QVERIFY(!roster()->handleStanza(QDomElement()));
    QVERIFY(!roster()->handleStanza(
        dom(QStringLiteral("<message><query xmlns='jabber:iq:roster'/></message>"))));
}

void TestExtensions::rosterPresences() {
    QSignalSpy presence(roster(), &JxRosterManager::presenceChanged);
    QSignalSpy subscription(roster(), &JxRosterManager::subscriptionReceived);
    auto deliver = [this](const QString &xml) {
        JxPresence p;
        p.parse(dom(xml));
        emit m_client->presenceReceived(p);
    };
    deliver(QStringLiteral("<presence from='u2@localhost'/>"));
    QCOMPARE(roster()->getResources(QStringLiteral("u2@localhost")), QStringList({QString()}));
    deliver(QStringLiteral("<presence from='u2@localhost' type='unavailable'/>"));
    QVERIFY(roster()->getResources(QStringLiteral("u2@localhost")).isEmpty());
    deliver(QStringLiteral("<presence from='u7@localhost/x' type='unavailable'/>")); // never seen
    QCOMPARE(presence.count(), 3);
    QCOMPARE(roster()->getPresence(QStringLiteral("u7@localhost"), QStringLiteral("x")).type(),
             JxPresence::Unavailable);
    deliver(QStringLiteral("<presence type='probe' from='u2@localhost'/>"));
    deliver(QStringLiteral("<presence/>")); // no sender
    QCOMPARE(presence.count(), 3);
    deliver(QStringLiteral(
        "<presence from='u5@localhost/r' type='subscribe'><status>hi</status></presence>"));
    QCOMPARE(subscription.count(), 1);
    QCOMPARE(subscription.first(),
             QVariantList({QStringLiteral("u5@localhost"), QStringLiteral("hi")}));

    // With automatic acceptance the request is answered instead.
    m_client->configuration().setAutoAcceptSubscriptions(true);
    deliver(QStringLiteral("<presence from='u6@localhost/r' type='subscribe'/>"));
    QCOMPARE(subscription.count(), 1);
    const QByteArray answers = sent();
    QVERIFY(answers.contains("to=\"u6@localhost\" type=\"subscribed\""));
    QVERIFY(answers.contains("to=\"u6@localhost\" type=\"subscribe\""));
}

void TestExtensions::rosterSubscriptionAddresses() {
    QVERIFY(roster()->acceptSubscription(QStringLiteral("u2@localhost/r")));
    QVERIFY(roster()->subscribe(QStringLiteral("u2@localhost/r"), QStringLiteral("please")));
    const QByteArray out = sent();
    QVERIFY(out.contains("to=\"u2@localhost/r\" type=\"subscribed\""));
    QVERIFY(out.contains("to=\"u2@localhost\" type=\"subscribe\""));
    QVERIFY(out.contains("<status>please</status>"));
    m_client->disconnectFromServer();
    QTRY_COMPARE_WITH_TIMEOUT(m_client->state(), JxClient::DisconnectedState, kWait);
    QVERIFY(!roster()->refuseSubscription(QStringLiteral("u2@localhost")));
}

void TestExtensions::rosterItemWire() {
    JxRosterIq::Item item;
    item.setBareJid(QStringLiteral("u2@localhost"));
    item.setSubscriptionType(JxRosterIq::Item::Both);
    QCOMPARE(XmppTest::write(item),
             QStringLiteral("<item jid=\"u2@localhost\" subscription=\"both\"/>"));
    QTest::ignoreMessage(QtWarningMsg, "JxRosterIq::Item::setTypeFromStr(): invalid type");
    item.setSubscriptionTypeFromStr(QStringLiteral("BOTH"));
    QCOMPARE(item.subscriptionType(), JxRosterIq::Item::Both);
    item.setSubscriptionTypeFromStr(QString());
    QCOMPARE(item.subscriptionType(), JxRosterIq::Item::NotSet);
    item.setSubscriptionType(JxRosterIq::Item::SubscriptionType(6));
    QTest::ignoreMessage(QtWarningMsg, "JxRosterIq::Item::getTypeStr(): invalid type");
    QCOMPARE(XmppTest::write(item), QStringLiteral("<item jid=\"u2@localhost\"/>"));
}

void TestExtensions::timeAnswers_data() {
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<QString>("answerType");
    QTest::newRow("get")
        << "<iq type='get' id='t1' from='u2@localhost/r'><time xmlns='urn:xmpp:time'/></iq>" << true
        << "result";
    QTest::newRow("get without type")
        << "<iq id='t1' from='u2@localhost/r'><time xmlns='urn:xmpp:time'/></iq>" << true
        << "result";
    QTest::newRow("set refused")
        << "<iq type='set' id='t1' from='u2@localhost/r'><time xmlns='urn:xmpp:time'/></iq>" << true
        << "error";
    QTest::newRow("result not answered")
        << "<iq type='result' id='t1' from='u2@localhost/r'><time xmlns='urn:xmpp:time'/></iq>"
        << true << "";
    QTest::newRow("error not answered")
        << "<iq type='error' id='t1' from='u2@localhost/r'><time xmlns='urn:xmpp:time'/></iq>"
        << true << "";
    QTest::newRow("other namespace")
        << "<iq type='get' id='t1'><time xmlns='urn:other'/></iq>" << false << "";
}

void TestExtensions::timeAnswers() {
    QFETCH(QString, xml);
    QFETCH(bool, consumed);
    QFETCH(QString, answerType);
    auto *manager = m_client->findExtension<JxEntityTimeManager>();
    QSignalSpy announced(manager, &JxEntityTimeManager::timeReceived);
    QCOMPARE(manager->handleStanza(dom(xml)), consumed);
    QCOMPARE(announced.count(), consumed ? 1 : 0);
    const QByteArray out = sent();
    if (answerType.isEmpty()) {
        QVERIFY(out.isEmpty());
        return;
    }
    QVERIFY(out.startsWith("<iq id=\"t1\" to=\"u2@localhost/r\" type=\"" + answerType.toUtf8() +
                           "\">"));
    if (answerType == QLatin1String("result")) {
        QVERIFY(out.contains("<tzo>"));
        QVERIFY(out.contains("<utc>"));
    } else {
        QVERIFY(out.contains("<feature-not-implemented"));
    }
}

void TestExtensions::timeWire() {
    JxEntityTimeIq iq(JxIq::Result);
    iq.setId(QStringLiteral("x"));
    iq.setTzo(8 * 3600);
    QCOMPARE(XmppTest::write(iq),
             QStringLiteral("<iq id=\"x\" type=\"result\"><time xmlns=\"urn:xmpp:time\"/></iq>"));
    iq.setUtc(QDateTime(QDate(2019, 3, 5), QTime(9, 12, 3, 7), Qt::UTC));
    QCOMPARE(XmppTest::write(iq),
             QStringLiteral(
                 "<iq id=\"x\" type=\"result\"><time xmlns=\"urn:xmpp:time\"><tzo>+08:00</tzo>"
                 "<utc>2019-03-05T09:12:03.007Z</utc></time></iq>"));
    iq.setTzo(0);
    iq.setUtc(QDateTime(QDate(2019, 3, 5), QTime(9, 12, 3), Qt::UTC));
    QVERIFY(XmppTest::write(iq).contains(
        QStringLiteral("<tzo>Z</tzo><utc>2019-03-05T09:12:03Z</utc>")));
    JxEntityTimeIq parsed;
    parsed.parse(dom(QStringLiteral(
        "<iq type='result'><time xmlns='urn:xmpp:time'><utc>bad</utc></time></iq>")));
    QCOMPARE(parsed.tzo(), 0);
    QVERIFY(!parsed.utc().isValid());
}

void TestExtensions::discoveryAnswers_data() {
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<bool>("answered");
    const QString node = QStringLiteral("urn:tessaly:desktop");
    QTest::newRow("info without node") << "<iq type='get' id='d1' from='u2@localhost/r'><query "
                                          "xmlns='http://jabber.org/protocol/disco#info'/></iq>"
                                       << true << true;
    QTest::newRow("info for caps node") << "<iq type='get' id='d1' from='u2@localhost/r'><query "
                                           "xmlns='http://jabber.org/protocol/disco#info' node='" +
                                               node + "#abc='/></iq>"
                                        << true << true;
    QTest::newRow("info without type") << "<iq id='d1' from='u2@localhost/r'><query "
                                          "xmlns='http://jabber.org/protocol/disco#info'/></iq>"
                                       << true << true;
    QTest::newRow("info for another node")
        << "<iq type='get' id='d1'><query xmlns='http://jabber.org/protocol/disco#info' "
           "node='urn:x'/></iq>"
        << false << false;
    QTest::newRow("items get")
        << "<iq type='get' id='d1'><query xmlns='http://jabber.org/protocol/disco#items'/></iq>"
        << false << false;
    QTest::newRow("set")
        << "<iq type='set' id='d1'><query xmlns='http://jabber.org/protocol/disco#info'/></iq>"
        << false << false;
    QTest::newRow("result consumed")
        << "<iq type='result' id='d1'><query xmlns='http://jabber.org/protocol/disco#items'/></iq>"
        << true << false;
    QTest::newRow("other namespace")
        << "<iq type='get' id='d1'><query xmlns='jabber:iq:version'/></iq>" << false << false;
}

void TestExtensions::discoveryAnswers() {
    QFETCH(QString, xml);
    QFETCH(bool, consumed);
    QFETCH(bool, answered);
    auto *manager = m_client->findExtension<JxDiscoveryManager>();
    QCOMPARE(manager->handleStanza(dom(xml)), consumed);
    const QByteArray out = sent();
    QCOMPARE(out.startsWith("<iq id=\"d1\" to=\"u2@localhost/r\" type=\"result\">"), answered);
    if (answered) {
        QDomDocument doc;
        const QDomElement query =
            XmppTest::dom(QString::fromUtf8(out), &doc).firstChildElement(QStringLiteral("query"));
        // The request's node is echoed exactly (none when there was none).
        QCOMPARE(query.attribute(QStringLiteral("node")),
                 dom(xml).firstChildElement().attribute(QStringLiteral("node")));
    }
}

void TestExtensions::discoveryCapabilities() {
    auto *manager = m_client->findExtension<JxDiscoveryManager>();
    const JxDiscoveryIq caps = manager->capabilities();
    QCOMPARE(
        caps.features(),
        QStringList({"jabber:x:data", "http://jabber.org/protocol/rsm",
                     "http://jabber.org/protocol/xhtml-im", "http://jabber.org/protocol/chatstates",
                     "http://jabber.org/protocol/caps", "urn:xmpp:ping", "urn:xmpp:attention:0",
                     "urn:xmpp:chat-markers:0", "urn:xmpp:time",
                     "http://jabber.org/protocol/disco#info"}));
    QCOMPARE(caps.identities().size(), 1);
    QCOMPARE(manager->clientName(), QCoreApplication::applicationName() + QLatin1Char(' '));
    // A feature contributed twice is listed twice.
    struct Extra : JxClientExtension {
        QStringList discoveryFeatures() const override { return {QStringLiteral("urn:xmpp:time")}; }
        bool handleStanza(const QDomElement &) override { return false; }
    };
    m_client->addExtension(new Extra);
    QCOMPARE(manager->capabilities().features().count(QStringLiteral("urn:xmpp:time")), 2);
}

QTEST_GUILESS_MAIN(TestExtensions)
#include "tst_extensions.moc"
