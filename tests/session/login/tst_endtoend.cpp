// The whole road from start to online, against both stand-ins: discovery of the
// application server, each login road (password; session id after a desktop login request;
// each partner platform), the key bundle, the upgrade, the roster and the fetch chain, whose
// later steps a test implementation takes with the real IQs of the protocol layer.

#include "LoginFixture.h"

#include "core/types.h"
#include "crypto/keybundle.h"
#include "protocol/BotChannelIqs.h"
#include "protocol/SessionIqs.h"
#include "protocol/XmppIqManager.h"
#include "servers/AppServerStandIn.h"
#include "servers/FakeXmppServer.h"
#include "session/login/JoinGroupPresence.h"
#include "session/login/LoginSettings.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionlayer.h"
#include "session/login/sessionstate.h"
#include "storage/localstorage.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxLogger.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest/QtTest>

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

// The later subsystems' part of the fetch chain, taken with their real IQs: the bot
// information, the session list, then online and joining a group room.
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
        Xmpp::manager()->iqManager()->iqRequest(named<ChangedMessageSync>(),
                                                resultCallback(&ChainSteps::onSessions), 30, 3);
    }
    void onSessions(XmppResult result, JxStanza *) {
        calls << QStringLiteral("sessions:%1").arg(int(result));
        if (result != XmppResultSuccess) return;
        XmppManager *m = Xmpp::manager();
        m->updateOrvoConnectState(OrvoConnectSessionsApplied);
        m->online();
        m->client()->sendPacket(JoinGroupPresence(QStringLiteral("u1001_1@muc.localhost"),
                                                  selfName(),
                                                  QStringLiteral("2024-01-01T00:00:00Z")));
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
        TestSupport::TempWorkingDir dir;
        KeyBundleManager bundles;
        TestSupport::ScopedKeyBundleManager bundlesInstalled(&bundles);
        ChainSteps steps;
        LoginTest::ScopedSteps stepsInstalled(&steps);
        setSelf(QString());
        setLastSelf(QString());
        Local::writeDiscoverServerKey(QString(), false);
        Local::writeServerConfig(QString());
        server().clear();
        server().functionInfo.tokenLogin.clear();

        // The scripted XMPP server and its answer rows.
        FakeXmppServer xmpp;
        xmpp.setIdentity(m_certs.leaf.certificate(), m_certs.leaf.key(),
                         {m_certs.ca.certificate()});
        QVERIFY(xmpp.listenLocal());
        const TestSupport::E2EKeyBundle own = TestSupport::E2EKeyBundle::generate(user);
        xmpp.addRow("keysbundlequery",
                    LoginTest::keyBundleIqResult(LoginTest::keyBundleReply(own)));
        xmpp.addRow("jabber:iq:roster",
                    "<iq type='result' id='{id}'><query xmlns='jabber:iq:roster'/></iq>");
        xmpp.addRow("allbotsinfosync", "<iq type='result' id='{id}'/>");
        xmpp.addRow("changedmessagesync", "<iq type='result' id='{id}'/>");
        xmpp.setAutoAnswer(true);

        // The application server: discovery, the desktop login request, the partners.
        AppServerStandIn app;
        QVERIFY(app.start());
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
        app.serveDiscovery(AppServerStandIn::serverConfig("127.0.0.1", xmpp.port(), "localhost",
                                                          "127.0.0.1", app.port(), extra));
        app.setRow("/app/desktopLogin", 200, j("{'return_code':0,'sessionId':'sid-5'}"));
        const QByteArray credentials = j("{'mobile':'13800000001','phone':'13800000001',"
                                         "'password':'partner-pw','props':{'user':{'userBaseInfo':"
                                         "{'phoneNum':'13800000001','userPassword':'partner-pw',"
                                         "'userId':'pid-1'}}}}");
        app.setRow("/api/sso/user", 200, credentials);
        app.setRow("/api/oauth/sso/tok1", 200, credentials);
        app.setRow("/plomb/cas/auth/authToken", 200, credentials);

        // Deployment data: the platform word, the discovery host, the trusted authorities.
        LoginSettings::setDiscovery(app.hostPort(), ".e.example", ".s.example", {}, {});
        LoginSettings::setXmppCaCertificates({m_certs.ca.certificate()});
        OrvoNetWork::setExtraCaCertificates({app.caCertificate()});

        TestSupport::LogCapture log;
        initXmpp();
        XmppManager *m = Xmpp::manager();
        QVERIFY(m);
        QSignalSpy discovered(m, &XmppManager::serverDiscoverSucceed);
        QVERIFY(discovered.wait(kWait));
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
        QVERIFY(xmpp.negotiateTls());
        QVERIFY(xmpp.negotiateSasl());
        QVERIFY(xmpp.negotiateBind(user + "@localhost/desktop-1"));
        QVERIFY2(online.count() || online.wait(kWait),
                 qPrintable(order.join(',') + " | " + steps.calls.join(',') + " | " +
                            QString::number(m->orvoConnectState())));
        QCOMPARE(order, (QStringList{"upgradingDB", "upgradedDB", "loginSucceed", "xmppOnline"}));
        QCOMPARE(m->orvoConnectState(), 10u);
        QCOMPARE(selfName(), user);
        QCOMPARE(steps.calls.filter(QRegularExpression("^(allSync|bots|sessions)")),
                 (QStringList{"allSync", "bots:0", "sessions:0"}));
        QVERIFY(xmpp.waitForReceived("history since="));
        // The SASL exchange named the platform word and the mechanism of the road.
        QCOMPARE(m->client()->configuration().platform(), QStringLiteral("desktop.osx"));

        // No password, code, token, session id or key in either log.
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
        LoginSettings::reset();
        OrvoNetWork::setExtraCaCertificates({});
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
