// The password reset step in the login container under the offscreen platform, against the
// application server's stand-in: one reset request per account, the code request and its
// countdown, replies to older requests logged and ignored, the new password's checks, the
// submitted form decoded back exactly, the answers of the submit, the road without SMS codes,
// and the password step signing in with the new password after a successful reset.

#include "core/settings.h"
#include "core/types.h"
#include "lang/lang.h"
#include "main/intro/codeinput.h"
#include "main/intro/intropwdcheck.h"
#include "main/intro/intropwdreset.h"
#include "main/intro/introwidget.h"
#include "servers/AppServerStandIn.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "support/FormFields.h"
#include "support/LogCapture.h"
#include "support/ProsodySession.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/widgets/flatbutton.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"

#include <QApplication>
#include <QProcess>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using TestServers::AppServerStandIn;

namespace {

const QByteArray kReq = "/app/reset_pwd_req";
const QByteArray kSubmit = "/app/reset_pwd_submit";
// Replies under a loaded machine may take their time.
constexpr int kWaitMs = 20000;

int countMethod(const QList<TestServers::HttpTestServer::Request> &requests,
                const QByteArray &method) {
    int n = 0;
    for (const auto &r : requests) n += r.method == method;
    return n;
}

struct ResetWorld {
    Xmpp::XmppManager manager;
    std::unique_ptr<IntroWidget> intro;

    explicit ResetWorld(const QString &phone = QStringLiteral(" 138 0013 8000 ")) {
        intro = std::make_unique<IntroWidget>(nullptr, nullptr);
        intro->resize(800, 561);
        intro->show();
        open(phone);
        QApplication::setActiveWindow(intro.get());
    }
    ~ResetWorld() {
        manager.client()->disconnectFromServer();
        intro.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The reset step for this phone, from wherever the container is.
    void open(const QString &phone) {
        intro->setPhone(phone);
        intro->onIntroResetPwd();
        intro->animStep_stage(1000);
    }
    const JxConfiguration &config() { return manager.client()->configuration(); }
    IntroPwdReset *step() const { return qobject_cast<IntroPwdReset *>(intro->stage(5)); }
    void type(const QString &code, const QString &password, const QString &confirm) {
        step()->codeInput()->setText(code);
        step()->newPassword()->setText(password);
        step()->newPassword()->onTextEdited();
        step()->confirmPassword()->setText(confirm);
        step()->confirmPassword()->onTextEdited();
    }
};

} // namespace

class IntroPwdResetTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<TempWorkingDir> _dir;
    AppServerStandIn _app;
    QByteArray _smsReply;

