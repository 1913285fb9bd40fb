// The interim sign-in form under the offscreen platform, with the real session manager: the
// user name an account gives, what a submission refuses before it starts, the account it
// remembers and the road it starts, the failure texts, the refusal of a server that is not
// discovered, a real failed connection and a real refusal by Prosody shown as their texts.
// (A real sign-in through the form is tst_standin's.)

#include "app/ConnectingWidget.h"
#include "app/SignInForm.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "core/types.h"
#include "lang/lang.h"
#include "servers/ProsodyServer.h"
#include "session/login/LoginSettings.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/registry/AccountManager.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

const QString kPasswordMechanism = QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF");

// The form on its own, with the session manager of the test.
struct FormWorld {
    Xmpp::XmppManager manager;
    SignInForm form{nullptr};

    FormWorld() {
        form.resize(1000, 580);
        form.show();
    }
    void type(const QString &account, const QString &password) {
        form.accountField()->setText(account);
        form.passwordField()->setText(password);
    }
};

} // namespace

class SignInFormTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        qRegisterMetaType<XmppAuthFailCode>();
    }
    void cleanupTestCase() { _env.reset(); }
    void cleanup() {
        Xmpp::server().clear();
        XmppStorage::AccountManager::shareInstance()->setCurrentUser(QString());
    }

    void loginUsername_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("user");
        QTest::newRow("printed") << "u1001"
                                 << "u1001";
        QTest::newRow("digits") << "1001"
                                << "u1001";
        QTest::newRow("spaced phone") << " 138 1234 5678 "
                                      << "u13812345678";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks") << "   "
                                << "";
    }
    void loginUsername() {
        QFETCH(QString, account);
        QFETCH(QString, user);
        QCOMPARE(SignInForm::loginUsername(account), user);
    }

    void failureText_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("text");
        QTest::newRow("401") << 401 << "" << QString(lang(lng_bad_password));
        QTest::newRow("403") << 403 << "" << QString(lang(lng_user_locked));
        QTest::newRow("409") << 409 << "" << QString(lang(lng_user_conflict));
        QTest::newRow("998") << 998 << "" << QString(lang(lng_max_login_sessions));
        QTest::newRow("1002") << 1002 << "" << QString(lang(lng_bad_access_token));
        QTest::newRow("1003") << 1003 << "" << QString(lang(lng_bad_server_platform));
        QTest::newRow("9999") << 9999 << "" << QString(lang(lng_bad_network));
        QTest::newRow("unlisted") << 1001 << ""
                                  << "";
        QTest::newRow("the server's words") << 9999 << "Account frozen."
                                            << "Account frozen.";
    }
    void failureText() {
        QFETCH(int, code);
        QFETCH(QString, description);
        QFETCH(QString, text);
        QCOMPARE(SignInForm::failureText(XmppAuthFailCode(code), description), text);
    }

    // What a submission refuses before anything starts: nothing is remembered.
    void refused_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("discovered");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("accountFocused");
        QTest::newRow("no account")
            << ""
            << "pw" << true << QString(lang(lng_intro_login_empty_phone)) << true;
        QTest::newRow("blank account")
            << "  "
            << "pw" << true << QString(lang(lng_intro_login_empty_phone)) << true;
        QTest::newRow("no password") << "u1"
                                     << "" << true << QString(lang(lng_empty_password)) << false;
        QTest::newRow("not discovered")
            << "u1"
            << "pw" << false << QString(lang(lng_orvo_error_server_discovery)) << false;
    }
    void refused() {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(bool, discovered);
        QFETCH(QString, error);
        QFETCH(bool, accountFocused);
        TempWorkingDir dir;
        FormWorld world;
        if (discovered) Xmpp::server().xmppHost = QStringLiteral("127.0.0.1");
        // A discovery in flight is not asked again.
        QObject inFlight;
        if (!discovered) Xmpp::server().discoverReply = &inFlight;
        world.type(account, password);
        QApplication::setActiveWindow(&world.form);
        world.form.submit();
        QCOMPARE(world.form.errorText(), error);
        QVERIFY(!world.form.signingIn());
        QVERIFY(world.form.passwordField()->isEnabled());
        if (discovered) {
            QCOMPARE(world.form.accountField()->hasFocus(), accountFocused);
            QCOMPARE(world.form.passwordField()->hasFocus(), !accountFocused);
        }
        QVERIFY(XmppStorage::AccountManager::shareInstance()->currentUser().isEmpty());
        QVERIFY(world.manager.client()->configuration().user().isEmpty());
        // Typing again takes the error away.
        QTest::keyClick(world.form.passwordField(), Qt::Key_A);
        QVERIFY(world.form.errorText().isEmpty());
        Xmpp::server().discoverReply.clear();
    }

    // A submission remembers the account with the password mechanism and starts the password
    // road without automatic reconnection; a server that refuses the connection comes back as
    // the text of code 9999, the form usable again. The password reaches no log line.
    void connectionRefused() {
        TempWorkingDir dir;
        FormWorld world;
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        Xmpp::server().xmppHost = QStringLiteral("127.0.0.1");
        Xmpp::server().xmppPort = probe.serverPort();
        Xmpp::server().xmppDomain = QStringLiteral("im.test");
        probe.close();
        LogCapture capture;
        world.type(QStringLiteral(" 1001 "), QStringLiteral(" pw Secret 5"));
        QTest::mouseClick(world.form.signInButton(), Qt::LeftButton);
        QVERIFY(world.form.signingIn());
        QVERIFY(!world.form.passwordField()->isEnabled());
        QVERIFY(!world.form.signInButton()->isEnabled());
        XmppStorage::AccountManager *accounts = XmppStorage::AccountManager::shareInstance();
        QCOMPARE(accounts->currentUser(), QStringLiteral("u1001"));
        QCOMPARE(accounts->userLoginType(QStringLiteral("u1001")), kPasswordMechanism);
        const JxConfiguration &config = world.manager.client()->configuration();
        QCOMPARE(config.user(), QStringLiteral("u1001"));
        QCOMPARE(config.password(), QStringLiteral(" pw Secret 5")); // not trimmed
        QCOMPARE(config.saslAuthMechanism(), kPasswordMechanism);
        QVERIFY(!config.autoReconnectionEnabled());
        // A second submission while the first runs changes nothing.
        world.form.submit();

        QTRY_VERIFY_WITH_TIMEOUT(!world.form.signingIn(), 20000);
        QCOMPARE(world.form.errorText(), QString(lang(lng_bad_network)));
        QVERIFY(world.form.passwordField()->isEnabled());
        QCOMPARE(world.form.passwordField()->selectedText(), QStringLiteral(" pw Secret 5"));
        QVERIFY(capture.contains(QStringLiteral("Sign-in form: the login failed, code 9999")));
        QVERIFY(!capture.contains(QStringLiteral("pw Secret")));
    }

    // Prosody refuses a wrong password in the SASL exchange itself and the client closes the
    // connection: no failure is reported for a login the user started, yet the form shows
    // the refusal's text and can be used again.
    void refusedByTheServer() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        TempWorkingDir dir;
        TestServers::ProsodyServer prosody;
        TestServers::ProsodyServer::Account account;
        account.user = QStringLiteral("u1001");
        account.password = QStringLiteral("right-pw-1");
        QVERIFY(prosody.addAccount(account));
        QVERIFY2(prosody.start(), qPrintable(prosody.errorString()));
        LoginSettings::setXmppCaCertificates({prosody.certificates().ca.certificate()});
        FormWorld world;
        // The window's banner, which follows the login the form started.
        TWindow window;
        TWindow *previous = App::setWnd(&window);
        window.showConnecting(QStringLiteral("Discoverying..."));
        Xmpp::server().xmppHost = prosody.host();
        Xmpp::server().xmppPort = prosody.port();
        Xmpp::server().xmppDomain = prosody.domain();
        world.type(QStringLiteral("u1001"), QStringLiteral("wrong-pw-1"));
        world.form.submit();
        QVERIFY(world.form.signingIn());
        QCOMPARE(window.connectingWidget()->text(), QString(lang(lng_connecting)));
        QTRY_VERIFY_WITH_TIMEOUT(!world.form.signingIn(), 20000);
        QCOMPARE(world.form.errorText(), QString(lang(lng_bad_password)));
        QVERIFY(world.form.signInButton()->isEnabled());
        // No connection is under way: no banner.
        QVERIFY(!window.connectingWidget());
        App::setWnd(previous);
        LoginSettings::reset();
    }

    // Reports of a login the form did not start change nothing on it.
    void othersLogins() {
        TempWorkingDir dir;
        FormWorld world;
        emit world.manager.loginFailed(XmppAuthFailNotAuthorized, QStringLiteral("no"));
        emit world.manager.loginSucceed();
        QVERIFY(world.form.errorText().isEmpty());
        QVERIFY(world.form.passwordField()->isEnabled());
    }

    // The next step after a start with a current account: the account filled in, the focus
    // on the password.
    void introNext() {
        TempWorkingDir dir;
        FormWorld world;
        XmppStorage::AccountManager *accounts = XmppStorage::AccountManager::shareInstance();
        accounts->saveAccount(QStringLiteral("u1002"));
        accounts->setCurrentUser(QStringLiteral("u1002"));
        QApplication::setActiveWindow(&world.form);
        world.form.onIntroNext();
        QCOMPARE(world.form.accountField()->text(), QStringLiteral("u1002"));
        QVERIFY(world.form.passwordField()->hasFocus());
    }
};

int main(int argc, char **argv) {
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    SignInFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signinform.moc"
