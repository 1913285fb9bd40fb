// The login roads, the bootstrap after authentication and the connection errors, against
// the scripted XMPP server and the HTTPS application-server stand-in.

#include "LoginFixture.h"

#include "core/settings.h"
#include "core/types.h"
#include "crypto/keybundle.h"
#include "protocol/XmppIqManager.h"
#include "protocol/XmppPresenceManager.h"
#include "protocol/wire/session.pb.h"
#include "servers/AppServerStandIn.h"
#include "servers/FakeXmppServer.h"
#include "session/login/LoginSettings.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionlayer.h"
#include "session/login/sessionstate.h"
#include "session/message/XmppMessageManager.h"
#include "session/message/XmppProperties.h"
#include "session/peer/User.h"
#include "session/sync/UserSettings.h"
#include "storage/localstorage.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "xmpp/JxClientExtension.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxLogger.h"

#include "xmpp/JxClientExtension.h"
#include <QDomDocument>

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest/QtTest>

using namespace Xmpp;
using LoginTest::j;
using LoginTest::RecordingSteps;
using TestServers::AppServerStandIn;
using TestServers::FakeXmppServer;
using TestServers::HttpTestServer;
using TestServers::TestCertificates;

namespace {

// Milliseconds. An upper bound for the waits below, not a delay: each wait returns as soon as its
// condition holds, so a passing test doesn't spend this time and only a failing one does.
const int kWait = 15000;
// firstLogin() searches both logs for this text as a plain substring, so it has to be something no
// ordinary log line contains by chance.
const QString kPassword = QStringLiteral("pass-Word-77");

// A reply that has failed with the given error, for the reply handlers.
class FailedReply : public QNetworkReply {
public:
    // The error is set through a protected setter, hence the subclass. No finished() signal is
    // emitted, so a handler has to be called directly with the reply. It is opened so that a
    // handler may read from it and get the end of data instead of a closed-device warning.
    explicit FailedReply(NetworkError e) {
        setError(e, QStringLiteral("failed"));
        open(ReadOnly);
    }
    // Pure virtual in the base class; there is no transfer to stop.
    void abort() override {}
    // -1 tells QIODevice that there is no more data, so the body reads as empty.
    qint64 readData(char *, qint64) override { return -1; }
};

// The names of the signals in the order they came.
class SignalOrder : public QObject {
public:
    // All five signals feed one list because separate spies would give counts but not the order
    // between different signals. With this object as the connection's context, the connections end
    // with it even when the manager lives on. It has to exist before the login starts, or early
    // signals are lost.
    explicit SignalOrder(XmppManager *m) {
        connect(m, &XmppManager::upgradingDB, this, [this] { names << "upgradingDB"; });
        connect(m, &XmppManager::upgradedDB, this, [this] { names << "upgradedDB"; });
        connect(m, &XmppManager::loginSucceed, this, [this] { names << "loginSucceed"; });
        connect(m, &XmppManager::reloginSucceed, this, [this] { names << "reloginSucceed"; });
        connect(m, &XmppManager::xmppOnline, this, [this] { names << "xmppOnline"; });
    }
    QStringList names;
};

} // namespace

// Records every message stanza and leaves it to the extensions after it.
class MessageTap : public JxClientExtension {
public:
    // Both branches return false, the answer for "not handled", so the tap can sit in front of the
    // real extensions without changing what they receive.
    bool handleStanza(const QDomElement &element) override {
        if (element.tagName() != QLatin1String("message")) return false;
        JxMessage message;
        message.parse(element);
        got << message;
        return false;
    }
    // In stream order; scriptedReflection() relies on that to tell the reflection at index 0 from
    // the receipt at index 1.
    QList<JxMessage> got;
};

// One test object serves all the tests, and Qt Test runs init() and cleanup() around each test and
// each data row. A test either goes through the whole handshake with authenticate(), where the
// scripted server plays its side step by step, or calls a handler of the manager directly when
// just the reaction matters. The server configuration, the own names, the discovery key and the
// installed steps are process-wide, so whatever a test sets there has to be undone before the next
// one.
class TestLogin : public QObject {
    Q_OBJECT

    InitOpenSSL m_openssl;
    // Generated once and shared by all the tests: the leaf identifies the scripted server and the
    // CA is what the client pins. The name matches the XMPP domain, while the socket itself goes
    // to 127.0.0.1.
    TestCertificates m_certs = TestCertificates::generate(QStringLiteral("localhost"));
    std::unique_ptr<TestSupport::TempWorkingDir> m_dir;
    // Held by pointer so that init() can build a fresh one and cleanup() can choose the order of
    // destruction, which the reverse order of these members would not give.
    std::unique_ptr<XmppManager> m_manager;
    std::unique_ptr<FakeXmppServer> m_xmpp;
    // ScopedSteps holds the address of this member. init() assigns a fresh value to it instead of
    // replacing the object, so a test can still set keepsPassword or contacts directly and have
    // them seen.
    RecordingSteps m_steps;
    std::unique_ptr<LoginTest::ScopedSteps> m_installed;
    // Kept between tests and emptied by reset() in init(); the application code reaches it through
    // the scoped installation below.
    KeyBundleManager m_bundles;
    std::unique_ptr<TestSupport::ScopedKeyBundleManager> m_bundlesInstalled;

    // The server configuration naming the scripted server, trusted through the deployment's
    // pinned authority.
    void pointAtScriptedServer() {
        // Needs a listening m_xmpp, because its port is read here, and a server() that has already
        // been cleared, because clearing afterwards would wipe these values.
        server().xmppHost = QStringLiteral("127.0.0.1");
        server().xmppPort = m_xmpp->port();
        server().xmppDomain = QStringLiteral("localhost");
        // Only the authority is pinned, not the leaf. untrustedXmppServer() makes use of this: it
        // changes the server's identity and leaves this pin as it is.
        LoginSettings::setXmppCaCertificates({m_certs.ca.certificate()});
    }

    // A password login through TLS, SASL and binding; true once authenticated.
    bool authenticate(const QString &user = QStringLiteral("u1001")) {
        // The spy is set up before the login starts, because the signal may already arrive while
        // negotiateBind() runs. That is also why the last condition looks at the count first and
        // waits only when it is still zero.
        QSignalSpy changed(m_manager.get(), &XmppManager::connectionChanged);
        // The login starts with automatic reconnection off. A successful authentication turns it
        // on, which firstLogin() checks and relogin() depends on.
        if (!m_manager->passwordLogin(user, kPassword, QStringLiteral("desktop-1"), false))
            return false;
        // The steps have to run in this order, and the short circuit stops at the first one that
        // fails. The bound address has to repeat the resource given to passwordLogin(); the
        // default user gives u1001@localhost/desktop-1.
        return m_xmpp->negotiateTls() && m_xmpp->negotiateSasl() &&
               m_xmpp->negotiateBind(user + QStringLiteral("@localhost/desktop-1")) &&
               (changed.count() || changed.wait(kWait));
    }

private slots:
    // The order matters: the bundle manager and the steps are installed before the manager is
    // created, and cleanup() destroys the manager before it uninstalls them, so the manager does
    // not run without them.
    void init() {
        m_dir = std::make_unique<TestSupport::TempWorkingDir>();
        m_bundles.reset();
        m_bundlesInstalled = std::make_unique<TestSupport::ScopedKeyBundleManager>(&m_bundles);
        // Drops the calls recorded by the test or row before, so that the comparisons of
        // m_steps.calls start from an empty list.
        m_steps = RecordingSteps();
        m_installed = std::make_unique<LoginTest::ScopedSteps>(&m_steps);
        m_manager = std::make_unique<XmppManager>();
        m_xmpp = std::make_unique<FakeXmppServer>();
        // Has to be set before a client connects, since the certificate is presented during the
        // handshake. The chain carries the CA that pointAtScriptedServer() pins.
        m_xmpp->setIdentity(m_certs.leaf.certificate(), m_certs.leaf.key(),
                            {m_certs.ca.certificate()});
        QVERIFY(m_xmpp->listenLocal());
        // The configuration is a process-wide object, so values from the previous test would still
        // be there.
        server().clear();
        // partnerRefusals() expects a missing platform to be refused, and a platform left over
        // from partnerAnswers() would start a request instead.
        server().functionInfo.tokenLogin.clear();
        pointAtScriptedServer();
        // Both names are process-wide. firstLogin() expects an empty previous name, and a leftover
        // own name could make a first login look like a repeated one.
        setSelf(QString());
        setLastSelf(QString());
    }
    void cleanup() {
        // The manager goes first, while its server, the steps and the bundle manager are still
        // there for anything it does on destruction.
        m_manager.reset();
        m_xmpp.reset();
        m_installed.reset();
        m_bundlesInstalled.reset();
        // Takes back the pinned authorities and the discovery settings; the next line does the
        // same for the extra HTTPS authorities that single tests add.
        LoginSettings::reset();
        OrvoNetWork::setExtraCaCertificates({});
        // Without this a key stored by fetchServerConfigPriority() would win in the next row,
        // where the file or the default is expected to be asked. It is cleared before the
        // temporary directory goes.
        Local::writeDiscoverServerKey(QString(), false);
        m_dir.reset();
    }

