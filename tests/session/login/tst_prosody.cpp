// The session manager against a real XMPP server (Prosody on 127.0.0.1): a refused
// password, a conflict that ends the session, roster pushes, presences of several
// resources and a room join with history; and a login through the session layer's own
// steps up to where the synchronisation takes over.

#include "LoginFixture.h"

#include "core/types.h"
#include "servers/ProsodyServer.h"
#include "session/login/JoinGroupPresence.h"
#include "session/login/LoginSettings.h"
#include "session/login/Server.h"
#include "session/login/SessionLayerSteps.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionlayer.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/NetworkMonitoring.h"
#include "session/registry/Peers.h"
#include "storage/localdb.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxRosterIq.h"
#include "xmpp/JxRosterManager.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace Xmpp;
using TestServers::ProsodyServer;

namespace {
const int kWait = 20000;

// Records every presence its client receives.
class PresenceLog : public QObject {
public:
    explicit PresenceLog(JxClient *client) {
        connect(client, &JxClient::presenceReceived, this,
                [this](const JxPresence &p) { froms << p.from(); });
    }
    QStringList froms;
};
} // namespace

class TestProsody : public QObject {
    Q_OBJECT

    InitOpenSSL m_openssl;
    std::unique_ptr<ProsodyServer> m_server;
    std::unique_ptr<TestSupport::TempWorkingDir> m_dir;
    LoginTest::RecordingSteps m_steps;
    std::unique_ptr<LoginTest::ScopedSteps> m_installed;
    std::unique_ptr<XmppManager> m_manager;

