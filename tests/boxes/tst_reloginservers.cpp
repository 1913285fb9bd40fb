// The re-login boxes on the application's own road against real servers: the code box's
// desktop-login request over verified HTTPS to the application server's stand-in (and not to
// a server whose certificate no trusted authority signed), its code proved to Prosody; the
// password box refused by Prosody with the wrong password and signed in with the right one;
// and none of the codes, the session id or the passwords in the debug log.

#include "BoxLayerWorld.h"
#include "boxes/ReloginBoxes.h"
#include "core/settings.h"
#include "core/types.h"
#include "core/version.h"
#include "lang/lang.h"
#include "servers/AppServerStandIn.h"
#include "servers/ProsodyServer.h"
#include "servers/service/ServiceBundles.h"
#include "session/login/LoginSettings.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/registry/AccountManager.h"
#include "support/LogCapture.h"
#include "support/ProsodySession.h"
#include "ui/boxes/LayeredWidget.h"
#include "ui/images/images.h"
#include "ui/inputs/inputfield.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"
#include "xmpp/JxClient.h"

#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using TestServers::AppServerStandIn;
using TestServers::ProsodyServer;

namespace {

constexpr int kWaitMs = 20000; // only a bound for waiting

void makeCurrent(const QString &user) {
    XmppStorage::AccountManager *accounts = XmppStorage::AccountManager::shareInstance();
    accounts->saveAccount(user);
    accounts->setCurrentUser(user);
}

// The keys of a recorded GET's query, in the order they came.
QStringList queryKeys(const QByteArray &target) {
    const QUrlQuery query(QString::fromUtf8(target.mid(target.indexOf('?') + 1)));
    QStringList keys;
    for (const auto &item : query.queryItems()) keys << item.first;
    return keys;
}

} // namespace

class TestReloginServers : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    BoxLayerWorld _world;
    AppServerStandIn _app;
    std::unique_ptr<Xmpp::XmppManager> _manager;

