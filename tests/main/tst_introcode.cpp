// The verification code step in the login container under the offscreen platform, with the
// real session manager and the application server's stand-in: the code field's corrections,
// the code request's query and answers (the countdown after a success, the texts of the
// failures, answers nobody of this step asked for), the login by the session-id mechanism
// with the code and the session id, its failures and results while another step is shown.

#include "core/settings.h"
#include "core/types.h"
#include "lang/lang.h"
#include "main/intro/codeinput.h"
#include "main/intro/introcode.h"
#include "main/intro/introwidget.h"
#include "servers/AppServerStandIn.h"
#include "servers/ProsodyServer.h"
#include "session/login/LoginSettings.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/registry/AccountManager.h"
#include "support/LogCapture.h"
#include "support/ProsodySession.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeWindowBoxes.h"
#include "ui/inputs/phonepartinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"

#include <QApplication>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using TestServers::AppServerStandIn;

namespace {

const QString kSessionMechanism = QStringLiteral("ZIRA-DESKTOP");

// The container at the code step, the account typed on the account step carried over.
struct CodeWorld {
    CallLog log;
    FakeWindowBoxes boxes{&log};
    ScopedWindowBoxes useBoxes{&boxes};
    Xmpp::XmppManager manager;
    std::unique_ptr<IntroWidget> intro;
    IntroCode *step = nullptr;