    // ---- roads ----

    void roadConfiguration_data() {
        QTest::addColumn<bool>("password");
        QTest::newRow("password road") << true;
        QTest::newRow("session-id road") << false;
    }
    void roadConfiguration() {
        QFETCH(bool, password);
        // The server's flag and the client's flag start out different, so the final value shows
        // whether a road copied it: true after the password road, still false after the session-id
        // road.
        server().functionInfo.ldap = true;
        m_manager->client()->configuration().setLdap(false);
        QSignalSpy state(m_manager.get(), &XmppManager::orvoConnectStateChanged);
        // No server step is played here. The road fills in the configuration and starts connecting
        // before it returns, so everything below can be checked without a handshake. The last
        // argument is the reconnection switch, true in the password row and false in the other.
        const bool ok = password ? m_manager->passwordLogin("u7", "pw", "desktop-1", true)
                                 : m_manager->login("u7", "123456", "desktop-1", "sess-9", false);
        QVERIFY(ok);
        // State 3 is what a started road leaves behind, and it has to be reached in a single
        // change.
        QCOMPARE(m_manager->orvoConnectState(), 3u);
        QCOMPARE(state.count(), 1);
        const JxConfiguration &c = m_manager->client()->configuration();
        QCOMPARE(c.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(c.port(), int(m_xmpp->port()));
        QCOMPARE(c.domain(), QStringLiteral("localhost"));
        QCOMPARE(c.user(), QStringLiteral("u7"));
        QCOMPARE(c.resource(), QStringLiteral("desktop-1"));
        QCOMPARE(c.autoReconnectionEnabled(), password);
        QVERIFY(!c.sendInitialPresence() && !c.sendRosterRequest() && !c.autoAcceptSubscriptions());
        QCOMPARE(c.streamSecurityMode(), JxConfiguration::TlsMandatory);
        QVERIFY(c.useSASLAuthentication());
        // The platform and version are fixed texts here, so a change of either in the client has
        // to be repeated in these two lines.
        QCOMPARE(c.platform(), QStringLiteral("desktop.osx"));
        QCOMPARE(c.version(), QStringLiteral("2.2.18"));
        // With the pinned authority set, certificate errors must not be ignored, or the pin would
        // have no effect.
        QVERIFY(!c.ignoreSslErrors());
        QCOMPARE(c.pinnedCertificates(), QList<QSslCertificate>{m_certs.ca.certificate()});
        // The mechanism is how the rest of the login tells the two roads apart: saslFailures()
        // shows the same failure worded for a password or for a code depending on it.
        QCOMPARE(c.saslAuthMechanism(), password ? QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF")
                                                 : QStringLiteral("ZIRA-DESKTOP"));
        QCOMPARE(c.ldap(), password); // the session-id road leaves the flag as it was
        if (!password) QCOMPARE(c.ZIRASessionID(), QStringLiteral("sess-9"));
    }

    // The rows depend on the difference between a null QString and an empty one. QString() is
    // null, while the literal "" becomes an empty string that is not null. In the session rows the
    // password column carries the code.
    void nullGuards_data() {
        QTest::addColumn<int>("road");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<bool>("ok");
        QTest::newRow("password: null password") << 0 << "u1" << QString() << "r" << false;
        QTest::newRow("password: null resource") << 0 << "u1"
                                                 << "p" << QString() << false;
        QTest::newRow("password: null user") << 0 << QString() << "p"
                                             << "r" << false;
        // The session-id road accepts a code that is empty or null, unlike the password road,
        // which refuses a null password. A null resource is refused by both.
        QTest::newRow("session: empty code") << 1 << "u1"
                                             << ""
                                             << "r" << true;
        QTest::newRow("session: null code") << 1 << "u1" << QString() << "r" << true;
        QTest::newRow("session: null resource") << 1 << "u1"
                                                << "123" << QString() << false;
    }
    // A refused call must have no effect at all: the state stays at 0, where an accepted one moves
    // to 3.
    void nullGuards() {
        QFETCH(int, road);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, resource);
        QFETCH(bool, ok);
        const bool result = road == 0 ? m_manager->passwordLogin(user, password, resource, false)
                                      : m_manager->login(user, password, resource, "s", false);
        QCOMPARE(result, ok);
        QCOMPARE(m_manager->orvoConnectState(), ok ? 3u : 0u);
    }