    // Another session of an account, beside the manager's.
    std::unique_ptr<JxClient> other(const QString &user, const QString &resource) {
        auto client = std::make_unique<JxClient>();
        JxConfiguration c;
        c.setHost(m_server->host());
        c.setPort(m_server->port());
        c.setDomain(m_server->domain());
        c.setUser(user);
        c.setPassword(QStringLiteral("secret-") + user);
        c.setResource(resource);
        c.setSaslAuthMechanism(QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF"));
        c.setPlatform(QStringLiteral("desktop.osx"));
        c.setVersion(QStringLiteral("2.2.18"));
        c.setStreamSecurityMode(JxConfiguration::TlsMandatory);
        c.setCaCertificates({m_server->certificates().ca.certificate()});
        c.setAutoReconnectionEnabled(false);
        c.setSendInitialPresence(false);
        c.setSendRosterRequest(false);
        QSignalSpy connected(client.get(), &JxClient::connected);
        client->connectToServer(c);
        if (!connected.wait(kWait)) return nullptr;
        return client;
    }

    // The own account changes its roster entry of u5; the server pushes the change back.
    bool sendRosterSet(JxRosterIq::Item::SubscriptionType type) {
        JxRosterIq iq(JxIq::Set);
        iq.generateAndSetNextId();
        JxRosterIq::Item item;
        item.setBareJid(QStringLiteral("u5@localhost"));
        item.setName(QStringLiteral("Five"));
        item.setSubscriptionType(type);
        iq.addItem(item);
        return m_manager->client()->sendPacket(iq);
    }

    bool login() {
        m_manager->passwordLogin("u1001", "secret-u1001", "desktop-1", false);
        return QTest::qWaitFor([&] { return !m_manager->accessToken().isEmpty(); }, kWait);
    }

private slots:
    void initTestCase() {
        if (!ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        m_server = std::make_unique<ProsodyServer>();
        m_server->setExtraConfig(QStringLiteral("Component \"conference.localhost\" \"muc\""));
        for (const char *user : {"u1001", "u5"})
            QVERIFY(m_server->addAccount(QLatin1String(user),
                                         QStringLiteral("secret-") + QLatin1String(user)));
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    }
    void init() {
        m_dir = std::make_unique<TestSupport::TempWorkingDir>();
        m_steps = LoginTest::RecordingSteps();
        m_installed = std::make_unique<LoginTest::ScopedSteps>(&m_steps);
        m_manager = std::make_unique<XmppManager>();
        server().clear();
        server().xmppHost = m_server->host();
        server().xmppPort = m_server->port();
        server().xmppDomain = m_server->domain();
        LoginSettings::setXmppCaCertificates({m_server->certificates().ca.certificate()});
        setSelf(QString());
        setLastSelf(QString());
    }
    void cleanup() {
        if (m_manager) m_manager->logout(true);
        m_manager.reset();
        m_installed.reset();
        LoginSettings::reset();
        m_dir.reset();
    }
    void cleanupTestCase() { m_server.reset(); }

    // The server refuses the password: an automatic login reports 401 and stops
    // reconnecting; the token the server accepted belongs to a good login only.
    void refusedPassword() {
        QSignalSpy failed(m_manager.get(),
                          QOverload<XmppAuthFailCode, QString>::of(&XmppManager::loginFailed));
        QSignalSpy down(m_manager.get(), &XmppManager::connectionChanged);
        m_manager->passwordLogin("u1001", "wrong", "desktop-1", true);
        QVERIFY(failed.wait(kWait));
        QCOMPARE(failed.at(0).at(0).value<XmppAuthFailCode>(), XmppAuthFailNotAuthorized);
        QCOMPARE(failed.at(0).at(1).toString(),
                 QStringLiteral("Invalid password. Please try again."));
        QVERIFY(!m_manager->client()->configuration().autoReconnectionEnabled());
        QVERIFY(m_manager->accessToken().isEmpty());
        // A new attempt once the refused connection is closed.
        QVERIFY(down.count() || down.wait(kWait));
        QVERIFY(login());
        QVERIFY(m_server->loggedAccessTokens().contains(m_manager->accessToken()));
    }

    // The same resource signs in elsewhere: the server ends this session with a conflict.
    void conflictEndsTheSession() {
        QVERIFY(login());
        QSignalSpy streamError(m_manager.get(), &XmppManager::xmppStreamError);
        auto second = other("u1001", "desktop-1");
        QVERIFY(second);
        QVERIFY(streamError.count() || streamError.wait(kWait));
        QCOMPARE(streamError.at(0).at(0).value<XmppStreamError>(), XmppStreamErrorConflict);
        QCOMPARE(m_manager->orvoConnectState(), 5u); // reconnection was on after the login
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->accessToken().isEmpty(), kWait);
        second->disconnectFromServer();
    }

    // A roster push of the own account's change reaches the manager; a removal removes
    // the contact and its history.
    void rosterPushes() {
        QVERIFY(login());
        QSignalSpy received(m_manager->client()->rosterManager(), &JxRosterManager::rosterReceived);
        m_manager->startFetch();
        QVERIFY(received.count() || received.wait(kWait));
        QTRY_VERIFY_WITH_TIMEOUT(m_steps.calls.contains("allSync"), kWait);
        QSignalSpy added(m_manager->client()->rosterManager(), &JxRosterManager::itemAdded);
        QVERIFY(sendRosterSet(JxRosterIq::Item::NotSet));
        QVERIFY(added.wait(kWait));
        QVERIFY(sendRosterSet(JxRosterIq::Item::Remove));
        QTRY_VERIFY_WITH_TIMEOUT(m_steps.calls.contains("remove:u5"), kWait);
    }

    // The session layer's own steps against the real server: with the own bundle known the
    // login runs the upgrade, the registries load from the account's database, the real
    // roster arrives and the chain stops where the synchronisation would take over; the
    // server's roster removal takes the contact out of the registry.
    void sessionLayerSteps() {
        KeyBundleManager bundles;
        TestSupport::ScopedKeyBundleManager bundlesInstalled(&bundles);
        TestSupport::E2EKeyBundle::generate("u1001").loadEntire(bundles);
        SessionLayerSteps steps;
        TestSupport::ScopedInstall<SessionSteps, &setSessionSteps> stepsInstalled(&steps);
        LoginTest::ScopedSync noSync(nullptr);
        const QString probeHost = NetworkMonitoring::probeHost();
        NetworkMonitoring::setProbeHost(QStringLiteral("localhost"));
        TestSupport::LogCapture log;
        bool opened = false;
        connect(m_manager.get(), &XmppManager::loginSucceed, this, [&] {
            opened = Local::DB::initDB(QStringLiteral("u1001@localhost"),
                                       bundles.headKey("u1001", "u1001"));
            Xmpp::loadData();
            m_manager->startFetch();
        });
        QSignalSpy received(m_manager->client()->rosterManager(), &JxRosterManager::rosterReceived);
        QVERIFY(login());
        QVERIFY(received.count() || received.wait(kWait));
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains("synchronisation not available: synchronisation of all account data"),
            kWait);
        QVERIFY(opened);
        QCOMPARE(m_manager->orvoConnectState(), 8u);
        QCOMPARE(selfName(), QStringLiteral("u1001"));

        QVERIFY(peerData()->addContact(QStringLiteral("u5"), false));
        QSignalSpy added(m_manager->client()->rosterManager(), &JxRosterManager::itemAdded);
        QVERIFY(sendRosterSet(JxRosterIq::Item::NotSet));
        QVERIFY(added.wait(kWait));
        QVERIFY(peerData()->isContact(QStringLiteral("u5")));
        QVERIFY(sendRosterSet(JxRosterIq::Item::Remove));
        QTRY_VERIFY_WITH_TIMEOUT(!peerData()->isContact(QStringLiteral("u5")), kWait);

        m_manager->logout(true);
        Xmpp::reset();
        Local::DB::closeDB();
        NetworkMonitoring::setProbeHost(probeHost);
    }