    explicit CodeWorld(const QString &phone = QStringLiteral("13800138000")) {
        intro = std::make_unique<IntroWidget>(nullptr, nullptr);
        intro->resize(800, 561);
        intro->show();
        intro->setPhone(phone);
        emit intro->loginTypeChanged(IntroWidget::VerificationCodeLogin);
        intro->onIntroNext();
        intro->animStep_stage(1000);
        intro->onIntroNext();
        intro->animStep_stage(1000);
        step = qobject_cast<IntroCode *>(intro->stage(2));
        QApplication::setActiveWindow(intro.get());
    }
    ~CodeWorld() {
        intro.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const JxConfiguration &config() { return manager.client()->configuration(); }
};

} // namespace

class IntroCodeTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<TempWorkingDir> _dir;
    AppServerStandIn _app;

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _dir = std::make_unique<TempWorkingDir>();
        qRegisterMetaType<XmppAuthFailCode>();
        QVERIFY(_app.start());
        OrvoNetWork::setExtraCaCertificates({_app.caCertificate()});
    }
    void cleanupTestCase() {
        OrvoNetWork::setExtraCaCertificates({});
        Xmpp::server().clear();
        _dir.reset();
        _env.reset();
    }
    void init() {
        Xmpp::server().clear();
        Xmpp::server().appSrvHost = QStringLiteral("127.0.0.1");
        Xmpp::server().appSrvPort = _app.port();
        Xmpp::server().xmppHost = QStringLiteral("127.0.0.1");
        Xmpp::server().xmppPort = 1; // nothing listens
        Xmpp::server().xmppDomain = QStringLiteral("im.test");
    }

    // At most five digits: non-digits dropped, a full field keeps its first five, the cursor
    // in front of the character it was in front of.
    void codeCorrection_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("newCursor");
        QTest::newRow("pasted with a letter") << "12a34567" << 8 << "12345" << 5;
        QTest::newRow("letters only") << "abc" << 3 << "" << 0;
        QTest::newRow("sixth at the end") << "123456" << 6 << "12345" << 5;
        QTest::newRow("sixth at the start") << "612345" << 1 << "61234" << 1;
        QTest::newRow("sixth in the middle") << "126345" << 3 << "12634" << 3;
        QTest::newRow("letter before the cursor") << "12a3" << 3 << "123" << 2;
        QTest::newRow("short") << "1 2" << 1 << "12" << 1;
    }
    void codeCorrection() {
        QFETCH(QString, now);
        QFETCH(int, cursor);
        QFETCH(QString, text);
        QFETCH(int, newCursor);
        int at = cursor;
        QCOMPARE(CodeInput::corrected(now, at), text);
        QCOMPARE(at, newCursor);
    }

    // Typed into the field: the same corrections, codeEntered once five digits are there.
    void codeTyped() {
        CodeInput input(nullptr, st::inpIntroCode, QStringLiteral("Code"));
        QSignalSpy entered(&input, &CodeInput::codeEntered);
        QTest::keyClicks(&input, QStringLiteral("12a3"));
        QCOMPARE(input.text(), QStringLiteral("123"));
        QCOMPARE(entered.count(), 0);
        QTest::keyClicks(&input, QStringLiteral("4567"));
        QCOMPARE(input.text(), QStringLiteral("12345"));
        QVERIFY(entered.count() > 0);
        input.setCursorPosition(2);
        QTest::keyClick(&input, Qt::Key_9);
        QCOMPARE(input.text(), QStringLiteral("12934"));
        QCOMPARE(input.cursorPosition(), 3);
    }

    // The description's link goes to the deployment's page, or nowhere: no address is built in.
    void description() {
        const QString none = IntroCode::descriptionText(QString());
        QVERIFY(!none.contains(QStringLiteral("[a ")));
        QVERIFY(!none.contains(QStringLiteral("http")));
        QVERIFY(none.contains(QStringLiteral("mobile App")));
        const QString linked = IntroCode::descriptionText(QStringLiteral("https://im.test/app"));
        QVERIFY(linked.contains(QStringLiteral("[a href=\"https://im.test/app\"]mobile App[/a]")));
        QCOMPARE(linked.count(QStringLiteral("http")), 1);
    }

    void emptyAccount() {
        CodeWorld world{QString()};
        QVERIFY(world.step);
        const int before = _app.requestsTo("/app/desktopLogin").size();
        world.step->onGetCode();
        QCOMPARE(world.step->errorText(), QString(lang(lng_intro_sign_up_title)));
        QCOMPARE(world.step->getCodeText(), QStringLiteral("Send"));
        QVERIFY(world.step->getCodeButton()->isEnabled());
        world.step->codeInput()->setText(QStringLiteral("12345"));
        world.step->onSubmitCode(false);
        QVERIFY(world.config().user().isEmpty());
        QTest::qWait(50);
        QCOMPARE(_app.requestsTo("/app/desktopLogin").size(), before);
    }

    // A request: the five items, the session id kept, "Resend (59)" at once, one step per
    // tick, "Send" and enabled after sixty.
    void requestAndCountdown() {
        _app.setRow("/app/desktopLogin", 200, R"({"return_code":0,"sessionId":"sess-42"})");
        CodeWorld world;
        world.step->onGetCode();
        QCOMPARE(world.step->getCodeText(), QString(lang(lng_intro_sign_up_phone_code_sending)));
        QVERIFY(!world.step->getCodeButton()->isEnabled());
        QTRY_COMPARE(world.step->getCodeText(), QStringLiteral("Resend (59)"));
        QCOMPARE(world.intro->sessionID(), QStringLiteral("sess-42"));
        QVERIFY(!world.step->getCodeButton()->isEnabled());
        QVERIFY(world.step->codeInput()->hasFocus());
        saveShot(world.intro->grab(), QStringLiteral("introcode_counting"));
        for (int i = 0; i < 58; ++i) world.step->refreshResend();
        QCOMPARE(world.step->getCodeText(), QStringLiteral("Resend (1)"));
        QVERIFY(!world.step->getCodeButton()->isEnabled());
        world.step->refreshResend();
        QCOMPARE(world.step->getCodeText(), QStringLiteral("Send"));
        QVERIFY(world.step->getCodeButton()->isEnabled());

        const auto requests = _app.requestsTo("/app/desktopLogin");
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.last().method, QByteArray("GET"));
        const QByteArray target = requests.last().path;
        const QUrlQuery query(QString::fromUtf8(target.mid(target.indexOf('?') + 1)));
        QStringList keys;
        for (const auto &item : query.queryItems()) keys.append(item.first);
        QCOMPARE(keys,
                 (QStringList{"appVersion", "deviceName", "platform", "resource", "username"}));
        QCOMPARE(query.queryItemValue(QStringLiteral("username")), QStringLiteral("u13800138000"));
        QCOMPARE(query.queryItemValue(QStringLiteral("appVersion")),
                 QString::fromLatin1(cDevVersion() ? "2.2.18dev" : "2.2.18"));
        // Python's own reading of the query: exactly these five items, none empty.
        const PythonResult parsed = runPython(
            "import sys, urllib.parse\n"
            "query = urllib.parse.urlsplit(sys.argv[1]).query\n"
            "items = urllib.parse.parse_qsl(query, keep_blank_values=True, strict_parsing=True)\n"
            "assert all(v for k, v in items)\n"
            "print(' '.join(k for k, v in items))\n"
            "print(dict(items)['username'])\n",
            {QString::fromLatin1(target)});
        QVERIFY2(parsed.ok, qPrintable(parsed.error));
        QCOMPARE(QString::fromUtf8(parsed.output).trimmed().split('\n'),
                 (QStringList{"appVersion deviceName platform resource username", "u13800138000"}));
    }

    void requestFailures_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("131473") << QByteArray(R"({"return_code":131473})")
                                << QString(lang(lng_user_unknown));
        QTest::newRow("131474") << QByteArray(R"({"return_code":131474})")
                                << QString(lang(lng_user_locked));
        QTest::newRow("131475") << QByteArray(R"({"return_code":131475})")
                                << QString(lang(lng_max_login_sessions));
        QTest::newRow("131476") << QByteArray(R"({"return_code":131476})")
                                << QString(lang(lng_orvo_error_server_discovery));
        QTest::newRow("400001") << QByteArray(R"({"return_code":400001})")
                                << QString(lang(lng_invalid_server));
        QTest::newRow("other") << QByteArray(R"({"return_code":7})")
                               << QString(lang(lng_server_error));
        QTest::newRow("description first")
            << QByteArray(R"({"return_code":131473,"description":"No such user here"})")
            << "No such user here";
        QTest::newRow("success without a session id")
            << QByteArray(R"({"return_code":0})") << QString(lang(lng_orvo_error_server_discovery));
    }
    void requestFailures() {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        _app.setRow("/app/desktopLogin", 200, body);
        CodeWorld world;
        world.step->onGetCode();
        QTRY_VERIFY(!world.step->requestPending());
        QCOMPARE(world.step->errorText(), error);
        QCOMPARE(world.step->getCodeText(), QStringLiteral("Send"));
        QVERIFY(world.step->getCodeButton()->isEnabled());
        QCOMPARE(world.step->resendSeconds(), 0);
    }

    // Answers that no request of this step asked for change nothing; a success without a
    // session id gives "Send" back with a text rather than waiting for ever.
    void answersOfNobody() {
        CodeWorld world;
        emit world.manager.desktopLoginRequest(131473, QString());
        emit world.manager.desktopLoginRequest(0, QStringLiteral("stray"));
        QCOMPARE(world.step->errorText(), QString());
        QVERIFY(world.intro->sessionID().isEmpty());
        QCOMPARE(world.step->getCodeText(), QStringLiteral("Send"));

        _app.setRow("/app/desktopLogin", 200, QByteArray()); // hangs
        world.step->onGetCode();
        QVERIFY(world.step->requestPending());
        world.step->onDesktopLoginRequest(0, QString());
        QCOMPARE(world.step->errorText(), QString(lang(lng_server_error)));
        QCOMPARE(world.step->getCodeText(), QStringLiteral("Send"));
        QVERIFY(world.step->getCodeButton()->isEnabled());
    }

    // The login: the account remembered for the session-id mechanism, then the code as the
    // password with the container's session id (empty when none was asked), without
    // reconnection; the same code is not sent twice in a row.
    void login_data() {
        QTest::addColumn<QString>("session");
        QTest::newRow("requested") << "sess-7";
        QTest::newRow("never requested") << "";
    }
    void login() {
        QFETCH(QString, session);
        CodeWorld world;
        world.intro->setSessionID(session);
        int started = 0;
        QObject::connect(&world.manager, &Xmpp::XmppManager::orvoConnectStateChanged, [&] {
            if (world.manager.orvoConnectState() == Xmpp::OrvoConnectConnecting) ++started;
        });
        world.step->codeInput()->setText(QStringLiteral("54321"));
        world.step->codeInput()->setFocus();
        world.step->onNext();
        QCOMPARE(started, 1);
        auto *accounts = XmppStorage::AccountManager::shareInstance();
        QCOMPARE(accounts->currentUser(), QStringLiteral("u13800138000"));
        QCOMPARE(accounts->userLoginType(QStringLiteral("u13800138000")), kSessionMechanism);
        QCOMPARE(world.config().user(), QStringLiteral("u13800138000"));
        QCOMPARE(world.config().password(), QStringLiteral("54321"));
        QCOMPARE(world.config().saslAuthMechanism(), kSessionMechanism);
        QCOMPARE(world.config().ZIRASessionID(), session);
        QVERIFY(!world.config().autoReconnectionEnabled());
        QVERIFY(!world.step->codeInput()->isEnabled());
        world.step->onSubmitCode(false);
        QCOMPARE(started, 1);
        world.manager.client()->disconnectFromServer();
    }

    // The code road on Prosody: the session id the request returned and the code sent to
    // the phone sign in; a wrong code is refused inside the authentication and comes back as
    // "Invalid code", the field usable again.
    void codeRoadOnProsody() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        TestServers::ProsodyServer prosody;
        TestServers::ProsodyServer::Account account;
        account.user = QStringLiteral("u13800138000");
        account.password = QStringLiteral("pw-not-used-1");
        account.sessionId = QStringLiteral("sess-prosody-7");
        account.code = QStringLiteral("48291");
        QVERIFY2(startProsodyFor(prosody, account), qPrintable(prosody.errorString()));
        _app.setRow("/app/desktopLogin", 200, R"({"return_code":0,"sessionId":"sess-prosody-7"})");
        LogCapture capture;
        CodeWorld world;
        world.step->onGetCode();
        QTRY_COMPARE(world.intro->sessionID(), QStringLiteral("sess-prosody-7"));

        world.step->codeInput()->setText(QStringLiteral("11111"));
        world.step->onSubmitCode(false);
        QVERIFY(world.step->signingIn());
        QTRY_VERIFY_WITH_TIMEOUT(!world.step->signingIn(), 20000);
        QCOMPARE(world.step->errorText(), QString(lang(lng_bad_passcode)));
        QVERIFY(world.step->codeInput()->isEnabled());
        QVERIFY(prosody.loggedAccessTokens().isEmpty());

        world.step->codeInput()->setText(QStringLiteral("48291"));
        world.step->onSubmitCode(false);
        QTRY_VERIFY_WITH_TIMEOUT(!prosody.loggedAccessTokens().isEmpty(), 20000);
        // Neither the codes nor the session id reach the debug log.
        for (const char *secret : {"48291", "11111", "sess-prosody-7"})
            QVERIFY2(!capture.contains(QLatin1String(secret)), secret);
        world.manager.client()->disconnectFromServer();
        LoginSettings::reset();
    }

    // Failures: the description first, else the code's text; every failure gives the field
    // back with the code selected, and the same code may go again. 1001 opens the held
    // upgrade box as well.
    void failures_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("error");
        QTest::newRow("401") << 401 << "" << QString(lang(lng_bad_passcode));
        QTest::newRow("403") << 403 << "" << QString(lang(lng_user_locked));
        QTest::newRow("409") << 409 << "" << QString(lang(lng_user_conflict));
        QTest::newRow("998") << 998 << "" << QString(lang(lng_max_login_sessions));
        QTest::newRow("9999") << 9999 << "" << QString(lang(lng_bad_network));
        QTest::newRow("1001") << 1001 << "" << QString();
        QTest::newRow("unlisted") << 5 << "" << QString();
        QTest::newRow("words") << 401 << "Expired code"
                               << "Expired code";
    }
    void failures() {
        QFETCH(int, code);
        QFETCH(QString, description);
        QFETCH(QString, error);
        CodeWorld world;
        world.step->codeInput()->setText(QStringLiteral("11111"));
        world.step->onSubmitCode(false);
        QCOMPARE(world.step->sentCode(), QStringLiteral("11111"));
        emit world.manager.loginFailed(XmppAuthFailCode(code), description);
        QCOMPARE(world.step->errorText(), error);
        QVERIFY(world.step->codeInput()->isEnabled());
        QCOMPARE(world.step->codeInput()->selectedText(), QStringLiteral("11111"));
        QVERIFY(world.step->sentCode().isEmpty());
        QCOMPARE(world.log.calls(QStringLiteral("box.")),
                 code == 1001 ? QStringList{"box.forceUpgrade"} : QStringList());
        world.step->onSubmitCode(false);
        QCOMPARE(world.step->sentCode(), QStringLiteral("11111"));
        world.manager.client()->disconnectFromServer();
    }

    void notCurrent() {
        CodeWorld world;
        world.step->codeInput()->setText(QStringLiteral("22222"));
        world.step->onSubmitCode(false);
        world.intro->onIntroBack();
        world.intro->animStep_stage(1000);
        emit world.manager.loginFailed(XmppAuthFailNotAuthorized, QString());
        QCOMPARE(world.step->errorText(), QString());
        QCOMPARE(world.step->sentCode(), QStringLiteral("22222"));
        world.manager.client()->disconnectFromServer();
    }
};

QTEST_MAIN(IntroCodeTest)
#include "tst_introcode.moc"