    // The cached key first, then the "server_host" file beside the bundle, then the default.
    void fetchServerConfigPriority_data() {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("expected"); // which stand-in is asked: 0 key, 1 file, 2 default
        // The file is present as well in this row, so it proves that the key comes first and not
        // merely that a key works.
        QTest::newRow("cached key wins") << true << QByteArray("FILE\n") << 0;
        QTest::newRow("file, trimmed") << false << QByteArray("  FILE\r\n") << 1;
        QTest::newRow("empty file") << false << QByteArray("\n") << 2;
        // A null array means that no file is created. The row above does create one, which holds
        // nothing once trimmed; both have to end at the default.
        QTest::newRow("no file") << false << QByteArray() << 2;
        // The file may hold a host and port but no path. With a slash in it the whole content is
        // dropped, not cut at the slash, and the default is asked.
        QTest::newRow("file with a path") << false << QByteArray("FILE/x") << 2;
    }
    void fetchServerConfigPriority() {
        QFETCH(bool, cached);
        QFETCH(QByteArray, file);
        QFETCH(int, expected);
        AppServerStandIn stands[3];
        QList<QSslCertificate> cas;
        for (AppServerStandIn &s : stands) {
            QVERIFY(s.start());
            s.serveDiscovery(AppServerStandIn::serverConfig("127.0.0.1", 1, "d", "127.0.0.1", 0));
            cas << s.caCertificate();
        }
        OrvoNetWork::setExtraCaCertificates(cas);
        LoginSettings::setDiscovery(stands[2].hostPort(), ".e.example", ".s.example", {}, {});
        if (cached) Local::writeDiscoverServerKey(stands[0].hostPort(), false);
        // The path ends with a slash because the file name is appended to it directly.
        const QString exeDir = m_dir->path() + QStringLiteral("bundle/");
        QDir().mkpath(exeDir);
        cSetExeDir(exeDir);
        if (!file.isNull()) {
            // The file object lives in this block only, so it is closed and its content written
            // out before the configuration is fetched.
            QFile f(exeDir + QStringLiteral("server_host"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(file).replace("FILE", stands[1].hostPort().toUtf8()));
        }
        QSignalSpy ok(m_manager.get(), &XmppManager::serverDiscoverSucceed);
        m_manager->fetchServerConfig();
        QVERIFY(ok.wait(kWait));
        // Exactly one request in total: the chosen source is asked once, and the ones with lower
        // priority are not asked along with it.
        for (int i = 0; i < 3; ++i) QCOMPARE(stands[i].requests().size(), i == expected ? 1 : 0);
        // A successful discovery stores the address that answered. In the "no file" row nothing
        // was cached before, and afterwards the key is the default's address, which would come
        // first the next time.
        QCOMPARE(Local::discoverServerKey(), stands[expected].hostPort());
        // The executable directory is process-wide and not part of cleanup(), so it is put back
        // here.
        cSetExeDir(QString());
    }

    // The text column is the session id when the code is 0 and the server's description when the
    // server gave its own code. An answer that cannot be used gets the local code 131476 and an
    // empty text.
    void desktopLoginRequest_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("session id")
            << QByteArray("{\"return_code\":0,\"sessionId\":\"s-42\"}") << 0 << "s-42";
        QTest::newRow("server's code")
            << QByteArray("{\"return_code\":7,\"description\":\"busy\"}") << 7 << "busy";
        // A return code of 0 is not enough: without a session id there is nothing to log in with,
        // so the answer counts as a failure.
        QTest::newRow("success without a session id")
            << QByteArray("{\"return_code\":0}") << 131476 << "";
        QTest::newRow("not JSON") << QByteArray("<html/>") << 131476 << "";
    }
    void desktopLoginRequest() {
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, text);
        AppServerStandIn app;
        QVERIFY(app.start());
        OrvoNetWork::setExtraCaCertificates({app.caCertificate()});
        // The row is found by the path without its query, while the recorded request path,
        // compared at the end, includes the query.
        app.setRow("/app/desktopLogin", 200, body);
        server().appSrvHost = QStringLiteral("127.0.0.1");
        server().appSrvPort = app.port();
        QSignalSpy answer(m_manager.get(), &XmppManager::desktopLoginRequest);
        m_manager->sendLoginRequest({{"username", "u1"}, {"platform", "desktop.osx"}});
        QVERIFY(answer.wait(kWait));
        // One request must give one signal, on failure as well, because the caller has no other
        // notice of the outcome.
        QCOMPARE(answer.count(), 1);
        QCOMPARE(answer.at(0).at(0).toInt(), code);
        QCOMPARE(answer.at(0).at(1).toString(), text);
        // The parameters come out in key order, platform before username, although they are passed
        // the other way round.
        QCOMPARE(app.requests().last().path,
                 QByteArray("/app/desktopLogin?platform=desktop.osx&username=u1"));
    }

    // The handler is called directly, so each signal has been emitted by the time the call returns
    // and no event loop is needed. An unknown host has its own code, 400001; a refused connection
    // shares 131476 with the unusable answers of the test above.
    void desktopLoginTransportFailures() {
        QSignalSpy answer(m_manager.get(), &XmppManager::desktopLoginRequest);
        FailedReply notFound(QNetworkReply::HostNotFoundError);
        m_manager->desktopLoginRequestResult(&notFound);
        FailedReply refused(QNetworkReply::ConnectionRefusedError);
        m_manager->desktopLoginRequestResult(&refused);
        QCOMPARE(answer.count(), 2);
        QCOMPARE(answer.at(0).at(0).toInt(), 400001);
        QCOMPARE(answer.at(1).at(0).toInt(), 131476);
    }

    // What each partner answer leads to; the partner is asked over verified HTTPS.
    void partnerAnswers_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("failure"); // 0: the password road starts
        QTest::addColumn<QString>("user");
        // Mobile number and password are both trimmed, and the user name is the number with a "u"
        // in front: " 13800000001 " becomes u13800000001.
        QTest::newRow("belmarq mobile")
            << "viverorevedezaded" << j("{'mobile':' 13800000001 ','password':' pw '}") << 0
            << "u13800000001";
        // The second source for the number is used when mobile is present but empty, and it is
        // trimmed in the same way.
        QTest::newRow("belmarq EXT_CHAT fallback")
            << "viverorevedezaded"
            << j("{'mobile':'','attrMap':{'EXT_CHAT':' 13800000002 '},'password':'pw'}") << 0
            << "u13800000002";
        QTest::newRow("korv") << "korvyunpingtai" << j("{'phone':'13800000003','password':'pw'}")
                              << 0 << "u13800000003";
        // This partner's number is used only in its plain form. A plus sign or a blank inside is
        // not stripped but makes the whole answer a failure with 1002.
        QTest::newRow("korv phone with plus")
            << "korvyunpingtai" << j("{'phone':'+8613800000003','password':'pw'}") << 1002 << "";
        QTest::newRow("korv phone with a blank")
            << "korvyunpingtai" << j("{'phone':'138 00000003','password':'pw'}") << 1002 << "";
        QTest::newRow("korv no password")
            << "korvyunpingtai" << j("{'phone':'13800000003'}") << 1002 << "";
        QTest::newRow("plomb") << "plomb"
                               << j("{'props':{'user':{'userBaseInfo':{'phoneNum':'13800000004',"
                                    "'userPassword':'pw','userId':'pid-9'}}}}")
                               << 0 << "u13800000004";
        // The user id is required although the login itself uses only phone and password: it is
        // stored as the device token, which the test checks at its end.
        QTest::newRow("plomb without user id")
            << "plomb"
            << j("{'props':{'user':{'userBaseInfo':{'phoneNum':'13800000004',"
                 "'userPassword':'pw'}}}}")
            << 1002 << "";
        QTest::newRow("not JSON") << "plomb" << QByteArray("oops") << 1002 << "";
    }
    // The login has two possible ends, loginFailed or the start of the password road, and the
    // failure column says which one the row expects.
    void partnerAnswers() {
        QFETCH(QString, platform);
        QFETCH(QByteArray, answer);
        QFETCH(int, failure);
        QFETCH(QString, user);
        AppServerStandIn app;
        QVERIFY(app.start());
        OrvoNetWork::setExtraCaCertificates({app.caCertificate()});
        Server &s = server();
        s.functionInfo.tokenLogin = platform;
        s.belmarqInfo.host = s.plombInfo.tokenHost = QStringLiteral("127.0.0.1");
        s.belmarqInfo.port = s.plombInfo.tokenPort = app.port();
        s.kvYunInfo.host = app.hostPort();
        s.appSrvHost = QStringLiteral("127.0.0.1");
        s.appSrvPort = app.port();
        // The same answer is served under all three addresses. The token contains an ampersand, so
        // it has to travel as tok%26en in path, query and body; unescaped, it would end the
        // parameter's value after "tok".
        app.setRow("/api/sso/user", 200, answer);
        app.setRow("/api/oauth/sso/tok%26en", 200, answer);
        app.setRow("/plomb/cas/auth/authToken", 200, answer);
        // Process-wide and not touched by init(), so it is emptied here to make the last check
        // show what this row stored.
        cSetPlombDeviceToken(QString());
        QSignalSpy failed(m_manager.get(),
                          QOverload<XmppAuthFailCode, QString>::of(&XmppManager::loginFailed));
        QSignalSpy state(m_manager.get(), &XmppManager::orvoConnectStateChanged);
        // True only means that the question to the partner has been sent. The outcome comes later,
        // as a failure signal or as a change of state, so the wait below watches both.
        QVERIFY(m_manager->tokenLogin(XmppAuthTypePartnerToken, "tok&en", "desktop-1"));
        QVERIFY(QTest::qWaitFor([&] { return failed.count() + state.count() > 0; }, kWait));
        const HttpTestServer::Request r = app.requests().last();
        QVERIFY(!r.hasHeader("x-access-token"));
        if (platform == "viverorevedezaded") {
            QCOMPARE(r.method, QByteArray("POST"));
            QCOMPARE(r.body, QByteArray("access_token=tok%26en"));
            QVERIFY(r.hasHeader("client_ip"));
        } else if (platform == "plomb") {
            QCOMPARE(r.path, QByteArray("/plomb/cas/auth/authToken?token=tok%26en"));
        }
        if (failure) {
            // A failed partner answer must not start a connection: the state is still 0, not 3.
            QCOMPARE(failed.count(), 1);
            QCOMPARE(failed.at(0).at(0).value<XmppAuthFailCode>(), XmppAuthFailCode(failure));
            QCOMPARE(m_manager->orvoConnectState(), 0u);
            return;
        }
        QVERIFY(failed.isEmpty());
        QCOMPARE(m_manager->orvoConnectState(), 3u);
        const JxConfiguration &c = m_manager->client()->configuration();
        QCOMPARE(c.user(), user);
        QCOMPARE(c.password(), QStringLiteral("pw"));
        // From here on it is an ordinary password login, with the same mechanism as in
        // roadConfiguration(), but with reconnection off.
        QCOMPARE(c.saslAuthMechanism(), QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF"));
        QVERIFY(!c.autoReconnectionEnabled());
        // Only the plomb answer fills in the device token; the other platforms must leave it
        // empty.
        QCOMPARE(cPlombDeviceToken(), platform == "plomb" ? QStringLiteral("pid-9") : QString());
    }

    void partnerRefusals() {
        QSignalSpy failed(m_manager.get(),
                          QOverload<XmppAuthFailCode, QString>::of(&XmppManager::loginFailed));
        // Another kind of credential, or nothing to send: false and silent.
        QVERIFY(!m_manager->tokenLogin(XmppAuthType(2), "t", "r"));
        // An empty token is refused before the platform is looked at. The configuration has none
        // at this point, yet the missing-platform failure is not reported.
        QVERIFY(!m_manager->tokenLogin(XmppAuthTypePartnerToken, "", "r"));
        QVERIFY(failed.isEmpty());
        // No platform in the configuration: 1003.
        QVERIFY(!m_manager->tokenLogin(XmppAuthTypePartnerToken, "t", "r"));
        // This refusal is reported through the signal as well as by the return value, unlike the
        // two above.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).value<XmppAuthFailCode>(), XmppAuthFailNoPartnerPlatform);
        // The partner cannot be reached: 1002.
        QTcpServer closed;
        // Listening and closing again yields a port that was free a moment ago, so connecting to
        // it is refused. The port is read before close(), because afterwards it is 0.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        server().functionInfo.tokenLogin = QStringLiteral("korvyunpingtai");
        server().kvYunInfo.host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        // The call itself succeeds, since an unreachable partner is noticed only later. The
        // failure is the second one in the spy, after the missing platform, hence index 1.
        QVERIFY(m_manager->tokenLogin(XmppAuthTypePartnerToken, "t", "r"));
        QVERIFY(failed.wait(kWait));
        QCOMPARE(failed.at(1).at(0).value<XmppAuthFailCode>(), XmppAuthFailBadPartnerToken);
    }

    void logout() {
        QSignalSpy out(m_manager.get(), &XmppManager::logoutSucceed);
        // A value other than 0 and 2, so that a logout which leaves the state alone can be told
        // from one that sets it.
        m_manager->updateOrvoConnectState(7);
        // Without a connection a normal logout returns false, yet it still announces logoutSucceed
        // and releases the sync version. Just the state is left alone.
        QVERIFY(!m_manager->logout(false));
        QCOMPARE(out.count(), 1);
        QCOMPARE(m_manager->orvoConnectState(), 7u);
        QCOMPARE(m_steps.calls, QStringList{"releaseSyncVersion"});
        // The forced logout sets state 2 and returns true even without a connection.
        QVERIFY(m_manager->logout(true));
        QCOMPARE(m_manager->orvoConnectState(), 2u);
        // Plomb: the push registration is dropped only while connected with an own name;
        // a login registers it, a logout drops it.
        server().functionInfo.tokenLogin = QStringLiteral("plomb");
        // Not connected and without an own name, so there is nothing to drop and no packet id to
        // return.
        QVERIFY(m_manager->unregisterPlombPush().isEmpty());
        QVERIFY(authenticate());
        // The push data is JSON inside an XML stanza, so its quotation marks arrive as &quot; and
        // have to be searched for in that form.
        QVERIFY(m_xmpp->waitForReceived("&quot;operation&quot;:&quot;add&quot;"));
        const QString id = m_manager->unregisterPlombPush();
        QVERIFY(!id.isEmpty());
        QVERIFY(m_xmpp->waitForReceived(id.toUtf8()));
        // Empties the record of received data. The explicit call above has already sent a removal,
        // and without this line the next check would find that one instead of the logout's.
        m_xmpp->takeReceived();
        QVERIFY(m_manager->logout(false));
        QVERIFY(m_xmpp->waitForReceived("&quot;operation&quot;:&quot;remove&quot;"));
        QVERIFY(m_xmpp->received().contains("&quot;username&quot;:&quot;u1001&quot;"));
    }

    // ---- bootstrap ----

    // A first login: token taken, state 4, own name, saved password only with a validity,
    // the own bundle stored, the upgrade, then loginSucceed; the token goes to the
    // application server only.
    void firstLogin_data() {
        QTest::addColumn<bool>("keeps");
        QTest::newRow("password kept") << true;
        QTest::newRow("no saved password") << false;
    }
    void firstLogin() {
        QFETCH(bool, keeps);
        // Set before the login, because the decision to save the password is taken while the
        // bootstrap runs.
        m_steps.keepsPassword = keeps;
        const TestSupport::E2EKeyBundle own = TestSupport::E2EKeyBundle::generate("u1001");
        // Answers each request that contains this word with the account's own bundle. The row has
        // to be there before the login, since the query goes out right after authentication.
        m_xmpp->addRow("keysbundlequery",
                       LoginTest::keyBundleIqResult(LoginTest::keyBundleReply(own)));
        m_xmpp->setAutoAnswer(true);
        // Set up before authenticate(), because the first signals may come before it returns.
        SignalOrder order(m_manager.get());
        QList<quint32> states;
        connect(m_manager.get(), &XmppManager::orvoConnectStateChanged, this,
                [&] { states << m_manager->orvoConnectState(); });
        // A cached setting the account's database does not hold: the upgrade's end reads the
        // stored ones again.
        userSettings(QStringLiteral("u1001@localhost")).sendRecvReadReceipts = false;
        TestSupport::LogCapture log;
        QVERIFY(authenticate());
        QTRY_COMPARE_WITH_TIMEOUT(
            order.names, (QStringList{"upgradingDB", "upgradedDB", "loginSucceed"}), kWait);
        // 3 comes from the started road and 4 from the authentication; 6 and 7 follow while the
        // bundle is stored and the database upgraded. A 5 in the list would mean that the
        // connection was lost on the way.
        QCOMPARE(states, (QList<quint32>{3, 4, 6, 7}));
        QVERIFY(userSettings(QStringLiteral("u1001@localhost")).sendRecvReadReceipts);
        const QString token = m_manager->accessToken();
        QCOMPARE(token.size(), 32);
        QCOMPARE(selfName(), QStringLiteral("u1001"));
        // A first login has no previous account. relogin() shows the name appearing here after the
        // second authentication.
        QVERIFY(lastSelfName().isEmpty());
        QVERIFY(m_bundles.checkEntireKeyBundle("u1001"));
        // The mark of a running query must be lifted once the bundle is stored, or later queries
        // for this account would be taken for already running.
        QVERIFY(!m_bundles.isQuering("u1001"));
        // authenticate() asked for a login without reconnection, so it is the successful login
        // that turned this on.
        QVERIFY(m_manager->client()->configuration().autoReconnectionEnabled());
        // The steps have to come in this order, and saving the password is the last one. When none
        // is kept, its step is missing altogether instead of being called with an empty text.
        QStringList expected{"checkInternet", "activeTime:u1001"};
        if (keeps) expected << "password:u1001";
        QCOMPARE(m_steps.calls, expected);
        QCOMPARE(m_steps.savedPassword, keeps ? kPassword : QString());
        QVERIFY(!m_manager->messageManager()->isPaused());
        QVERIFY(!m_manager->presenceManager()->isPaused());
        QCOMPARE(m_xmpp->countSeen("keysbundlequery"), 1);

        // The token travels to the application server only, over HTTPS.
        AppServerStandIn app, other;
        QVERIFY(app.start() && other.start());
        OrvoNetWork::setExtraCaCertificates({app.caCertificate(), other.caCertificate()});
        app.setRow("/x", 200, "{}");
        other.setRow("/x", 200, "{}");
        server().appSrvHost = QStringLiteral("127.0.0.1");
        server().appSrvPort = app.port();
        int done = 0;
        // Counts failures as well as answers, so the wait ends even though the plain HTTP request
        // cannot succeed.
        auto count = [&done](QNetworkReply *) { ++done; };
        OrvoNetWork::httpsGet(app.hostPort() + "/x", {}, count);
        OrvoNetWork::httpsGet(other.hostPort() + "/x", {}, count);
        // A token header given by the caller takes the place of the session's own: the server must
        // see "mine" and not the login's token.
        OrvoNetWork::httpsGet(app.hostPort() + "/x", {}, count, 2, {{"X-Access-Token", "mine"}});
        // This one fails at the TLS port and does not become a request, so the application server
        // records two requests while four callbacks arrive.
        OrvoNetWork::httpGet(app.hostPort() + "/x", {}, count); // plain HTTP to a TLS port
        QTRY_COMPARE_WITH_TIMEOUT(done, 4, kWait);
        QList<QByteArray> sent; // the two requests may reach the server in either order
        for (const HttpTestServer::Request &r : app.requests()) sent << r.header("x-access-token");
        std::sort(sent.begin(), sent.end());
        QList<QByteArray> expectedTokens{token.toUtf8(), "mine"};
        std::sort(expectedTokens.begin(), expectedTokens.end());
        QCOMPARE(sent, expectedTokens);
        QVERIFY(!other.requests().first().hasHeader("x-access-token"));

        // Neither log holds the password or the token.
        const QString debugLog = log.text();
        // Proves that the log was really captured; otherwise the search for secrets below would
        // pass on an empty text. The query name in the trace does the same for the second log.
        QVERIFY(debugLog.contains("xmpp connection established."));
        m_manager->client()->logger()->flush(); // the trace is written by its own thread
        QFile trace(m_manager->client()->logger()->logFilePath());
        QVERIFY(trace.open(QIODevice::ReadOnly));
        const QString xmppLog = QString::fromUtf8(trace.readAll());
        QVERIFY(xmppLog.contains("keysbundlequery"));
        // The password was used by the login, the token is the session's own, and the key text
        // belongs to the bundle that came over the traced stream. All three passed close to the
        // logs and must be missing from both.
        for (const QString &secret :
             {kPassword, token, QString::fromLatin1(own.identity.first.toBase64())}) {
            QVERIFY2(!debugLog.contains(secret), qPrintable(secret));
            QVERIFY2(!xmppLog.contains(secret), qPrintable(secret));
        }
    }

    // A lost connection and a new authentication of the same account: reloginSucceed and
    // the fetch at once, no upgrade, no new bundle query.
    void relogin() {
        const TestSupport::E2EKeyBundle own = TestSupport::E2EKeyBundle::generate("u1001");
        m_xmpp->addRow("keysbundlequery",
                       LoginTest::keyBundleIqResult(LoginTest::keyBundleReply(own)));
        // The fetch waits for the roster before it goes on, so without this answer "allSync" would
        // not be reached. The {id} placeholder makes the answer match the request.
        m_xmpp->addRow("jabber:iq:roster",
                       "<iq type='result' id='{id}'><query xmlns='jabber:iq:roster'/></iq>");
        m_xmpp->setAutoAnswer(true);
        SignalOrder order(m_manager.get());
        QVERIFY(authenticate());
        // The first login must be complete, with all its three signals, before the connection is
        // cut; the lists are then emptied so that they show the second round only.
        QTRY_COMPARE_WITH_TIMEOUT(order.names.size(), 3, kWait);
        order.names.clear();
        m_steps.calls.clear();
        // Created after the first login, so the signal it waits for is the loss and not the
        // earlier connection.
        QSignalSpy changed(m_manager.get(), &XmppManager::connectionChanged);
        m_xmpp->abortConnection();
        QVERIFY(changed.wait(kWait));
        QCOMPARE(m_manager->orvoConnectState(), 5u); // automatic reconnection is on
        // The token ends with the connection it belonged to. The three managers checked here are
        // paused for as long as there is no connection.
        QVERIFY(m_manager->accessToken().isEmpty());
        QVERIFY(m_manager->iqManager()->isPaused());
        QCOMPARE(m_steps.calls, QStringList{"connectionLost"});
        QVERIFY(m_manager->messageManager()->isPaused());
        QVERIFY(m_manager->presenceManager()->isPaused());
        // The client comes back by itself.
        QVERIFY(m_xmpp->waitForConnections(2));
        // The second connection starts from nothing, so the server has to play the whole handshake
        // again. No login call is made here.
        QVERIFY(m_xmpp->negotiateTls() && m_xmpp->negotiateSasl() &&
                m_xmpp->negotiateBind("u1001@localhost/desktop-1"));
        // The whole list is compared, so this also shows that neither upgrade signal nor a second
        // loginSucceed came.
        QTRY_COMPARE_WITH_TIMEOUT(order.names, QStringList{"reloginSucceed"}, kWait);
        QCOMPARE(lastSelfName(), QStringLiteral("u1001"));
        QCOMPARE(m_manager->orvoConnectState(), 8u);
        QTRY_VERIFY_WITH_TIMEOUT(m_steps.calls.contains("allSync"), kWait);
        // The count covers both logins. The bundle is still in memory from the first, so the
        // second does not ask for it.
        QCOMPARE(m_xmpp->countSeen("keysbundlequery"), 1);
        QVERIFY(!m_manager->iqManager()->isPaused());
    }

    void noAccessToken() {
        TestSupport::LogCapture log;
        QSignalSpy changed(m_manager.get(), &XmppManager::connectionChanged);
        // The handler finds the token in these extended parameters, and emptying them makes it
        // look like a login that carried none. The handler then stops early: nothing is signalled,
        // no request is queued and the state does not move.
        m_manager->client()->configuration().setExtendParams({});
        m_manager->onXmppConnected();
        QVERIFY(log.contains("xmpp login success, but no access token."));
        QVERIFY(changed.isEmpty());
        QCOMPARE(m_manager->iqManager()->taskCount(), 0);
        QVERIFY(m_manager->accessToken().isEmpty());
        QCOMPARE(m_manager->orvoConnectState(), 0u);
    }

    // Failed answers are retried at once up to attempt 6; then one failure signal.
    void keyBundleRetries_data() {
        // Each row is an answer that cannot be used, for a different reason, and all of them must
        // lead to the same retries.
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("error answer") << QByteArray("<iq type='error' id='{id}'/>");
        QTest::newRow("server code") << LoginTest::keyBundleIqResult(
            LoginTest::keyBundleReply(TestSupport::E2EKeyBundle::generate("u1001"), -1, 5));
        // In the row after this one, 57 is the one-time key sent without its public half; the log
        // line checked at the end of the test names it.
        QTest::newRow("no result field") << LoginTest::keyBundleIqResult("");
        QTest::newRow("one-time key without its public half") << LoginTest::keyBundleIqResult(
            LoginTest::keyBundleReply(TestSupport::E2EKeyBundle::generate("u1001"), 57));
    }
    void keyBundleRetries() {
        QFETCH(QByteArray, reply);
        // The same answer is given every time, so the retries can end only by their limit.
        m_xmpp->addRow("keysbundlequery", reply);
        m_xmpp->setAutoAnswer(true);
        QSignalSpy failed(m_manager.get(), &XmppManager::queryMyKeyBundleFiled);
        TestSupport::LogCapture log;
        QVERIFY(authenticate());
        QVERIFY(failed.wait(kWait));
        QVERIFY(log.contains("query my key bundle! failed Times:6"));
        // Gives a surplus retry or a second signal time to show up before the counts are taken.
        QTest::qWait(50);
        QCOMPARE(failed.count(), 1);
        // Attempts are numbered from 0, so stopping after attempt 6 makes seven queries: the first
        // one and six retries.
        QCOMPARE(m_xmpp->countSeen("keysbundlequery"), 7);
        // The state stays where the authentication left it, without going on to 6, since the
        // upgrade needs the stored bundle.
        QCOMPARE(m_manager->orvoConnectState(), 4u);
        // The mark is lifted after the last failure too, so a later query is possible.
        QVERIFY(!m_bundles.isQuering("u1001"));
        // The storing is not undone on failure: a bundle broken at one key leaves the head key
        // behind, yet is not reported as complete. One log line for each of the seven answers
        // shows that every retry got as far as the broken key.
        if (QTest::currentDataTag() == QLatin1String("one-time key without its public half")) {
            // The keys before the broken one stay stored.
            QVERIFY(!m_bundles.checkEntireKeyBundle("u1001"));
            QVERIFY(!m_bundles.headKey("u1001", "u1001").isEmpty());
            QCOMPARE(log.text().count("lack of ot public key 57."), 7);
        }
    }

    // With the whole own bundle in memory and the session online nothing happens.
    void keyBundleKnownWhenOnline() {
        // Three conditions are set up by hand in place of a login: the bundle is complete, the own
        // name is known and the state is 10.
        TestSupport::E2EKeyBundle::generate("u1001").loadEntire(m_bundles);
        setSelf("u1001");
        m_manager->updateOrvoConnectState(10);
        SignalOrder order(m_manager.get());
        // True means that the bundle is available. No request is queued, and the state must not
        // fall back from 10 to that of an upgrade.
        QVERIFY(m_manager->queryMyKeyBundle(0));
        QCOMPARE(m_manager->iqManager()->taskCount(), 0);
        QVERIFY(order.names.isEmpty());
        QCOMPARE(m_manager->orvoConnectState(), 10u);
    }

    // The roster: a removal from another account is refused by the roster; the fetch chain
    // goes on once the roster is there; presences give the online status.
    void rosterAndPresences() {
        m_xmpp->addRow("jabber:iq:roster",
                       "<iq type='result' id='{id}'><query xmlns='jabber:iq:roster'>"
                       "<item jid='u5@localhost' subscription='both'/></query></iq>");
        m_xmpp->setAutoAnswer(true);
        QVERIFY(authenticate());
        // Set after the login and before the fetch, which is the part under test here.
        m_steps.contacts = QStringList{"u5"};
        m_steps.calls.clear();
        SignalOrder order(m_manager.get());
        // Called directly, so that the test does not depend on the bundle and upgrade steps before
        // it. State 8 is set at once, while the rest of the chain waits for the roster's answer.
        m_manager->startFetch();
        QCOMPARE(m_manager->orvoConnectState(), 8u);
        QTRY_VERIFY_WITH_TIMEOUT(m_steps.calls.contains("allSync"), kWait);

        // It ends the iq element that each of the two sends below opens for itself.
        const QByteArray removal = "<query xmlns='jabber:iq:roster'><item jid='u5@localhost' "
                                   "subscription='remove'/></query></iq>";
        // The refused removal is sent first. The stream is read in order, so once the second one
        // has taken effect the first has been handled too, and a count of one proves that it was
        // ignored. A push without a sender counts as coming from the own account.
        m_xmpp->send("<iq type='set' id='push1' from='u9@localhost/x'>" + removal);
        m_xmpp->send("<iq type='set' id='push2'>" + removal);
        QTRY_VERIFY_WITH_TIMEOUT(m_steps.calls.contains("remove:u5"), kWait);
        QCOMPARE(m_steps.calls.count("remove:u5"), 1);

        int updated = 0;
        connect(m_manager.get(), &XmppManager::peersUserUpdated, this, [&updated] { ++updated; });
        // No presence has come from u5 yet; being in the roster alone does not make a contact
        // available.
        QCOMPARE(m_manager->userOnlineDeviceStatus("u5").second, QStringLiteral("[Unavailable]"));
        // One resource is gone and another is there, so the contact counts as online through the
        // phone. The own account's other device is mixed in as something that must not affect u5.
        m_xmpp->send("<presence from='u5@localhost/desktop-a' type='unavailable'/>"
                     "<presence from='u5@localhost/phone'/>"
                     "<presence from='u1001@localhost/other'/>");
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->userOnlineDeviceStatus("u5"),
                                  qMakePair(true, QStringLiteral("[Mobile Available]")), kWait);
        // Now both resources are available, and the desktop is the one shown.
        m_xmpp->send("<presence from='u5@localhost/desktop-a'/>");
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->userOnlineDeviceStatus("u5"),
                                  qMakePair(true, QStringLiteral("[Desktop Available]")), kWait);
        QVERIFY(m_manager->userIsOnline("u5"));
        QVERIFY(!m_manager->userIsOnline("u6"));
        QCOMPARE(m_manager->userOnlineDeviceStatus("u6").second, QStringLiteral("[Unavailable]"));
        QVERIFY(updated >= 2); // u5's changes, never the own account's

        // Going online: the plain available presence, state 10.
        QSignalSpy online(m_manager.get(), &XmppManager::xmppOnline);
        // Removes earlier traffic from the record, so that the presence found below is the one
        // sent by online().
        m_xmpp->takeReceived();
        QVERIFY(m_manager->online());
        QCOMPARE(online.count(), 1);
        QCOMPARE(m_manager->orvoConnectState(), 10u);
        QVERIFY(m_xmpp->waitForReceived("<presence"));
    }

    // The scripted server reflects a chat message from the own account with its timestamp
    // and the next sequence number, then confirms it with a server receipt.
    void scriptedReflection() {
        QVERIFY(authenticate());
        // The receipt's namespace is built from the deployment's base, and the server and the last
        // check use the same value.
        const QString receipts = DeploymentSettings::namespaceBase() +
                                 QStringLiteral("/protocol/xmpp/extend/server-receipts");
        // 41 is the first sequence number the server hands out; the reflected message has to carry
        // it.
        m_xmpp->setReflection("u1001@localhost/desktop-1", XmppProperties::xmlns(), receipts, 41);
        m_xmpp->setAutoAnswer(true);
        // The message manager consumes what it reads; a tap ahead of it sees the stream.
        auto *tap = new MessageTap;
        QVERIFY(m_manager->client()->insertExtension(0, tap));
        QList<JxMessage> &got = tap->got;
        JxMessage message;
        message.setTo(QStringLiteral("u5@localhost"));
        message.setId(QStringLiteral("m-1"));
        message.setBody(QStringLiteral("hello"));
        // The message's own properties travel as an extension, and the server adds the sequence
        // number and the timestamp to the reflected copy. The id repeats the stanza's.
        XmppProperties properties(XmppProperty(QStringLiteral("message.prop.id"), "m-1"));
        message.setExtensions({properties.element()});
        QVERIFY(m_manager->client()->sendPacket(message));
        // One message sent gives two received: the reflection and then the receipt.
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 2, kWait);
        QCOMPARE(got.at(0).from(), QStringLiteral("u1001@localhost/desktop-1"));
        QCOMPARE(got.at(0).body(), QStringLiteral("hello"));
        XmppProperties reflected;
        QVERIFY(reflected.parse(got.at(0).extensions().value(0)));
        QCOMPARE(reflected.property("message.prop.seqNo").propertyValue(), QStringLiteral("41"));
        QVERIFY(reflected.property("message.prop.timestamp").propertyValue().toLongLong() > 0);
        QCOMPARE(got.at(1).from(), QStringLiteral("localhost"));
        // value(0) gives an empty element when there is no extension, so a missing receipt fails
        // the comparison below instead of reading past the end of the list.
        const JxElement received = got.at(1).extensions().value(0);
        QCOMPARE(received.tagName(), QStringLiteral("received"));
        QCOMPARE(received.attribute("id"), QStringLiteral("m-1"));
        QCOMPARE(received.attribute("xmlns"), receipts);
    }

    // ---- connection errors ----

    void streamErrors_data() {
        // An error is reported through one of two signals, and the other column holds 0.
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<int>("login");  // loginFailed code, or 0
        QTest::addColumn<int>("stream"); // xmppStreamError code, or 0
        QTest::addColumn<QString>("text");
        // The reason for a conflict travels as a serialised protobuf record in base64.
        wire::EndSessionInfo end;
        end.set_sessionendreason(wire::KICK);
        end.set_description("Signed in on another desktop");
        const QByteArray endText = QByteArray::fromStdString(end.SerializeAsString()).toBase64();
        // The blank and the line end around the record are there on purpose: they must not keep it
        // from being decoded.
        QTest::newRow("conflict with its record")
            << FakeXmppServer::conflictStreamError(" " + endText + "\n") << 0 << 1
            << "Signed in on another desktop";
        QTest::newRow("conflict without a record")
            << FakeXmppServer::streamError("conflict") << 0 << 1 << "";
        // An undecodable record costs only the text. The conflict itself is still reported with
        // the same code.
        QTest::newRow("conflict with a broken record")
            << FakeXmppServer::conflictStreamError("!!notbase64") << 0 << 1 << "";
        // This error alone goes out as loginFailed, because the credentials are at fault and not
        // the stream.
        QTest::newRow("not authorised") << FakeXmppServer::streamError("not-authorized") << 9999
                                        << 0 << "Invalid password. Please try again.";
        QTest::newRow("other") << FakeXmppServer::streamError("system-shutdown") << 0 << 999 << "";
    }
    void streamErrors() {
        QFETCH(QByteArray, error);
        QFETCH(int, login);
        QFETCH(int, stream);
        QFETCH(QString, text);
        QVERIFY(authenticate());
        // Created after the login, so they hold nothing but the effects of the error sent next.
        QSignalSpy failed(m_manager.get(),
                          QOverload<XmppAuthFailCode, QString>::of(&XmppManager::loginFailed));
        QSignalSpy streamError(m_manager.get(), &XmppManager::xmppStreamError);
        m_xmpp->send(error);
        QVERIFY(QTest::qWaitFor([&] { return failed.count() + streamError.count() > 0; }, kWait));
        // 5 and not 2, because the successful login turned automatic reconnection on.
        QCOMPARE(m_manager->orvoConnectState(), 5u);
        if (login) {
            // The stream's end that follows the error is a lost connection of its own.
            QVERIFY(failed.count() >= 1);
            QCOMPARE(int(failed.at(0).at(0).value<XmppAuthFailCode>()), login);
            QCOMPARE(failed.at(0).at(1).toString(), text);
        } else {
            QCOMPARE(streamError.count(), 1);
            QCOMPARE(int(streamError.at(0).at(0).value<XmppStreamError>()), stream);
            QCOMPARE(streamError.at(0).at(1).toString(), text);
        }
    }

    // Server data that the stream reader refuses comes again on every reconnect: the user is
    // told, the log says it once, and the reconnects wait longer from the second one on.
    void unreadableServerData() {
        TestSupport::LogCapture log;
        QSignalSpy failed(m_manager.get(),
                          QOverload<XmppAuthFailCode, QString>::of(&XmppManager::loginFailed));
        // authenticate() is not used, since the loop below plays the handshake itself, once for
        // each connection.
        QVERIFY(m_manager->passwordLogin(QStringLiteral("u1001"), kPassword,
                                         QStringLiteral("desktop-1"), true));
        const QString text =
            QStringLiteral("The server's data could not be read. Retrying later...");
        for (int round = 1; round <= 2; ++round) {
            QVERIFY(m_xmpp->negotiateTls() && m_xmpp->negotiateSasl() &&
                    m_xmpp->negotiateBind(QStringLiteral("u1001@localhost/desktop-1")));
            // The refused data must arrive on a finished session, otherwise it would be a failed
            // login instead.
            QTRY_VERIFY_WITH_TIMEOUT(m_manager->client()->state() == JxClient::ConnectedState,
                                     kWait);
            // In the first round nothing has been refused yet. In the second the mark may still be
            // standing from the first.
            QVERIFY(!m_manager->serverDataRefused() || round > 1);
            failed.clear();
            // The entity is not declared anywhere, which makes the XML unreadable for the parser.
            m_xmpp->send("<iq type='result' id='x'><q>&unknown;</q></iq>");
            QVERIFY(failed.count() || failed.wait(kWait));
            QCOMPARE(failed.first().at(0).value<XmppAuthFailCode>(), XmppAuthFailConnection);
            QCOMPARE(failed.first().at(1).toString(), text);
            QVERIFY(m_manager->serverDataRefused());
            QCOMPARE(m_manager->orvoConnectState(), 5u);
            // The first refusal is followed by a reconnect, which supplies the connection for
            // round two. After the second the client is waiting, so there is no third connection
            // to wait for.
            if (round == 1) QVERIFY(m_xmpp->waitForConnections(2));
        }
        // Two refusals but one line in the log; the user was told both times.
        QCOMPARE(log.text().count(QStringLiteral("the server's data could not be read")), 1);
        auto *timer =
            m_manager->client()->findChild<QTimer *>(QStringLiteral("jx_reconnection_timer"));
        // The timer is found by its object name and has to be running: the wait is longer, but
        // reconnecting has not been given up.
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 5000);
        m_manager->logout(true);
    }

    // A socket error reports the current text, which is cleared shortly after; a keep-alive
    // error reports none. The state follows the reconnection switch.
    void socketAndKeepAlive() {
        QSignalSpy failed(m_manager.get(),
                          QOverload<XmppAuthFailCode, QString>::of(&XmppManager::loginFailed));
        JxConfiguration &c = m_manager->client()->configuration();
        c.setAutoReconnectionEnabled(true);
        // Puts a text in place for the socket error to report. This kind of failure leaves
        // reconnection on, which the expected state 5 depends on.
        m_manager->onSaslError("failed-sessionsexceeded");
        QCOMPARE(m_manager->lastErrorText(), QStringLiteral("Maximum login sessions exceeded."));
        // Drops the signal of the failure above, so that the count of one belongs to the socket
        // error.
        failed.clear();
        m_manager->onXmppError(JxClient::SocketError, QDomElement());
        QCOMPARE(m_manager->orvoConnectState(), 5u);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).value<XmppAuthFailCode>(), XmppAuthFailConnection);
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("Maximum login sessions exceeded."));
        // The text has to be gone before the next part, where an empty text is expected for
        // another reason.
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->lastErrorText().isEmpty(), kWait);
        // With the switch off, the same kind of loss leads to state 2 instead of 5.
        c.setAutoReconnectionEnabled(false);
        m_manager->onXmppError(JxClient::KeepAliveError, QDomElement());
        QCOMPARE(m_manager->orvoConnectState(), 2u);
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.at(1).at(1).toString(), QString());
    }

    // The rows cover three things that follow from one failure text: the code, the words shown and
    // whether reconnecting goes on. Failures that may pass by themselves, such as a locked
    // account, leave the switch on; rejected credentials turn it off, as trying again would fail
    // in the same way.
    void saslFailures_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("mechanism");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<int>("code"); // -1: nothing emitted
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("reconnectAfter");
        const QString pwd = "PRIO-JMPWIMO-IMUSTVHLW-HPF";
        const QString zira = "ZIRA-DESKTOP";
        QTest::newRow("notauth, code road, automatic")
            << QByteArray("result=\"failed-notauth\"") << zira << true << 401
            << "Invalid code. Please try again." << false;
        QTest::newRow("notauth, password road")
            << QByteArray("result=\"failed-notauth\"") << pwd << true << 401
            << "Invalid password. Please try again." << false;
        // No signal is emitted when the login is not automatic, but the text is still kept for
        // lastErrorText().
        QTest::newRow("notauth, started by the user")
            << QByteArray("result=\"failed-notauth\"") << zira << false << -1
            << "Invalid code. Please try again." << false;
        QTest::newRow("sessions exceeded") << QByteArray("failed-sessionsexceeded") << pwd << true
                                           << 998 << "Maximum login sessions exceeded." << true;
        QTest::newRow("locked") << QByteArray("failed-accountlocked") << pwd << true << 403
                                << "User is locked. Please try again later." << true;
        QTest::newRow("conflict") << QByteArray("failed-conflict:x") << pwd << true << 409
                                  << "Login conflict. Please try again later." << true;
        // Within an errorinfo record the number decides the code: 12 gives 1001, 7 gives 998 and
        // the other numbers tried here give 401. All of them turn reconnection off, even 7,
        // although the keyword form for too many sessions leaves it on.
        QTest::newRow("errorinfo upgrade")
            << j("errorinfo={'errorcode':12,'description':'Please upgrade'}") << pwd << true << 1001
            << "Please upgrade" << false;
        QTest::newRow("errorinfo sessions")
            << j("errorinfo={'errorcode':7,'description':'Too many'}") << pwd << true << 998
            << "Too many" << false;
        QTest::newRow("errorinfo other code") << j("errorinfo={'errorcode':3,'description':'No'}")
                                              << pwd << true << 401 << "No" << false;
        // A record that cannot be read counts as rejected credentials, and its empty text replaces
        // the earlier one.
        QTest::newRow("errorinfo not JSON")
            << QByteArray("errorinfo={broken}") << pwd << true << 401 << "" << false;
        // Both forms in one text: the keyword decides the code and the reconnection, while the
        // record supplies the words in place of the built-in ones.
        QTest::newRow("locked with a server description")
            << j("failed-accountlocked errorinfo={'errorcode':1,'description':'Ask HR'}") << pwd
            << true << 403 << "Ask HR" << true;
        // Nothing is recognised, so the code is 0, the switch stays as it was and the text of the
        // failure before remains.
        QTest::newRow("unknown form")
            << QByteArray("something else") << pwd << true << 0 << "previous" << true;
    }
    void saslFailures() {
        QFETCH(QByteArray, text);
        QFETCH(QString, mechanism);
        QFETCH(bool, automatic);
        QFETCH(int, code);
        QFETCH(QString, description);
        QFETCH(bool, reconnectAfter);
        // A reference to the live configuration, so the value the handler writes can be read back
        // through it at the end.
        JxConfiguration &c = m_manager->client()->configuration();
        c.setSaslAuthMechanism(mechanism);
        c.setAutoReconnectionEnabled(automatic);
        // An earlier text, kept by a form that sets none.
        c.setAutoReconnectionEnabled(true);
        // The call that plants the earlier text turns reconnection off itself, so the row's value
        // has to be set again on the next line.
        m_manager->onSaslError(j("errorinfo={'errorcode':1,'description':'previous'}"));
        c.setAutoReconnectionEnabled(automatic);
        // Created after the planted failure, whose signal would otherwise be counted.
        QSignalSpy failed(m_manager.get(),
                          QOverload<XmppAuthFailCode, QString>::of(&XmppManager::loginFailed));
        m_manager->onSaslError(text);
        QCOMPARE(failed.count(), code < 0 ? 0 : 1);
        if (code >= 0) {
            QCOMPARE(int(failed.at(0).at(0).value<XmppAuthFailCode>()), code);
            QCOMPARE(failed.at(0).at(1).toString(), description);
        }
        QCOMPARE(m_manager->lastErrorText(), description);
        // A failure can turn the switch off but not on: with automatic false the result is false
        // whatever the row says about reconnecting.
        QCOMPARE(c.autoReconnectionEnabled(), automatic && reconnectAfter);
    }

    // The failure text comes through the real mechanism and stream.
    void saslFailureThroughTheStream() {
        QSignalSpy failed(m_manager.get(),
                          QOverload<XmppAuthFailCode, QString>::of(&XmppManager::loginFailed));
        // An automatic login (reconnection on) reports; the text is the server's.
        QVERIFY(m_manager->login("u1001", "123456", "desktop-1", "sess", true));
        // The TLS part has to succeed, because the login data is exchanged only after it.
        QVERIFY(m_xmpp->negotiateTls());
        QVERIFY(m_xmpp->negotiateSaslFailure("result=\"failed-accountlocked\""));
        QVERIFY(failed.wait(kWait));
        // The same code as in the "locked" row of saslFailures(), where the handler is called
        // directly with the text.
        QCOMPARE(failed.at(0).at(0).value<XmppAuthFailCode>(), XmppAuthFailAccountLocked);
    }

    // A server whose chain no pinned authority vouches for: the handshake fails, nothing is
    // authenticated, and an untrusted chain ends the session for good.
    void untrustedXmppServer() {
        // The same host name under a different authority, so the name matches and only the trust
        // is missing.
        const TestCertificates stranger = TestCertificates::generate("localhost", "Stranger CA");
        // Replaces the identity given in init(); this works because no client has connected yet.
        // The pinned authority stays that of m_certs.
        m_xmpp->setIdentity(stranger.leaf.certificate(), stranger.leaf.key(),
                            {stranger.ca.certificate()});
        QSignalSpy fatal(m_manager.get(), &XmppManager::sslFatalError);
        QSignalSpy sslErrors(m_manager->client(), &JxClient::sslErrors);
        // Starting the login still succeeds, since the certificate is seen only during the
        // handshake.
        QVERIFY(m_manager->passwordLogin("u1001", kPassword, "desktop-1", false));
        QVERIFY(!m_xmpp->negotiateTls());
        QVERIFY(m_xmpp->waitForDisconnected());
        QTRY_VERIFY_WITH_TIMEOUT(!sslErrors.isEmpty(), kWait);
        QVERIFY(m_manager->client()->state() != JxClient::ConnectedState);
        // No token may be taken from a connection that was not authenticated.
        QVERIFY(m_manager->accessToken().isEmpty());
        // The TLS library decides which errors it reports for such a chain, so the expectation is
        // derived from the list it gave. With CertificateUntrusted in it, one sslFatalError and
        // state 2 must follow; without it, the failed handshake is the whole effect.
        bool untrusted = false;
        for (const QList<QVariant> &call : sslErrors) {
            for (const QSslError &e : call.at(0).value<QList<QSslError>>())
                untrusted = untrusted || e.error() == QSslError::CertificateUntrusted;
        }
        QCOMPARE(fatal.count(), untrusted ? 1 : 0);
        if (untrusted) QCOMPARE(m_manager->orvoConnectState(), 2u);
    }

    // The pin check's verdict: an untrusted chain ends the session with sslFatalError and
    // a forced logout; other certificate errors are left to the failed handshake.
    void sslErrorKinds() {
        QSignalSpy fatal(m_manager.get(), &XmppManager::sslFatalError);
        QSignalSpy out(m_manager.get(), &XmppManager::logoutSucceed);
        // The session is not ended here by the handler; the handshake fails anyway on such an
        // error.
        m_manager->onSslErrors({QSslError(QSslError::HostNameMismatch)});
        QCOMPARE(fatal.count(), 0);
        // One untrusted entry is enough, wherever it stands in the list, and two errors in one
        // list still give a single signal and a single logout.
        m_manager->onSslErrors(
            {QSslError(QSslError::CertificateExpired), QSslError(QSslError::CertificateUntrusted)});
        QCOMPARE(fatal.count(), 1);
        QCOMPARE(out.count(), 1);
        QCOMPARE(m_manager->orvoConnectState(), 2u);
    }

    // -2 and -1 have texts of their own; other codes, 5 here, fall back to the general one.
    void errorTexts() {
        QCOMPARE(orvoErrorCodeToString(-2),
                 QStringLiteral("Service not responding, check your network and try again later."));
        QCOMPARE(orvoErrorCodeToString(-1), QStringLiteral("Server error, please try later."));
        QCOMPARE(orvoErrorCodeToString(5), QStringLiteral("Unknown Error"));
    }

    // Logout clean-up: the records, the registries, the own name and the bundles; the
    // previous own name stays.
    void resetData() {
        TestSupport::E2EKeyBundle::generate("u1001").loadEntire(m_bundles);
        // Both names get the same value, so that what is left afterwards shows which of the two
        // was cleared.
        setSelf("u1001");
        setLastSelf("u1001");
        m_manager->addUserSubscription("u5", "hi");
        // Created after the subscription was added, so the one signal it counts comes from the
        // clean-up.
        QSignalSpy inform(m_manager.get(), &XmppManager::userAndGroupInform);
        Xmpp::reset();
        QCOMPARE(inform.count(), 1);
        // The stored records are cleared by way of the installed steps, and nothing else may be
        // called on them.
        QCOMPARE(m_steps.calls, QStringList{"resetData"});
        QVERIFY(selfName().isEmpty());
        QCOMPARE(lastSelfName(), QStringLiteral("u1001"));
        QVERIFY(!m_bundles.checkEntireKeyBundle("u1001"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
