// The whole road from start to online, against both stand-ins: discovery of the
// application server, each login road (password; session id after a desktop login request;
// each partner platform), the key bundle, the upgrade, the roster and the fetch chain, whose
// later steps a test implementation takes with the real IQs of the protocol layer; one
// login through the session layer's own steps, up to where the synchronisation takes over;
// and one with the session manager's own synchronisation, on to the session list.

#include "LoginFixture.h"
#include "OwnSessionParts.h"

#include "core/types.h"
#include "crypto/keybundle.h"
#include "protocol/BotChannelIqs.h"
#include "protocol/SessionIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/XmppPresenceManager.h"
#include "protocol/wire/botChannel.pb.h"
#include "protocol/wire/configSync.pb.h"
#include "servers/AppServerStandIn.h"
#include "servers/FakeXmppServer.h"
#include "session/login/LoginSettings.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/SessionLayerSteps.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionlayer.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/message/XmppMessageManager.h"
#include "session/peer/User.h"
#include "session/registry/AccountManager.h"
#include "session/registry/Messages.h"
#include "session/registry/NetworkMonitoring.h"
#include "session/registry/Peers.h"
#include "session/registry/TopicServer.h"
#include "session/sync/ManagerAccountSync.h"
#include "storage/localdb.h"
#include "storage/localstorage.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeClientIdentity.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxLogger.h"
#include "xmpp/JxRosterManager.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <algorithm>

using namespace Xmpp;
using LoginTest::j;
using TestServers::AppServerStandIn;
using TestServers::FakeXmppServer;
using TestServers::TestCertificates;

namespace {

const int kWait = 15000;

// A request of the catalogue with its element and namespace, as its sender builds it.
template <typename Iq>
Iq *named() {
    auto *iq = new Iq();
    iq->setEle(Iq::eleName);
    iq->setXmlns(Iq::xlns);
    return iq;
}

// The later subsystems' part of the fetch chain: the bot information taken with its real
// IQ, whose answer hands over to the manager's own key check and session list.
class ChainSteps : public LoginTest::RecordingSteps, public XmppCallBack {
public:
    void allSyncWithVersion() override {
        calls << "allSync";
        XmppManager *m = Xmpp::manager();
        m->iqManager()->iqRequest(named<SyncAllBotsInfo>(), resultCallback(&ChainSteps::onBots), 30,
                                  3);
    }
    void onBots(XmppResult result, JxStanza *) {
        calls << QStringLiteral("bots:%1").arg(int(result));
        Xmpp::manager()->checkKeys();
    }
};

// Where the server first saw a stanza holding `needle`, or -1.
int firstSeen(const FakeXmppServer &xmpp, const QByteArray &needle) {
    const QList<QByteArray> seen = xmpp.seenStanzas();
    for (int i = 0; i < seen.size(); ++i)
        if (seen.at(i).contains(needle)) return i;
    return -1;
}

// A scripted reply carrying a record of the schema as the Base64 text of <result>.
QByteArray protoReply(const char *element, const google::protobuf::MessageLite &record) {
    const QByteArray ns = (Xmpp::DeploymentSettings::namespaceBase() +
                           QStringLiteral("/protocol/xmpp/iq/") + QLatin1String(element))
                              .toUtf8();
    return "<iq type='result' id='{id}'><" + QByteArray(element) + " xmlns='" + ns + "'><result>" +
           QByteArray::fromStdString(record.SerializeAsString()).toBase64() + "</result></" +
           QByteArray(element) + "></iq>";
}

// The two stand-ins of one login: the scripted XMPP server answering the own key bundle
// and the roster, and the application server serving discovery, the desktop login request
// and the partners; the client trusts both through deployment data.
struct Stage {
    FakeXmppServer xmpp;
    AppServerStandIn app;

    bool listen(const TestCertificates &certs) {
        xmpp.setIdentity(certs.leaf.certificate(), certs.leaf.key(), {certs.ca.certificate()});
        return xmpp.listenLocal() && app.start();
    }