private slots:
    void initTestCase() {
        _world.start();
        qRegisterMetaType<XmppAuthFailCode>();
        QVERIFY(_app.start());
        OrvoNetWork::setExtraCaCertificates({_app.caCertificate()});
    }
    void cleanupTestCase() {
        OrvoNetWork::setExtraCaCertificates({});
        LoginSettings::reset();
        Xmpp::server().clear();
        clearAllImages();
    }
    void init() {
        Xmpp::server().clear();
        Xmpp::server().appSrvHost = QStringLiteral("127.0.0.1");
        Xmpp::server().appSrvPort = _app.port();
        Xmpp::server().xmppHost = QStringLiteral("127.0.0.1");
        Xmpp::server().xmppPort = 1; // nothing listens until a test starts Prosody
        Xmpp::server().xmppDomain = QStringLiteral("localhost");
        _manager = std::make_unique<Xmpp::XmppManager>();
        _world.enter();
    }
    void cleanup() {
        _world.leave();
        _manager->client()->disconnectFromServer();
        _manager.reset();
    }

    // The request leaves over TLS the client verified: the stand-in records the GET with
    // exactly the five keys of the saved account; a server with a certificate of an authority
    // nobody trusts never sees a request, and the box tells the failure.
    void codeRequestOverVerifiedTls() {
        makeCurrent(QStringLiteral("u13800138001"));
        _app.setRow("/app/desktopLogin", 200, R"({"return_code":0,"sessionId":"sess-box-1"})");
        const int before = _app.requestsTo("/app/desktopLogin").size();
        auto *box = _world.show(new loginCodeVerifyBox(), true);
        QTRY_COMPARE_WITH_TIMEOUT(box->sessionId(), QStringLiteral("sess-box-1"), kWaitMs);
        const auto requests = _app.requestsTo("/app/desktopLogin");
        QCOMPARE(requests.size(), before + 1);
        QCOMPARE(requests.last().method, QByteArray("GET"));
        QCOMPARE(queryKeys(requests.last().path),
                 (QStringList{"appVersion", "deviceName", "platform", "resource", "username"}));
        const QUrlQuery query(
            QString::fromUtf8(requests.last().path.mid(requests.last().path.indexOf('?') + 1)));
        QCOMPARE(query.queryItemValue(QStringLiteral("username")), QStringLiteral("u13800138001"));
        QVERIFY(query.queryItemValue(QStringLiteral("appVersion"))
                    .startsWith(QString::fromLatin1(appVersionStr())));

        AppServerStandIn stranger; // a certificate authority of its own, not trusted
        QVERIFY(stranger.start());
        stranger.setRow("/app/desktopLogin", 200, R"({"return_code":0,"sessionId":"sess-evil"})");
        Xmpp::server().appSrvPort = stranger.port();
        box->requestButton()->clicked();
        QTRY_COMPARE_WITH_TIMEOUT(box->errorText(), QString(lang(lng_server_error)), kWaitMs);
        QCOMPARE(box->sessionId(), QStringLiteral("sess-box-1"));
        QVERIFY(stranger.requests().isEmpty());
    }

    // The session id the request returned and the code the phone shows sign in on Prosody; a
    // wrong code is refused there and shows in the error line. Neither code nor the session
    // id reaches the debug log.
    void codeRoadOnProsody() {
        if (!ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        ProsodyServer prosody;
        ProsodyServer::Account account;
        account.user = QStringLiteral("u13800138002");
        account.password = QStringLiteral("pw-unused-2");
        account.sessionId = QStringLiteral("sess-box-2");
        account.code = QStringLiteral("73519");
        QVERIFY2(startProsodyFor(prosody, account), qPrintable(prosody.errorString()));
        makeCurrent(account.user);
        _app.setRow("/app/desktopLogin", 200, R"({"return_code":0,"sessionId":"sess-box-2"})");
        LogCapture log;

        auto *box = _world.show(new loginCodeVerifyBox(), true);
        QTRY_COMPARE_WITH_TIMEOUT(box->sessionId(), account.sessionId, kWaitMs);
        box->field()->setText(QStringLiteral("19375"));
        box->submitButton()->clicked();
        QTRY_COMPARE_WITH_TIMEOUT(box->errorText(), QString(lang(lng_bad_passcode)), kWaitMs);
        QVERIFY(prosody.loggedAccessTokens().isEmpty());

        box->field()->setText(account.code);
        QVERIFY(box->errorText().isEmpty());
        box->submitButton()->clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!prosody.loggedAccessTokens().isEmpty(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            prosody.log().contains(QStringLiteral("Authenticated as u13800138002@")), kWaitMs);

        // The log is written (the request's result is in it), but no secret is.
        QVERIFY(log.contains(QStringLiteral("desktopLoginRequestResult")));
        for (const QString &secret : {account.code, QStringLiteral("19375"), account.sessionId})
            QVERIFY2(!log.contains(secret), qPrintable(secret));
    }

    // Prosody refuses a wrong password: "Invalid password. Please try again." under the
    // field; the right one with "Store Password" signs the saved account in, the session's
    // bootstrap answered by the service's module, and the box closes with the password kept
    // for 100 years. Neither password reaches the log.
    void passwordRoadOnProsody() {
        if (!ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        ProsodyServer prosody;
        prosody.setExtraModules({QStringLiteral("tessaly_service")});
        ProsodyServer::Account account;
        account.user = QStringLiteral("u13800138003");
        account.password = QStringLiteral("Right-pw-83");
        QVERIFY2(startProsodyFor(prosody, account), qPrintable(prosody.errorString()));
        const QByteArray bundle = TestServers::serviceNewBundle();
        QVERIFY(prosody.writeStore(
            QStringLiteral("tessaly_bundles"), account.user,
            QStringLiteral("{ [\"bundle\"] = %1; }").arg(ProsodyServer::luaString(bundle))));
        makeCurrent(account.user);
        LogCapture log;

        auto *box = _world.show(new loginPasswordBox(), true);
        box->field()->setText(QStringLiteral("Wrong-pw-38"));
        box->loginButton()->clicked();
        QTRY_COMPARE_WITH_TIMEOUT(box->errorText(),
                                  QStringLiteral("Invalid password. Please try again."), kWaitMs);
        QVERIFY(prosody.loggedAccessTokens().isEmpty());

        // Typed: the error line goes with the first key.
        box->field()->setText(QString());
        QTest::keyClicks(box->field(), account.password);
        QVERIFY(box->errorText().isEmpty());
        box->storeCheckbox()->setChecked(true);
        QSignalSpy closed(box, &LayeredWidget::closed);
        box->loginButton()->clicked();
        QTRY_VERIFY_WITH_TIMEOUT(
            prosody.log().contains(QStringLiteral("Authenticated as u13800138003@")), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, kWaitMs);
        QCOMPARE(XmppStorage::AccountManager::shareInstance()->userPasswordDuration(account.user),
                 loginPasswordBox::kStoredPasswordMs);

        QVERIFY(!log.text().isEmpty());
        for (const QString &secret : {account.password, QStringLiteral("Wrong-pw-38")})
            QVERIFY2(!log.contains(secret), qPrintable(secret));
    }
};

QTEST_MAIN(TestReloginServers)
#include "tst_reloginservers.moc"