    // Every submit answered with this body (a null one holds it).
    void submitAnswer(const QByteArray &body) {
        _app.setJsonHandler(kSubmit,
                            [body](const TestServers::HttpTestServer::Request &) { return body; });
    }
    int requestsOf(const QByteArray &path, const QByteArray &method) {
        return countMethod(_app.requestsTo(path), method);
    }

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
        _smsReply = R"({"return_code":0})";
        _app.setJsonHandler(kReq, [this](const TestServers::HttpTestServer::Request &r) {
            return r.method == "GET" ? QByteArray(R"({"return_code":0,"reqid":"R-1"})") : _smsReply;
        });
        submitAnswer(R"({"return_code":0})");
    }

    // The reset request once per account: coming back for the same one asks no new reqid,
    // another phone does. The code request carries the reqid and the account; "Resend (59)"
    // at once, "Send" again 59 ticks later.
    void requestsAndCountdown() {
        const int gets = requestsOf(kReq, "GET"), posts = requestsOf(kReq, "POST");
        ResetWorld world;
        QVERIFY(world.step());
        QTRY_COMPARE(world.step()->resendText(), QStringLiteral("Resend (59)"));
        QCOMPARE(requestsOf(kReq, "GET"), gets + 1);
        QCOMPARE(requestsOf(kReq, "POST"), posts + 1);
        QCOMPARE(world.intro->resetPwdId(), QStringLiteral("R-1"));
        QCOMPARE(world.intro->resetPwdUsername(), QStringLiteral("u13800138000"));
        const auto form = decodeForm(_app.requestsTo(kReq).last().body);
        QCOMPARE(formKeys(_app.requestsTo(kReq).last().body), (QStringList{"reqid", "username"}));
        QCOMPARE(form.value("reqid"), QStringLiteral("R-1"));
        QCOMPARE(form.value("username"), QStringLiteral("u13800138000"));
        QVERIFY(!world.step()->resendButton()->isEnabled());
        QVERIFY(world.step()->nextButton()->isEnabled());
        for (int i = 0; i < 58; ++i) world.step()->refreshResend();
        QCOMPARE(world.step()->resendText(), QStringLiteral("Resend (1)"));
        world.step()->refreshResend();
        QCOMPARE(world.step()->resendText(), QStringLiteral("Send"));
        QVERIFY(world.step()->resendButton()->isEnabled());

        world.intro->onIntroBack();
        world.intro->animStep_stage(1000);
        world.open(QStringLiteral("13800138000"));
        QTest::qWait(50);
        QCOMPARE(requestsOf(kReq, "GET"), gets + 1);

        world.intro->onIntroBack();
        world.intro->animStep_stage(1000);
        world.open(QStringLiteral("139 0000 1111"));
        QTRY_COMPARE(requestsOf(kReq, "GET"), gets + 2);
        QTRY_COMPARE(world.intro->resetPwdUsername(), QStringLiteral("u13900001111"));
    }

    // A failed code request: its text and "Send" at once, the controls back.
    void codeRequestFails() {
        _smsReply = R"({"return_code":7,"description":"Too many codes today"})";
        ResetWorld world;
        QTRY_COMPARE(world.step()->errorText(), QStringLiteral("Too many codes today"));
        QTRY_COMPARE(world.step()->resendText(), QStringLiteral("Send"));
        QVERIFY(world.step()->resendButton()->isEnabled());
        QVERIFY(world.step()->nextButton()->isEnabled());
        QCOMPARE(world.step()->countdown(), 0);
    }

    // Replies to older requests of a kind are logged and ignored; the latest one counts.
    void staleReplies() {
        LogCapture capture;
        _app.setJsonHandler(kReq, [](const TestServers::HttpTestServer::Request &) {
            return QByteArray(); // held
        });
        const int before = requestsOf(kReq, "GET"), posts = requestsOf(kReq, "POST");
        ResetWorld world;
        QTRY_COMPARE_WITH_TIMEOUT(requestsOf(kReq, "GET"), before + 1, kWaitMs);
        world.step()->sendResetPwdRequest(world.step()->loginUsername());
        QTRY_COMPARE_WITH_TIMEOUT(requestsOf(kReq, "GET"), before + 2, kWaitMs);
        QVERIFY(_app.answerHeld(200, R"({"return_code":0,"reqid":"OLD"})"));
        QTRY_VERIFY_WITH_TIMEOUT(
            capture.contains(QStringLiteral("OrvoNetWork::httpsGet _resetReqID")), kWaitMs);
        QVERIFY(world.intro->resetPwdId().isEmpty());
        QVERIFY(_app.answerHeld(200, R"({"return_code":0,"reqid":"NEW"})"));
        QTRY_COMPARE_WITH_TIMEOUT(world.intro->resetPwdId(), QStringLiteral("NEW"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(requestsOf(kReq, "POST"), posts + 1,
                                  kWaitMs); // the code request, held too
        QVERIFY(_app.answerHeld(200, R"({"return_code":0})"));
        QTRY_COMPARE_WITH_TIMEOUT(world.step()->resendText(), QStringLiteral("Resend (59)"),
                                  kWaitMs);

        submitAnswer(QByteArray()); // held
        const int submits = _app.requestsTo(kSubmit).size();
        world.type(QStringLiteral("12345"), QStringLiteral("Abcdefg1"), QStringLiteral("Abcdefg1"));
        world.step()->onSubmitPhoneCode();
        // The server hears them in this order: the first is the older one.
        QTRY_COMPARE_WITH_TIMEOUT(_app.requestsTo(kSubmit).size(), submits + 1, kWaitMs);
        world.step()->enableAll();
        world.type(QStringLiteral("12345"), QStringLiteral("Abcdefg2"), QStringLiteral("Abcdefg2"));
        world.step()->onSubmitPhoneCode();
        QTRY_COMPARE_WITH_TIMEOUT(_app.requestsTo(kSubmit).size(), submits + 2, kWaitMs);
        QVERIFY(
            _app.answerHeld(200, R"({"return_code":9,"description":"old answer"})", "Abcdefg1"));
        QTRY_VERIFY_WITH_TIMEOUT(
            capture.contains(QStringLiteral("OrvoNetWork::httpsGet _smsVerifyID")), kWaitMs);
        QCOMPARE(world.step()->errorText(), QString());
        QVERIFY(
            _app.answerHeld(200, R"({"return_code":9,"description":"new answer"})", "Abcdefg2"));
        QTRY_COMPARE_WITH_TIMEOUT(world.step()->errorText(), QStringLiteral("new answer"), kWaitMs);
    }

    // The checks in their order; 8 and 30 characters pass, 7 and 31 do not.
    void passwordChecks_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("problem");
        const QString edge = lang(lng_intro_sign_up_error_invalidpassword);
        const QString format = lang(lng_intro_sign_up_error_invalidpassword_format);
        const QString capitals =
            lang(lng_intro_sign_up_error_invalidpassword_format_case_sensitive);
        const QString length = lang(lng_change_password_invalid_new);
        QTest::newRow("space first") << " Abcdef12"
                                     << "Abcdef12" << edge;
        QTest::newRow("space last") << "Abcdef12 "
                                    << "Abcdef12" << edge;
        QTest::newRow("space inside") << "Abc def12"
                                      << "Abc def12" << format;
        QTest::newRow("not ASCII") << "Abcdéf12"
                                   << "Abcdéf12" << format;
        QTest::newRow("letters only") << "Abcdefgh"
                                      << "Abcdefgh" << capitals;
        QTest::newRow("digits only") << "12345678"
                                     << "12345678" << capitals;
        QTest::newRow("7") << "Abcde12"
                           << "Abcde12" << length;
        QTest::newRow("8") << "Abcdef12"
                           << "Abcdef12"
                           << "";
        QTest::newRow("30") << QString(28, 'a') + "B1" << QString(28, 'a') + "B1"
                            << "";
        QTest::newRow("31") << QString(29, 'a') + "B1" << QString(29, 'a') + "B1" << length;
        QTest::newRow("mismatch") << "Abcdef12"
                                  << "Abcdef13"
                                  << QString(lang(lng_change_password_invalid_new_confirm));
    }
    void passwordChecks() {
        QFETCH(QString, typed);
        QFETCH(QString, confirm);
        QFETCH(QString, problem);
        QCOMPARE(IntroPwdReset::passwordProblem(typed, confirm), problem);
    }

    // A refused password sends nothing and focuses the new password.
    void refusedBeforeSubmit() {
        ResetWorld world;
        QTRY_VERIFY(world.step()->nextButton()->isEnabled());
        const int before = _app.requestsTo(kSubmit).size();
        world.type(QString(), QStringLiteral("Abcdef12"), QStringLiteral("Abcdef12"));
        world.step()->onSubmitPhoneCode();
        QCOMPARE(world.step()->errorText(), QString(lang(lng_empty_verifycode)));
        QVERIFY(world.step()->codeInput()->hasFocus());
        world.type(QStringLiteral("12345"), QStringLiteral("abc"), QStringLiteral("abc"));
        world.step()->onSubmitPhoneCode();
        QCOMPARE(world.step()->errorText(),
                 QString(lang(lng_intro_sign_up_error_invalidpassword_format_case_sensitive)));
        QVERIFY(world.step()->newPassword()->hasFocus());
        QTest::qWait(50);
        QCOMPARE(_app.requestsTo(kSubmit).size(), before);
    }

    // The answers of the submit: the description, else the generic text; 65541 (a wrong
    // code) focuses the code, anything else the new password.
    void submitAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("codeFocused");
        QTest::newRow("wrong code")
            << QByteArray(R"({"return_code":65541,"description":"Bad code"})") << "Bad code"
            << true;
        QTest::newRow("other") << QByteArray(R"({"return_code":3,"description":"Nope"})") << "Nope"
                               << false;
        QTest::newRow("other without words")
            << QByteArray(R"({"return_code":3})") << QString(lang(lng_intro_sign_up_unkonw_error))
            << false;
        QTest::newRow("no return_code")
            << QByteArray("{}") << QString(lang(lng_intro_sign_up_unkonw_error)) << false;
    }
    void submitAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(bool, codeFocused);
        submitAnswer(body);
        ResetWorld world;
        QTRY_VERIFY(world.step()->nextButton()->isEnabled());
        world.type(QStringLiteral("12345"), QStringLiteral("Abcdef12"), QStringLiteral("Abcdef12"));
        world.step()->onSubmitPhoneCode();
        QVERIFY(!world.step()->nextButton()->isEnabled());
        QTRY_COMPARE(world.step()->errorText(), error);
        QVERIFY(world.step()->nextButton()->isEnabled());
        QCOMPARE(world.step()->codeInput()->hasFocus(), codeFocused);
        QCOMPARE(world.step()->newPassword()->hasFocus(), !codeFocused);
        QCOMPARE(world.intro->current(), 5);
    }

    // Success: the form holds the new password byte for byte; the container goes back to
    // the password step, which signs in with it at once; neither password nor code is logged.
    void success() {
        LogCapture capture;
        ResetWorld world;
        QTRY_VERIFY(world.step()->nextButton()->isEnabled());
        const QString password = QStringLiteral("Ab1&c=d+e%f");
        world.type(QStringLiteral("54321"), password, password);
        saveShot(world.intro->grab(), QStringLiteral("intropwdreset"));
        world.step()->onSubmitPhoneCode();
        QTRY_COMPARE(world.config().user(), QStringLiteral("u13800138000"));
        const QByteArray body = _app.requestsTo(kSubmit).last().body;
        QCOMPARE(formKeys(body), (QStringList{"reqid", "smscode", "password"}));
        const auto form = decodeForm(body);
        QCOMPARE(form.value("reqid"), QStringLiteral("R-1"));
        QCOMPARE(form.value("smscode"), QStringLiteral("54321"));
        QCOMPARE(form.value("password"), password);
        // As a server's form parser reads it ("+" is a blank there unless encoded).
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, urllib.parse; sys.stdout.write(urllib.parse."
                                     "parse_qs(sys.stdin.read())['password'][0])")});
        if (python.waitForStarted()) {
            python.write(body);
            python.closeWriteChannel();
            QVERIFY(python.waitForFinished());
            QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()), password);
        }
        QCOMPARE(world.config().password(), password);
        QVERIFY(world.intro->resetPwdPassword().isEmpty());
        world.intro->animStep_stage(1000);
        QCOMPARE(world.intro->current(), 2);
        QVERIFY(qobject_cast<IntroPwdCheck *>(world.intro->stage(2)));
        QVERIFY(!capture.contains(password));
        QVERIFY(!capture.contains(QStringLiteral("54321")));
    }

    // The whole road on Prosody: the server takes the new password with the submit, the
    // password step signs in with it at once and Prosody accepts it; the old one no longer.
    void resetRoadOnProsody() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        TestServers::ProsodyServer prosody;
        TestServers::ProsodyServer::Account account;
        account.user = QStringLiteral("u13800138000");
        account.password = QStringLiteral("Old-pass-1");
        QVERIFY2(startProsodyFor(prosody, account), qPrintable(prosody.errorString()));
        const QString password = QStringLiteral("Ab1&c=d+e%f");
        _app.setJsonHandler(kSubmit, [&](const TestServers::HttpTestServer::Request &r) {
            TestServers::ProsodyServer::Account changed = account;
            changed.password = decodeForm(r.body).value(QStringLiteral("password"));
            return prosody.addAccount(changed) ? QByteArray(R"({"return_code":0})")
                                               : QByteArray(R"({"return_code":5})");
        });
        ResetWorld world;
        QTRY_VERIFY(world.step()->nextButton()->isEnabled());
        world.type(QStringLiteral("12345"), password, password);
        world.step()->onSubmitPhoneCode();
        QTRY_VERIFY_WITH_TIMEOUT(!prosody.loggedAccessTokens().isEmpty(), kWaitMs);
        world.manager.client()->disconnectFromServer();

        auto *step = qobject_cast<IntroPwdCheck *>(world.intro->stage(2));
        QVERIFY(step);
        world.intro->animStep_stage(1000);
        const int accepted = prosody.loggedAccessTokens().size();
        QTRY_VERIFY_WITH_TIMEOUT(!step->signingIn(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(world.manager.state(), 0, kWaitMs);
        // The session manager forgets its last error text half a second after a dropped
        // connection: a login refused within that time would lose its text.
        QTest::qWait(700);
        step->passwordInput()->setText(QStringLiteral("Old-pass-1"));
        step->onSubmitPwd(false);
        QTRY_VERIFY_WITH_TIMEOUT(!step->signingIn(), kWaitMs);
        QCOMPARE(step->errorText(), QString(lang(lng_bad_password)));
        QCOMPARE(prosody.loggedAccessTokens().size(), accepted);
        LoginSettings::reset();
    }

    // Without the server's SMS switch: no code field, no "Send", an empty code submitted.
    void withoutSms() {
        Xmpp::server().functionInfo.smsMessage = false;
        ResetWorld world;
        QTRY_VERIFY(world.step()->nextButton()->isEnabled());
        QVERIFY(world.step()->codeInput()->isHidden());
        QVERIFY(world.step()->resendButton()->isHidden());
        world.type(QString(), QStringLiteral("Abcdef12"), QStringLiteral("Abcdef12"));
        world.step()->onSubmitPhoneCode();
        QTRY_COMPARE(world.config().user(), QStringLiteral("u13800138000"));
        QCOMPARE(decodeForm(_app.requestsTo(kSubmit).last().body).value("smscode"), QString());
        QVERIFY(decodeForm(_app.requestsTo(kSubmit).last().body).contains("smscode"));
    }

    void escapeDoesNothing() {
        ResetWorld world;
        QTRY_VERIFY(world.step()->nextButton()->isEnabled());
        QTest::keyClick(world.intro.get(), Qt::Key_Escape);
        QCOMPARE(world.intro->current(), 5);
    }

    // A reply after the step's deletion is dropped.
    void replyAfterDeletion() {
        _app.setJsonHandler(kReq, [](const TestServers::HttpTestServer::Request &) {
            return QByteArray(); // held
        });
        const int before = requestsOf(kReq, "GET");
        {
            ResetWorld world;
            QTRY_COMPARE(requestsOf(kReq, "GET"), before + 1);
        }
        _app.answerHeld(200, R"({"return_code":0,"reqid":"LATE"})");
        QTRY_COMPARE(OrvoNetWork::pendingCount(), 0);
    }
};

QTEST_MAIN(IntroPwdResetTest)
#include "tst_intropwdreset.moc"