    // Nothing cached from an earlier start; the rows; the deployment data.
    void configure(const TestCertificates &certs, const TestSupport::E2EKeyBundle &own,
                   const QByteArray &roster, const QJsonObject &extra = {}) {
        setSelf(QString());
        setLastSelf(QString());
        Local::writeDiscoverServerKey(QString(), false);
        Local::writeServerConfig(QString());
        server().clear();
        server().functionInfo.tokenLogin.clear();
        xmpp.addRow("keysbundlequery",
                    LoginTest::keyBundleIqResult(LoginTest::keyBundleReply(own)));
        xmpp.addRow("jabber:iq:roster",
                    "<iq type='result' id='{id}'><query xmlns='jabber:iq:roster'>" + roster +
                        "</query></iq>");
        xmpp.setAutoAnswer(true);
        app.serveDiscovery(AppServerStandIn::serverConfig("127.0.0.1", xmpp.port(), "localhost",
                                                          "127.0.0.1", app.port(), extra));
        LoginSettings::setDiscovery(app.hostPort(), ".e.example", ".s.example", {}, {});
        LoginSettings::setXmppCaCertificates({certs.ca.certificate()});
        OrvoNetWork::setExtraCaCertificates({app.caCertificate()});
    }

    // TLS, SASL and binding of the road just started.
    bool negotiate(const QString &user) {
        return xmpp.negotiateTls() && xmpp.negotiateSasl() &&
               xmpp.negotiateBind(user + "@localhost/desktop-1");
    }

    ~Stage() {
        LoginSettings::reset();
        OrvoNetWork::setExtraCaCertificates({});
    }
};

// What one login through the stand-ins needs of its own: a working directory, a bundle store
// and the fetch chain's later steps, installed for its life.
struct ChainLogin {
    TestSupport::TempWorkingDir dir;
    KeyBundleManager bundles;
    TestSupport::ScopedKeyBundleManager bundlesInstalled{&bundles};
    ChainSteps steps;
    LoginTest::ScopedSteps stepsInstalled{&steps};
    Stage stage;
};

// The manager made by initXmpp, found by discovery; null when discovery failed.
XmppManager *startSessionLayer() {
    initXmpp();
    XmppManager *m = Xmpp::manager();
    if (!m) return nullptr;
    QSignalSpy discovered(m, &XmppManager::serverDiscoverSucceed);
    return discovered.wait(kWait) ? m : nullptr;
}

// A password login of u1001 through the session layer's own steps, with a working
// directory, a bundle store and a client identity of its own and the network probe aimed
// at localhost. Once the databases are upgraded it does the main window's part: it opens
// the account's databases, and the chat list's first load fills the registries and
// starts the fetch.
struct OwnStepsLogin {
    TestSupport::TempWorkingDir dir;
    OwnSessionParts parts;
    const QString probeHost = NetworkMonitoring::probeHost();
    const QString user = QStringLiteral("u1001");
    const QString bareJid = QStringLiteral("u1001@localhost");
    const TestSupport::E2EKeyBundle own = TestSupport::E2EKeyBundle::generate(user);
    Stage stage;
    XmppManager *m = nullptr;
    bool opened = false;

    OwnStepsLogin() { NetworkMonitoring::setProbeHost(QStringLiteral("localhost")); }
    ~OwnStepsLogin() { NetworkMonitoring::setProbeHost(probeHost); }

    // The manager made and its server discovered; false when discovery failed.
    bool start() {
        m = startSessionLayer();
        if (!m) return false;
        QObject::connect(m, &XmppManager::loginSucceed, m, [this] {
            opened = Local::DB::initDB(bareJid, parts.bundles.headKey(user, user));
            Xmpp::loadData();
            m->startFetch();
        });
        return true;
    }
    bool signIn() {
        return m->passwordLogin(user, QStringLiteral("secret-pw-1"), QStringLiteral("desktop-1"),
                                false) &&
               stage.negotiate(user);
    }
    void logOut() {
        m->logout(true);
        Xmpp::reset();
    }
    // After logOut: the databases closed and the manager gone.
    void close() {
        Local::DB::closeDB();
        delete m;
        m = nullptr;
    }
};

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