    // Two sessions of a contact, one "desktop…" resource and a phone: the status follows
    // the resources that are available.
    void presencesOfSeveralResources() {
        QVERIFY(login());
        m_steps.contacts = QStringList{"u5"};
        auto desk = other("u5", "desktop-9");
        auto phone = other("u5", "phone");
        QVERIFY(desk && phone);
        const QString me = QStringLiteral("u1001@localhost/desktop-1");
        JxPresence available(JxPresence::Available);
        available.setTo(me);
        JxPresence away(JxPresence::Unavailable);
        away.setTo(me);
        int updated = 0;
        connect(m_manager.get(), &XmppManager::peersUserUpdated, this, [&updated] { ++updated; });
        QVERIFY(phone->sendPacket(available));
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->userOnlineDeviceStatus("u5").second,
                                  QStringLiteral("[Mobile Available]"), kWait);
        QVERIFY(desk->sendPacket(available));
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->userOnlineDeviceStatus("u5").second,
                                  QStringLiteral("[Desktop Available]"), kWait);
        QVERIFY(desk->sendPacket(away));
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->userOnlineDeviceStatus("u5").second,
                                  QStringLiteral("[Mobile Available]"), kWait);
        QVERIFY(m_manager->userIsOnline("u5"));
        QVERIFY(updated >= 3);
        desk->disconnectFromServer();
        phone->disconnectFromServer();
    }

    // The join presence enters a room: the room answers with the own occupant presence.
    void roomJoinWithHistory() {
        QVERIFY(login());
        PresenceLog presences(m_manager->client());
        setSelf("u1001");
        QVERIFY(m_manager->client()->sendPacket(
            JoinGroupPresence(QStringLiteral("u1001_1@conference.localhost"),
                              QStringLiteral("u1001"), QStringLiteral("2024-01-01T00:00:00Z"))));
        QTRY_VERIFY_WITH_TIMEOUT(
            presences.froms.contains(QStringLiteral("u1001_1@conference.localhost/u1001")), kWait);
    }
};

QTEST_GUILESS_MAIN(TestProsody)
#include "tst_prosody.moc"