    InitOpenSSL m_openssl;
    TestCertificates m_certs = TestCertificates::generate(QStringLiteral("localhost"));

private slots:
    void roads_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("user");
        QTest::newRow("password") << "password"
                                  << "u1001";
        QTest::newRow("session id after a desktop login request") << "session"
                                                                  << "u1001";
        QTest::newRow("Belmarq") << "viverorevedezaded"
                                 << "u13800000001";
        QTest::newRow("Korv") << "korvyunpingtai"
                              << "u13800000001";
        QTest::newRow("Plomb") << "plomb"
                               << "u13800000001";
    }

    void roads() {
        QFETCH(QString, road);
        QFETCH(QString, user);
        ChainLogin login;
        ChainSteps &steps = login.steps;
        Stage &stage = login.stage;
        QVERIFY(stage.listen(m_certs));
        const TestSupport::E2EKeyBundle own = TestSupport::E2EKeyBundle::generate(user);
        FakeXmppServer &xmpp = stage.xmpp;
        AppServerStandIn &app = stage.app;
        xmpp.addRow("allbotsinfosync", "<iq type='result' id='{id}'/>");
        xmpp.addRow("changedmessagesync", LoginTest::sessionListIqResult());
        QJsonObject extra;
        if (road != "password" && road != "session") {
            extra.insert("functioninfo", QJsonObject{{"token-login", road}});
            extra.insert("viverorevedezaded",
                         QJsonObject{{"host", "127.0.0.1"}, {"port", app.port()}});
            extra.insert("korvyunpingtai",
                         QJsonObject{{"host", "127.0.0.1"}, {"port", app.port()}});
            extra.insert("plomb",
                         QJsonObject{{"token_host", "127.0.0.1"}, {"token_port", app.port()}});
        }
        stage.configure(m_certs, own, QByteArray(), extra);
        app.setRow("/app/desktopLogin", 200, j("{'return_code':0,'sessionId':'sid-5'}"));
        const QByteArray credentials = j("{'mobile':'13800000001','phone':'13800000001',"
                                         "'password':'partner-pw','props':{'user':{'userBaseInfo':"
                                         "{'phoneNum':'13800000001','userPassword':'partner-pw',"
                                         "'userId':'pid-1'}}}}");
        app.setRow("/api/sso/user", 200, credentials);
        app.setRow("/api/oauth/sso/tok1", 200, credentials);
        app.setRow("/plomb/cas/auth/authToken", 200, credentials);

        TestSupport::LogCapture log;
        XmppManager *m = startSessionLayer();
        QVERIFY(m);
        QCOMPARE(server().xmppPort, xmpp.port());

        QStringList order;
        for (auto signal : {&XmppManager::upgradingDB, &XmppManager::upgradedDB,
                            &XmppManager::loginSucceed, &XmppManager::xmppOnline}) {
            connect(m, signal, this, [&order, signal] {
                order << (signal == &XmppManager::upgradingDB    ? "upgradingDB"
                          : signal == &XmppManager::upgradedDB   ? "upgradedDB"
                          : signal == &XmppManager::loginSucceed ? "loginSucceed"
                                                                 : "xmppOnline");
            });
        }
        // The main window's part: once the databases are upgraded it opens them and its
        // chat list starts the fetch.
        connect(m, &XmppManager::loginSucceed, m, [m] { m->startFetch(); });
        QSignalSpy online(m, &XmppManager::xmppOnline);

        if (road == "password") {
            QVERIFY(m->passwordLogin(user, "secret-pw-1", "desktop-1", false));
        } else if (road == "session") {
            QSignalSpy answer(m, &XmppManager::desktopLoginRequest);
            m->sendLoginRequest({{"username", user}, {"platform", LoginSettings::platform()}});
            QVERIFY(answer.wait(kWait));
            QCOMPARE(answer.at(0).at(1).toString(), QStringLiteral("sid-5"));
            QVERIFY(m->login(user, "123456", "desktop-1", answer.at(0).at(1).toString(), false));
        } else {
            QVERIFY(m->tokenLogin(XmppAuthTypePartnerToken, "tok1", "desktop-1"));
        }
        QVERIFY(stage.negotiate(user));
        QVERIFY2(online.count() || online.wait(kWait),
                 qPrintable(order.join(',') + " | " + steps.calls.join(',') + " | " +
                            QString::number(m->orvoConnectState())));
        QCOMPARE(order, (QStringList{"upgradingDB", "upgradedDB", "loginSucceed", "xmppOnline"}));
        QCOMPARE(m->orvoConnectState(), 10u);
        QCOMPARE(selfName(), user);
        QCOMPARE(steps.calls.filter(QRegularExpression("^(allSync|bots)")),
                 (QStringList{"allSync", "bots:0"}));
        QVERIFY(xmpp.waitForReceived("joinallmucroom"));
        // The groups section follows the session list's answer, after the bots.
        QCOMPARE(xmpp.countSeen("allinfosync"), 1);
        QVERIFY(firstSeen(xmpp, "allbotsinfosync") < firstSeen(xmpp, "changedmessagesync"));
        QVERIFY(firstSeen(xmpp, "changedmessagesync") < firstSeen(xmpp, "allinfosync"));
        // The SASL exchange named the platform word and the mechanism of the road.
        QCOMPARE(m->client()->configuration().platform(), QStringLiteral("desktop.osx"));

        // No password, code, token, session id or key in either log.
        m->client()->logger()->flush(); // the trace is written by its own thread
        QFile trace(m->client()->logger()->logFilePath());
        QVERIFY(trace.open(QIODevice::ReadOnly));
        const QString xmppLog = QString::fromUtf8(trace.readAll());
        const QString debugLog = log.text();
        for (const QString &secret :
             {QStringLiteral("secret-pw-1"), QStringLiteral("partner-pw"), QStringLiteral("tok1"),
              QStringLiteral("sid-5"), m->accessToken(),
              QString::fromLatin1(own.identity.first.toBase64()),
              QString::fromLatin1(own.onetime.at(3).first.toBase64())}) {
            QVERIFY2(!xmppLog.contains(secret), qPrintable(secret));
            QVERIFY2(!debugLog.contains(secret), qPrintable(secret));
        }

        m->logout(true);
        Xmpp::reset();
        delete m;
        QVERIFY(!Xmpp::manager());
    }

    // The server ends the stream in the middle of the bootstrap and leaves the connection
    // open. The client answers and ends the connection itself, reconnects after the first
    // delay of the reconnection (without waiting for the server to drop the connection),
    // signs in again, and this time the bootstrap completes.
    void streamEndedMidBootstrap() {
        ChainLogin login;
        ChainSteps &steps = login.steps;
        Stage &stage = login.stage;
        QVERIFY(stage.listen(m_certs));
        const QString user = QStringLiteral("u1001");
        const TestSupport::E2EKeyBundle own = TestSupport::E2EKeyBundle::generate(user);
        // No answer to the bot information yet: the bootstrap waits there.
        stage.configure(m_certs, own, QByteArray());
        XmppManager *m = startSessionLayer();
        QVERIFY(m);
        connect(m, &XmppManager::loginSucceed, m, [m] { m->startFetch(); });
        QSignalSpy online(m, &XmppManager::xmppOnline);
        QVERIFY(m->passwordLogin(user, "secret-pw-1", "desktop-1", false));
        QVERIFY(stage.negotiate(user));
        QVERIFY(stage.xmpp.waitForReceived("allbotsinfosync"));
        QVERIFY(online.isEmpty());

        stage.xmpp.send("</stream:stream>");
        QVERIFY(stage.xmpp.waitForConnections(2));
        QVERIFY(stage.xmpp.receivedOnEarlierConnections().contains("</stream:stream>"));
        stage.xmpp.addRow("allbotsinfosync", "<iq type='result' id='{id}'/>");
        stage.xmpp.addRow("changedmessagesync", LoginTest::sessionListIqResult());
        QVERIFY(stage.negotiate(user));
        QVERIFY2(
            online.count() || online.wait(kWait),
            qPrintable(steps.calls.join(',') + " | " + QString::number(m->orvoConnectState())));
        QCOMPARE(m->orvoConnectState(), 10u);

        m->logout(true);
        Xmpp::reset();
        delete m;
    }

    // A login through the session layer's own steps: the extensions resumed, the network
    // probe, the saved account, the registries filled from the account's database and
    // changed by the roster and the presences. No synchronisation is registered: the chain
    // stops once the roster is there, in state 8, and says so.
    void sessionLayerSteps() {
        OwnStepsLogin login;
        LoginTest::ScopedSync noSync(nullptr);
        const QString &user = login.user;

        // The account's database as an earlier run left it: one contact.
        KeyBundleManager earlier;
        login.own.loadEntire(earlier);
        setSelf(user);
        QVERIFY(Local::DB::initDB(login.bareJid, earlier.headKey(user, user)));
        User(QStringLiteral("u5")).setNickname(QStringLiteral("Five"));
        User(user).setNickname(QStringLiteral("Me"));
        peerData()->setContacts({QStringLiteral("u5")}, false);
        peerData()->clear();
        Local::DB::closeDB();
        // The saved account keeps its password for a week.
        XmppStorage::AccountManager *accounts = XmppStorage::AccountManager::shareInstance();
        accounts->saveAccount(user);
        accounts->updateUserPasswordDuration(user, 7 * 24 * 3600 * 1000LL);

        Stage &stage = login.stage;
        QVERIFY(stage.listen(m_certs));
        stage.configure(m_certs, login.own, "<item jid='u5@localhost' subscription='both'/>");
        TestSupport::LogCapture log;
        QSignalSpy probed(NetworkMonitoring::shareInstance(),
                          &NetworkMonitoring::internetStateChange);
        QVERIFY(login.start());
        XmppManager *m = login.m;
        QVERIFY(log.contains("synchronisation not available: manager signals"));
        QSignalSpy roster(m->client()->rosterManager(), &JxRosterManager::rosterReceived);
        QVERIFY(login.signIn());
        QVERIFY(roster.count() || roster.wait(kWait));
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains("synchronisation not available: synchronisation of all account data"),
            kWait);
        QVERIFY(login.opened);
        QCOMPARE(m->orvoConnectState(), 8u);
        QVERIFY(!m->messageManager()->isPaused());
        QVERIFY(!m->iqManager()->isPaused());
        QVERIFY(!m->presenceManager()->isPaused());
        QVERIFY(probed.count() || probed.wait(kWait));
        QCOMPARE(probed.first().first().toBool(), true);
        QCOMPARE(accounts->userPassword(user), QStringLiteral("secret-pw-1"));
        QVERIFY(peerData()->isContact(QStringLiteral("u5")));
        QVERIFY(!TopicServer::shareInstance()->addTopic(QStringLiteral("travel"), true).isEmpty());

        // The personal cloud folder's welcome: made here, never sent; read, received and
        // encrypted; registered and the newest of the own chat.
        Message *welcome = nullptr;
        connect(m, &XmppManager::newMessageReceived, this,
                [&welcome](Message *message) { welcome = message; });
        Xmpp::addOrvoCloudWelcomeMsg();
        QVERIFY(welcome);
        QVERIFY(welcome->content().startsWith("Thank you for using Orvo Cloud"));
        QCOMPARE(welcome->type(), Message::Text);
        QCOMPARE(welcome->with(), user);
        QCOMPARE(welcome->dir(), Message::Recv);
        QCOMPARE(welcome->readState(), Message::Read);
        QCOMPARE(welcome->state(), Message::Success);
        QCOMPARE(welcome->burnType(), Message::BurnNever);
        QVERIFY(welcome->security());
        QCOMPARE(messageData()->message(welcome->uniqueId()), welcome);
        QCOMPARE(peerData()->user(user)->lastMessage(), welcome->uniqueId());
        QTest::qWait(50);
        QVERIFY(!stage.xmpp.received().contains(welcome->uniqueId().toUtf8()));

        // A contact's presence announces the registry's user.
        User *updated = nullptr;
        connect(m, &XmppManager::peersUserUpdated, this, [&updated](User *u) { updated = u; });
        stage.xmpp.send("<presence from='u5@localhost/desktop-a'/>");
        QTRY_VERIFY_WITH_TIMEOUT(updated, kWait);
        QCOMPARE(updated, peerData()->user(QStringLiteral("u5")));
        QCOMPARE(m->userOnlineDeviceStatus(QStringLiteral("u5")).second,
                 QStringLiteral("[Desktop Available]"));
        // The server removes the contact: gone from the registry and from the database.
        stage.xmpp.send("<iq type='set' id='push1'><query xmlns='jabber:iq:roster'><item "
                        "jid='u5@localhost' subscription='remove'/></query></iq>");
        QTRY_VERIFY_WITH_TIMEOUT(!peerData()->isContact(QStringLiteral("u5")), kWait);
        peerData()->load();
        QVERIFY(!peerData()->isContact(QStringLiteral("u5")));

        // A lost connection forgets the recently destroyed ids.
        messageData()->cacheDestoryed(QStringLiteral("u2"), QStringLiteral("gone-1"));
        QSignalSpy changed(m, &XmppManager::connectionChanged);
        stage.xmpp.abortConnection();
        QVERIFY(changed.wait(kWait));
        QVERIFY(!messageData()->destoryed(QStringLiteral("u2"), QStringLiteral("gone-1")));

        login.logOut();
        QVERIFY(peerData()->contacts().isEmpty());
        TopicServer::shareInstance()->setOwner(QString());
        login.close();
    }

    // The login chain with the session manager's own synchronisation against the
    // scripted server: the roster, all sections, the bots, the key check (capacity) and
    // the session list, each after the previous answer; the answers reach the registries
    // and the versions are stored.
    void accountSyncChain() {
        OwnStepsLogin login;
        ManagerAccountSync sync;
        LoginTest::ScopedSync syncInstalled(&sync);

        Stage &stage = login.stage;
        QVERIFY(stage.listen(m_certs));
        stage.configure(m_certs, login.own, QByteArray());
        wire::AllSyncResponse all;
        all.mutable_result()->set_return_code(0);
        all.mutable_result()->set_description("");
        wire::FriendsSyncResponse *friends = all.mutable_friendssyncresponse();
        friends->set_versioncode(21);
        wire::UserPublicSyncResponse *u5 = friends->add_addfriends();
        u5->set_username("u5");
        u5->set_versioncode(1);
        u5->set_nickname("Five");
        all.mutable_globalparamssyncresponse()->set_versioncode(22);
        stage.xmpp.addRow("allinfosync", protoReply("allinfosync", all), 1);
        wire::AllBotsInfoSyncResponse bots;
        bots.mutable_result()->set_return_code(0);
        bots.mutable_result()->set_description("");
        wire::BotInfo *bot = bots.add_addbots();
        bot->set_versioncode(1);
        bot->set_inner_id("bot_a");
        bot->set_name("Alpha");
        bot->set_create_time(1);
        bot->set_update_time(1);
        stage.xmpp.addRow("allbotsinfosync", protoReply("allbotsinfosync", bots), 1);

        QVERIFY(login.start());
        QVERIFY(login.signIn());
        // The server leaves the session list unanswered: the chain is tested up to it.
        QTRY_COMPARE_WITH_TIMEOUT(stage.xmpp.countSeen("changedmessagesync"), 1, kWait);
        QVERIFY(login.opened);

        QList<int> order;
        QStringList shown;
        for (const char *needle : {"jabber:iq:roster", "allinfosync", "allbotsinfosync",
                                   "seaweedfscapacity", "changedmessagesync"}) {
            order << firstSeen(stage.xmpp, needle);
            shown << QString::number(order.last());
        }
        QVERIFY2(order.at(0) >= 0 && std::is_sorted(order.begin(), order.end()) &&
                     std::adjacent_find(order.begin(), order.end()) == order.end(),
                 qPrintable(shown.join(' ')));
        QCOMPARE(stage.xmpp.countSeen("allinfosync"), 1);
        QVERIFY(peerData()->isContact(QStringLiteral("u5")));
        QCOMPARE(peerData()->user(QStringLiteral("u5"))->nickname(), QStringLiteral("Five"));
        QCOMPARE(peerData()->subsribedBots(), QStringList{"bot_a"});
        QCOMPARE(Local::DB::valueForKey(QStringLiteral("sync:db:version:") + login.bareJid).toInt(),
                 20218);

        login.logOut();
        login.close();
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
