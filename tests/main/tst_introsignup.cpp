// The sign-up road of the login container under the offscreen platform, against the
// application server's stand-in: the code request, the submit and the registration with
// their replies told apart, older replies and replies after the step's end only logged; the
// phone step's checks, countdown, registration switch and SMS-less road; the data step's ten
// checks, sex choice and hand-over to the password step, which signs the new account in.

#include "core/types.h"
#include "lang/lang.h"
#include "main/intro/codeinput.h"
#include "main/intro/intropwdreset.h"
#include "main/intro/introsignup.h"
#include "main/intro/introsignuprequest.h"
#include "main/intro/introwidget.h"
#include "servers/AppServerStandIn.h"
#include "servers/ProsodyServer.h"
#include "servers/service/ServiceBundles.h"
#include "session/login/LoginSettings.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "support/FormFields.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeWindowBoxes.h"
#include "ui/images/images.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/inputs/phonepartinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using TestServers::AppServerStandIn;

namespace {

// One path carries two requests: a GET asks for the SMS code and a POST registers the account. The
// counters and reply handlers below therefore tell them apart by method, not by path.
const QByteArray kRegister = "/app/register_user";
const QByteArray kVerify = "/app/register_verify_smscode";
// An upper bound for the polling waits, not a delay: QTRY macros return as soon as the condition
// holds, so a long limit costs time only when a test fails.
constexpr int kWaitMs = 20000;
// The text expected when a reply gives no description of its own, and also when no reply arrives
// at all.
const QString kGeneric = QStringLiteral("Unknown Error, please try again.");

// One login container opened on the phone step, built afresh by the tests that need a screen.
// Member order matters: the boxes take the address of the log and the installer takes that of the
// boxes, and members are destroyed in reverse order, so what is pointed to outlives what points to
// it.
struct SignupWorld {
    CallLog log;
    FakeWindowBoxes boxes{&log};
    ScopedInstall<WindowBoxes, &setWindowBoxes> installBoxes{&boxes};
    Xmpp::XmppManager manager;
    std::unique_ptr<IntroWidget> intro;

    SignupWorld() {
        intro = std::make_unique<IntroWidget>(nullptr, nullptr);
        intro->resize(800, 561);
        intro->show();
        QApplication::setActiveWindow(intro.get());
        // Opening the sign-up road starts an animated move between steps. The large animation step
        // that follows ends it at once, so a test begins with current() at 3 and no slide running.
        intro->onIntroSignup();
        intro->animStep_stage(1000);
    }
    // The client is disconnected while the container still exists, then the container goes, and
    // last the objects queued with deleteLater() are destroyed. No event loop runs at this point,
    // so without the explicit DeferredDelete flush they would outlive this world and leak into the
    // next test.
    ~SignupWorld() {
        manager.client()->disconnectFromServer();
        intro.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const JxConfiguration &config() { return manager.client()->configuration(); }
    // Stage 3 is the phone step and stage 4 the data step, the same numbers that current()
    // reports.
    IntroSignupRequest *phoneStep() const {
        return qobject_cast<IntroSignupRequest *>(intro->stage(3));
    }
    IntroSignup *dataStep() const { return qobject_cast<IntroSignup *>(intro->stage(4)); }
    // The focus is part of the input, not decoration: onNext() asks for a code while the phone has
    // the focus and submits the code while the code input has it.
    void typePhone(const QString &phone) {
        phoneStep()->phoneInput()->setText(phone);
        phoneStep()->phoneInput()->setFocus();
    }
    // Straight to the data step, as after a verified phone.
    void toDataStep() {
        // These are the three values the code reply and the phone step would have left in the
        // container. They come back in the registration body, where registerBody() expects "R-7"
        // as reqid and "u13800138000" as name.
        intro->setPhone(QStringLiteral("138 0013 8000"));
        intro->setRegisterId(QStringLiteral("R-7"));
        intro->setRegisterUsername(QStringLiteral("u13800138000"));
        intro->onIntroNext();
        intro->animStep_stage(1000);
    }
    // Fills all three inputs as if typed. A line edit's setText() does not emit textEdited, so the
    // edit slots are called by hand after each text.
    void typeData(const QString &nickname, const QString &password, const QString &confirm) {
        IntroSignup *step = dataStep();
        step->nicknameInput()->setText(nickname);
        step->nicknameInput()->onTextEdited();
        step->passwordInput()->setText(password);
        step->passwordInput()->onTextEdited();
        step->confirmInput()->setText(confirm);
        step->confirmInput()->onTextEdited();
    }
};

// Decodes a form body with Python's parser, so the encoder is judged by an independent reader and
// not by its own inverse. The pairs keep their order. Returns an empty list if python3 cannot be
// started, which registerBody() turns into a skip. Values must not contain a line break, because
// each pair is printed as one line.
QList<QPair<QString, QString>> parsedByPython(const QByteArray &body) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, urllib.parse\n"
                                 "for k, v in urllib.parse.parse_qsl(sys.stdin.read(), "
                                 "keep_blank_values=True): print(k + '\\t' + v)")});
    if (!python.waitForStarted()) return {};
    python.write(body);
    // The script reads its input up to the end, so the channel has to be closed first; otherwise
    // Python would go on waiting for more and waitForFinished() would run into its timeout.
    python.closeWriteChannel();
    python.waitForFinished();
    QList<QPair<QString, QString>> pairs;
    for (const QString &line : QString::fromUtf8(python.readAllStandardOutput())
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Splits at the first tab only, so later tabs stay in the value. A blank value survives
        // too: "keydata", a tab and nothing more gives the key "keydata" and an empty string.
        const int tab = line.indexOf(QLatin1Char('\t'));
        pairs.append({line.left(tab), line.mid(tab + 1)});
    }
    return pairs;
}

} // namespace

class IntroSignupTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    // The environment and the working directory are held by pointer so that initTestCase() decides
    // when they start and cleanupTestCase() can end them in reverse order, after the global
    // settings and images have been cleared.
    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<TempWorkingDir> _dir;
    AppServerStandIn _app;

    // Counts code requests. The comparison yields 0 or 1, so it can be added directly;
    // registrations on the same path are left out.
    int getsOf() const {
        int n = 0;
        for (const auto &r : _app.requestsTo(kRegister)) n += r.method == "GET";
        return n;
    }
    int postsTo(const QByteArray &path) const {
        int n = 0;
        for (const auto &r : _app.requestsTo(path)) n += r.method == "POST";
        return n;
    }
    void serveCode(const QByteArray &codeReply, const QByteArray &registerReply) {
        _app.setJsonHandler(kRegister, [=](const TestServers::HttpTestServer::Request &r) {
            return r.method == "GET" ? codeReply : registerReply;
        });
    }

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _dir = std::make_unique<TempWorkingDir>();
        QVERIFY(_app.start());
        OrvoNetWork::setExtraCaCertificates({_app.caCertificate()});
    }
    void cleanupTestCase() {
        OrvoNetWork::setExtraCaCertificates({});
        Xmpp::server().clear();
        LoginSettings::reset();
        clearAllImages(); // the default avatars, loaded once for the run
        _dir.reset();
        _env.reset();
    }
    // Qt Test calls this before every test function and again before every data row. That matters
    // because the tests change globals: they point the port at a dead socket, switch SMS off or
    // empty a passcode, and none of them puts the value back.
    void init() {
        Xmpp::server().clear();
        Xmpp::server().appSrvHost = QStringLiteral("127.0.0.1");
        Xmpp::server().appSrvPort = _app.port();
        Xmpp::server().xmppHost = QStringLiteral("127.0.0.1");
        // A successful registration hands over to the password step, which tries to sign in. With
        // this port the attempt leads nowhere, so tests that end at the registration need no chat
        // server; wholeRoadOnProsody() sets real values.
        Xmpp::server().xmppPort = 1; // nothing listens
        Xmpp::server().xmppDomain = QStringLiteral("im.test");
        LoginSettings::reset();
        // Both deployment codes are needed for the normal road. With the first one empty the
        // registration is refused, with the second one empty the road without SMS is refused, and
        // two tests below empty them for that purpose.
        LoginSettings::setSignupPasscode(QStringLiteral("264913"));
        LoginSettings::setSignupSmslessCode(QStringLiteral("5172"));
        // By default every request succeeds, so a test only has to replace the reply it is about.
        serveCode(R"({"return_code":0,"reqid":"R-1"})", R"({"return_code":0})");
        _app.setRow(kVerify, 200, R"({"return_code":0})");
    }

    // Every reply of the three requests as the steps read it.
    void classification_data() {
        // Five replies for each of the three requests, plus one for the code request alone, make
        // 16 rows. The kind is 0 for the code, 1 for the submit and 2 for the registration.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("raw"); // the reply body; "X": the connection is refused
        QTest::addColumn<QString>("error");
        // Turns a literal into a QByteArray. A bare string literal streamed into a test row is
        // stored as a QString, which would not match the type of the "raw" column.
        auto ok = [](const QByteArray &body) { return body; };
        const QByteArray drop = "X";
        for (int kind = 0; kind < 3; ++kind) {
            const QByteArray k = kind == 0 ? "code " : kind == 1 ? "submit " : "register ";
            QTest::newRow(QByteArray(k + "network").constData()) << kind << drop << kGeneric;
            QTest::newRow(QByteArray(k + "html").constData())
                << kind << ok("<html>busy</html>") << kGeneric;
            QTest::newRow(QByteArray(k + "no return_code").constData())
                << kind << ok(R"({"reqid":"R"})") << kGeneric;
            QTest::newRow(QByteArray(k + "refused").constData())
                << kind << ok(R"({"return_code":5})") << kGeneric;
            QTest::newRow(QByteArray(k + "refused, told").constData())
                << kind << ok(R"({"return_code":5,"description":"Number taken"})")
                << QStringLiteral("Number taken");
            // Only the code request has to bring a reqid, since the later requests quote it. A
            // return code of 0 without one therefore counts as a failure here, while for the other
            // two kinds it would be a success.
            if (kind == 0)
                QTest::newRow("code 0 without reqid")
                    << kind << ok(R"({"return_code":0})") << kGeneric;
        }
    }
    // Plays one row on the step that sends the request. The requests leading up to it get good
    // replies, so the error shown can only come from the request under test.
    void classification() {
        QFETCH(int, kind);
        QFETCH(QByteArray, raw);
        QFETCH(QString, error);
        const bool network = raw == "X";
        // A port where nothing listens: the connection is refused.
        QTcpServer closed;
        // Listening without naming a port lets the system choose a free one. Once the socket is
        // closed, a connection to that port is refused at once instead of running into a timeout.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 deadPort = closed.serverPort();
        closed.close();
        if (kind == 0) serveCode(raw, R"({"return_code":0})");
        if (kind == 1) _app.setRow(kVerify, 200, raw);
        // The GET half stays a success and only the POST half gets the reply under test.
        if (kind == 2) serveCode(R"({"return_code":0,"reqid":"R-1"})", raw);
        SignupWorld world;
        if (kind < 2) {
            world.typePhone(QStringLiteral("13800138000"));
            if (kind == 1) {
                // A submit needs a reqid, so a good code request comes first. The port is switched
                // to the dead one only after "R-1" has arrived; switched earlier, the code request
                // would fail instead of the submit.
                world.phoneStep()->onResendPhoneCode();
                QTRY_COMPARE_WITH_TIMEOUT(world.intro->registerId(), QStringLiteral("R-1"),
                                          kWaitMs);
                world.phoneStep()->codeInput()->setText(QStringLiteral("12345"));
                if (network) Xmpp::server().appSrvPort = deadPort;
                world.phoneStep()->onSubmitPhoneCode();
            } else {
                if (network) Xmpp::server().appSrvPort = deadPort;
                world.phoneStep()->onResendPhoneCode();
            }
            QTRY_COMPARE_WITH_TIMEOUT(world.phoneStep()->errorText(), error, kWaitMs);
            // The button being enabled again shows that the failed request no longer holds the
            // step as pending, so the user can try again.
            QVERIFY(world.phoneStep()->nextButton()->isEnabled());
            QCOMPARE(world.intro->current(), 3);
            if (kind == 0) {
                // A failed code request leaves nothing behind: no id, no countdown, and the focus
                // back on the phone. A failed submit, in the other branch, keeps the requested
                // code valid for another try and puts the focus on the code.
                QVERIFY(world.intro->registerId().isEmpty());
                QCOMPARE(world.phoneStep()->resendText(), QStringLiteral("Send"));
                QVERIFY(world.phoneStep()->resendButton()->isEnabled());
                QVERIFY(world.phoneStep()->phoneInput()->hasFocus());
            } else {
                QVERIFY(world.phoneStep()->codeInput()->hasFocus());
                QVERIFY(world.phoneStep()->codeRequested());
            }
            return;
        }
        world.toDataStep();
        world.typeData(QStringLiteral("Ann"), QStringLiteral("Abcdef12"),
                       QStringLiteral("Abcdef12"));
        // Puts the focus on a known input other than the nickname, so that the last check can tell
        // whether the reply moved it.
        world.dataStep()->confirmInput()->setFocus();
        if (network) Xmpp::server().appSrvPort = deadPort;
        world.dataStep()->onSubmit();
        QTRY_COMPARE_WITH_TIMEOUT(world.dataStep()->errorText(), error, kWaitMs);
        QCOMPARE(world.intro->current(), 4);
        QVERIFY(world.dataStep()->nextButton()->isEnabled());
        // Only a malformed reply sends the user back to the nickname.
        const bool malformed = !raw.contains("return_code") && !network;
        QCOMPARE(world.dataStep()->nicknameInput()->hasFocus(), malformed);
    }

    // The code request: its query, "Resend (59)" at once and "Send" after 60 ticks; the phone
    // keeps its inner spaces, the user name the digits only.
    void codeRequestAndCountdown() {
        SignupWorld world;
        // The outer spaces are there to be trimmed and the inner ones to be kept: the phone
        // becomes "138 0013 8000", while the user name is "u" followed by the eleven digits.
        world.typePhone(QStringLiteral("  138 0013 8000 "));
        const int before = getsOf();
        world.phoneStep()->onNext();
        QTRY_COMPARE_WITH_TIMEOUT(world.phoneStep()->resendText(), QStringLiteral("Resend (59)"),
                                  kWaitMs);
        QCOMPARE(getsOf(), before + 1);
        const auto request = _app.requestsTo(kRegister).last();
        QCOMPARE(request.query(), QByteArray("username=u13800138000"));
        QCOMPARE(world.intro->registerId(), QStringLiteral("R-1"));
        QCOMPARE(world.phoneStep()->phone(), QStringLiteral("138 0013 8000"));
        QCOMPARE(world.phoneStep()->registerUsername(), QStringLiteral("u13800138000"));
        QVERIFY(world.phoneStep()->codeInput()->hasFocus());
        QVERIFY(!world.phoneStep()->resendButton()->isEnabled());
        // The count stands at 59, so 58 ticks lead to "Resend (1)" and one more to "Send". The
        // ticks are called directly and no events are processed in between, so no timer can add
        // one of its own.
        for (int i = 0; i < 58; ++i) world.phoneStep()->refreshResend();
        QCOMPARE(world.phoneStep()->resendText(), QStringLiteral("Resend (1)"));
        world.phoneStep()->refreshResend();
        QCOMPARE(world.phoneStep()->resendText(), QStringLiteral("Send"));
        QVERIFY(world.phoneStep()->resendButton()->isEnabled());
    }

    // The lengths 10 and 12 enclose the accepted 11 digits. A phone made of spaces is reported as
    // empty and not as badly formed.
    void phoneChecks_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("error");
        const QString wrong = QStringLiteral("The form of phone number is wrong");
        QTest::newRow("10") << "1380013800" << wrong;
        QTest::newRow("12") << "138001380001" << wrong;
        QTest::newRow("spaces only") << "    " << QStringLiteral("Phone number can not be empty");
    }
    void phoneChecks() {
        QFETCH(QString, phone);
        QFETCH(QString, error);
        SignupWorld world;
        const int before = getsOf();
        world.typePhone(phone);
        world.phoneStep()->onResendPhoneCode();
        QCOMPARE(world.phoneStep()->errorText(), error);
        QVERIFY(world.phoneStep()->phoneInput()->hasFocus());
        // Gives the event loop time to deliver a request that should not have been sent. Without
        // the wait the count would be equal even if one were on its way.
        QTest::qWait(50);
        QCOMPARE(getsOf(), before);
    }

    // Submitting before a code: the text, nothing sent. Then a verified code moves on with the
    // phone and the user name in the container.
    void submit() {
        SignupWorld world;
        const int before = postsTo(kVerify);
        // The phone is still empty here, yet the text is about the code: having no requested code
        // is reported first.
        world.phoneStep()->onSubmitPhoneCode();
        QCOMPARE(world.phoneStep()->errorText(),
                 QStringLiteral("Please get the verification code first."));
        world.typePhone(QStringLiteral("138 0013 8000"));
        world.phoneStep()->onResendPhoneCode();
        QTRY_VERIFY_WITH_TIMEOUT(world.phoneStep()->codeRequested(), kWaitMs);
        world.phoneStep()->codeInput()->setText(QStringLiteral("24680"));
        // Moves the focus from the phone to the code, so that onNext() submits instead of asking
        // for another code.
        world.phoneStep()->codeInput()->setFocus();
        world.phoneStep()->onNext();
        // moving() becomes 1 when the slide to the following step begins, and current() is 4 once
        // it has ended. The animation step in between finishes it without waiting.
        QTRY_COMPARE_WITH_TIMEOUT(world.intro->moving(), 1, kWaitMs);
        world.intro->animStep_stage(1000);
        QCOMPARE(world.intro->current(), 4);
        QCOMPARE(postsTo(kVerify), before + 1);
        const auto request = _app.requestsTo(kVerify).last();
        QCOMPARE(request.body, QByteArray("reqid=R-1&smscode=24680"));
        QCOMPARE(request.header("content-type"),
                 QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
        QCOMPARE(world.intro->getPhone(), QStringLiteral("138 0013 8000"));
        QCOMPARE(world.intro->registerUsername(), QStringLiteral("u13800138000"));
    }

    // A server that names itself with registration off: the box on entering, on "Send" and
    // on submit, and nothing sent.
    void registrationForbidden() {
        // Set before the world is built, because the first box is expected on entering the step.
        Xmpp::server().serverInfo.name = QStringLiteral("Acme");
        Xmpp::server().functionInfo.registerUser = false;
        const int before = getsOf();
        SignupWorld world;
        QCOMPARE(world.log.count(QStringLiteral("box.inform Forbid Register")), 1);
        world.typePhone(QStringLiteral("13800138000"));
        world.phoneStep()->onResendPhoneCode();
        world.phoneStep()->onSubmitPhoneCode();
        // The count is cumulative: one box on entering, one for "Send" and one for the submit.
        QCOMPARE(world.log.count(QStringLiteral("box.inform Forbid Register")), 3);
        QTest::qWait(50);
        QCOMPARE(getsOf(), before);
    }

    // Without SMS: one press asks for a code and submits the deployment's code at once;
    // without that setting the road is refused and nothing is sent.
    void withoutSms() {
        Xmpp::server().functionInfo.smsMessage = false;
        {
            SignupWorld world;
            // isHidden() asks whether the widget itself was hidden, whatever the state of its
            // parents, so the check does not depend on the window being on screen.
            QVERIFY(world.phoneStep()->codeInput()->isHidden());
            QVERIFY(world.phoneStep()->resendButton()->isHidden());
            world.typePhone(QStringLiteral("13800138000"));
            // A single press runs two requests in a row: the GET returns "R-1" and the step then
            // posts it with the configured "5172" in place of a typed code.
            world.phoneStep()->onNext();
            QTRY_COMPARE_WITH_TIMEOUT(world.intro->moving(), 1, kWaitMs);
            QCOMPARE(_app.requestsTo(kVerify).last().body, QByteArray("reqid=R-1&smscode=5172"));
        }
        // The inner block has already ended the first world, so the second one below starts on a
        // new phone step with SMS still switched off and no code configured.
        LoginSettings::setSignupSmslessCode(QString());
        const int before = getsOf();
        SignupWorld world;
        world.typePhone(QStringLiteral("13800138000"));
        world.phoneStep()->onNext();
        QCOMPARE(world.phoneStep()->errorText(), QString(lang(lng_intro_sign_up_not_configured)));
        QTest::qWait(50);
        QCOMPARE(getsOf(), before);
    }

    // An older code reply is logged and dropped; a reply after the step is gone only logged.
    void staleAndLateReplies() {
        LogCapture capture;
        _app.setJsonHandler(kRegister, [](const TestServers::HttpTestServer::Request &) {
            return QByteArray(); // held
        });
        const int before = getsOf();
        {
            SignupWorld world;
            world.typePhone(QStringLiteral("13800138000"));
            world.phoneStep()->onResendPhoneCode();
            QTRY_COMPARE_WITH_TIMEOUT(getsOf(), before + 1, kWaitMs);
            world.phoneStep()->onResendPhoneCode();
            QTRY_COMPARE_WITH_TIMEOUT(getsOf(), before + 2, kWaitMs);
            // The reply to request 1 arrives when request 2 is the current one. The log names both
            // numbers, and the id "OLD" must not reach the container.
            QVERIFY(_app.answerHeld(200, R"({"return_code":0,"reqid":"OLD"})"));
            QTRY_VERIFY_WITH_TIMEOUT(
                capture.contains(QStringLiteral("OrvoNetWork::httpsGet _smsReqID 2 != resID 1")),
                kWaitMs);
            QVERIFY(world.intro->registerId().isEmpty());
            QVERIFY(_app.answerHeld(200, R"({"return_code":0,"reqid":"NEW"})"));
            QTRY_COMPARE_WITH_TIMEOUT(world.intro->registerId(), QStringLiteral("NEW"), kWaitMs);
            world.phoneStep()->onResendPhoneCode();
            QTRY_COMPARE_WITH_TIMEOUT(getsOf(), before + 3, kWaitMs);
        }
        QVERIFY(_app.answerHeld(200, R"({"return_code":0,"reqid":"LATE"})"));
        QTRY_VERIFY_WITH_TIMEOUT(
            capture.contains(QStringLiteral("send sms code failed, no target")), kWaitMs);
    }

    // The ten checks in their order, as one table.
    void dataChecks_data() {
        // The "check" column is an index into the table of texts in dataChecks(), with 0 for an
        // accepted entry. The "focus" column is 0 for the nickname, 1 for the password and 2 for
        // the confirmation, and it is not compared for accepted entries.
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("check");
        QTest::addColumn<int>("focus");
        const QString ok = QStringLiteral("Abcdefg1");
        QTest::newRow("empty nickname") << "  " << ok << ok << 1 << 0;
        // One row for each refused character, with names such as "nickname with %". The backslash
        // is not among them, and the row after the loop fixes that it is accepted.
        for (const QChar c : QStringLiteral("/:*?\"<>|@#%"))
            QTest::newRow(qPrintable(QStringLiteral("nickname with ") + c))
                << QStringLiteral("ab") + c << ok << ok << 2 << 0;
        QTest::newRow("backslash") << "a\\b" << ok << ok << 0 << 0;
        QTest::newRow("14 units") << QString(14, 'n') << ok << ok << 0 << 0;
        QTest::newRow("15 units") << QString(15, 'n') << ok << ok << 3 << 0;
        // This password also differs from its confirmation, so expecting check 4 and not 10 pins
        // the order of the checks as well.
        QTest::newRow("leading space") << "Ann"
                                       << " Abcdefg1" << ok << 4 << 1;
        QTest::newRow("no password") << "Ann"
                                     << "" << ok << 5 << 1;
        QTest::newRow("7") << "Ann"
                           << "Abcde12"
                           << "Abcde12" << 6 << 1;
        // The shortest accepted password has 8 characters. It is all lower case with one digit, so
        // a capital letter is not required.
        QTest::newRow("8") << "Ann"
                           << "abcdefg1"
                           << "abcdefg1" << 0 << 0;
        QTest::newRow("30") << "Ann" << QString(29, 'a') + "1" << QString(29, 'a') + "1" << 0 << 0;
        // 30 letters and a digit make 31 characters, one over the limit. Too long is reported with
        // the same text as too short, check 6.
        QTest::newRow("31") << "Ann" << QString(30, 'a') + "1" << QString(30, 'a') + "1" << 6 << 1;
        QTest::newRow("inner space") << "Ann"
                                     << "Abc defg1"
                                     << "Abc defg1" << 7 << 1;
        QTest::newRow("letters only") << "Ann"
                                      << "Abcdefgh"
                                      << "Abcdefgh" << 8 << 1;
        QTest::newRow("no confirmation") << "Ann" << ok << "" << 9 << 2;
        // A mismatch sends the focus to the password, while an empty confirmation sends it to the
        // confirmation itself.
        QTest::newRow("mismatch") << "Ann" << ok << "Abcdefg2" << 10 << 1;
    }
    void dataChecks() {
        QFETCH(QString, nickname);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(int, check);
        QFETCH(int, focus);
        // The position in this array is the number of the check, so the order must match the data
        // table. Entry 0 only fills the place of "no problem" and is not looked up.
        const LangKey keys[] = {lngkeys_cnt,
                                lng_intro_sign_up_error_nonickname,
                                lng_intro_sign_up_error_invalidnickname,
                                lng_intro_sign_up_error_longnickname,
                                lng_intro_sign_up_error_invalidpassword,
                                lng_intro_sign_up_error_nopassword,
                                lng_intro_sign_up_error_shortpassword,
                                lng_intro_sign_up_error_invalidpassword_format,
                                lng_intro_sign_up_error_invalidpassword_format_case_sensitive,
                                lng_intro_sign_up_error_confirmpassword,
                                lng_intro_sign_up_error_errorpassword};
        int focused = -1;
        const QString problem = IntroSignup::checkEntries(nickname, password, confirm, &focused);
        QCOMPARE(problem, check ? QString(lang(keys[check])) : QString());
        if (check) QCOMPARE(focused, focus);
    }

    // Through the screen: a refused entry sends nothing and focuses its input.
    void refusedEntrySendsNothing() {
        SignupWorld world;
        world.toDataStep();
        const int before = postsTo(kRegister);
        world.typeData(QStringLiteral("Ann"), QStringLiteral("Abcdefg1"), QString());
        world.dataStep()->onSubmit();
        QCOMPARE(world.dataStep()->errorText(), QStringLiteral("Please confirm password"));
        QVERIFY(world.dataStep()->confirmInput()->hasFocus());
        // Without the deployment's passcode the registration is refused too.
        LoginSettings::setSignupPasscode(QString());
        // All entries are valid this time, which leaves the empty passcode as the only reason for
        // a refusal.
        world.typeData(QStringLiteral("Ann"), QStringLiteral("Abcdefg1"),
                       QStringLiteral("Abcdefg1"));
        world.dataStep()->onSubmit();
        QCOMPARE(world.dataStep()->errorText(), QString(lang(lng_intro_sign_up_not_configured)));
        QTest::qWait(50);
        QCOMPARE(postsTo(kRegister), before);
    }

    // The choice follows the x of the press in the choice block; presses and Enter change
    // nothing while the registration is pending.
    void sexChoiceAndPending() {
        _app.setJsonHandler(kRegister, [](const TestServers::HttpTestServer::Request &) {
            return QByteArray(); // held
        });
        SignupWorld world;
        world.toDataStep();
        IntroSignup *step = world.dataStep();
        const QRect block = step->choiceRect();
        QVERIFY(!step->female());
        // The points lie two pixels inside the corners. The right side chooses female at the top
        // and at the bottom, the left side male, so only the x of the press counts.
        QTest::mouseClick(step, Qt::LeftButton, {}, block.topRight() + QPoint(-2, 2));
        QVERIFY(step->female());
        QTest::mouseClick(step, Qt::LeftButton, {}, block.topLeft() + QPoint(2, 2));
        QVERIFY(!step->female());
        QTest::mouseClick(step, Qt::LeftButton, {}, block.bottomRight() - QPoint(2, 2));
        QVERIFY(step->female());
        world.typeData(QStringLiteral("Ann"), QStringLiteral("Abcdefg1"),
                       QStringLiteral("Abcdefg1"));
        const int before = postsTo(kRegister);
        step->onSubmit();
        QTRY_COMPARE_WITH_TIMEOUT(postsTo(kRegister), before + 1, kWaitMs);
        QTest::mouseClick(step, Qt::LeftButton, {}, block.topLeft() + QPoint(2, 2));
        QVERIFY(step->female());
        step->onSubmit();
        step->onNext();
        QTest::qWait(50);
        QCOMPARE(postsTo(kRegister), before + 1);
        QCOMPARE(decodeForm(_app.requestsTo(kRegister).last().body).value("sex"),
                 QStringLiteral("female"));
        QVERIFY(_app.answerHeld(200, R"({"return_code":0})"));
        // The sum gives the step the container is heading for whether the slide is still running
        // or already over, for instance 2 + 0 at its end. The check therefore does not depend on
        // timing.
        QTRY_COMPARE_WITH_TIMEOUT(world.intro->current() + world.intro->moving(), 2, kWaitMs);
    }

    // The empty photo area's hover picture fades in and out linearly over the error line's
    // period on the step's one clock; an error shown mid-fade lets the fade go on from where
    // it stands. A set photo, or a pending step, does not fade.
    void photoHoverFades() {
        SignupWorld world;
        world.toDataStep();
        IntroSignup *step = world.dataStep();
        const int period = int(st::introErrDuration);
        // Sends the move straight to the step and synchronously, with no button held, so the
        // result does not depend on where the real pointer is.
        auto move = [step](const QPoint &at) {
            QMouseEvent e(QEvent::MouseMove, at, step->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(step, &e);
        };
        const QPoint inside = step->photoRect().center(), outside(2, 2);
        QVERIFY(!step->photoRect().contains(outside));

        move(inside);
        QCOMPARE(step->photoHoverOpacity(), 0.0);
        // The fade follows the environment's clock and not real time. The exact fractions used
        // here need a period divisible by 4, since the halves and quarters are integer divisions.
        _env->step(period / 2);
        QCOMPARE(step->photoHoverOpacity(), 0.5);
        _env->step(period / 2);
        QCOMPARE(step->photoHoverOpacity(), 1.0);
        QVERIFY(!step->animating());

        move(outside);
        _env->step(period / 4);
        QCOMPARE(step->photoHoverOpacity(), 0.75);
        step->showError(QStringLiteral("Oops"));
        QCOMPARE(step->photoHoverOpacity(), 0.75);
        // The fade out stood at 0.75 when the error appeared and then gets a full period again:
        // half of it leaves 0.75 * 0.5 = 0.375. The error line starts from 0 and is at 0.5, and
        // both end together after the second half.
        _env->step(period / 2);
        QCOMPARE(step->photoHoverOpacity(), 0.375);
        QCOMPARE(step->errorOpacity(), 0.5);
        _env->step(period / 2);
        QCOMPARE(step->photoHoverOpacity(), 0.0);
        QCOMPARE(step->errorOpacity(), 1.0);

        // The step is disabled as it is while a request is pending, and the pointer coming in must
        // then start no fade.
        step->disableAll();
        move(inside);
        _env->step(period);
        QCOMPARE(step->photoHoverOpacity(), 0.0);
        step->enableAll();
        step->onPhotoReady(QImage(10, 10, QImage::Format_ARGB32_Premultiplied));
        move(inside);
        _env->step(period);
        QCOMPARE(step->photoHoverOpacity(), 0.0);
    }

    // The registration body as a server's form parser reads it: the eleven pairs in order,
    // "&", "=", "+" and "%" kept; the passcode's MD5, never the passcode. The request to a
    // server whose certificate comes from an unknown authority fails before it is made.
    void registerBody() {
        LogCapture capture;
        SignupWorld world;
        world.toDataStep();
        // Each special character would damage a form that is not encoded: "&" ends the pair, "="
        // ends the key, "+" is read as a space and "%" starts an escape. With 11 characters,
        // letters and a digit the password still passes the step's own checks.
        const QString password = QStringLiteral("Ab1&c=d+e%f");
        world.typeData(QStringLiteral("a&b=c+d 1"), password, password);
        const int before = postsTo(kRegister);
        world.dataStep()->onSubmit();
        QTRY_COMPARE_WITH_TIMEOUT(postsTo(kRegister), before + 1, kWaitMs);
        const auto request = _app.requestsTo(kRegister).last();
        QCOMPARE(request.header("content-type"),
                 QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
        const auto pairs = parsedByPython(request.body);
        if (pairs.isEmpty()) QSKIP("python3 is not available");
        QStringList keys;
        for (const auto &pair : pairs) keys << pair.first;
        // Compares the list as a whole, so a changed order fails as well as a lost or added key.
        QCOMPARE(keys, (QStringList{"reqid", "password", "name", "app_plt", "app_ver", "nickname",
                                    "sex", "sn", "passcode", "keydata", "ver"}));
        QCOMPARE(pairs[0].second, QStringLiteral("R-7"));
        QCOMPARE(pairs[1].second, password);
        QCOMPARE(pairs[2].second, QStringLiteral("u13800138000"));
        QCOMPARE(pairs[3].second, QStringLiteral("mac"));
        QCOMPARE(pairs[4].second, QStringLiteral("020218"));
        QCOMPARE(pairs[5].second, QStringLiteral("a&b=c+d 1"));
        QCOMPARE(pairs[6].second, QStringLiteral("male"));
        // This value is checked by shape only: the fixed prefix, then exactly 11 hexadecimal
        // digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^orvo\\.sw_S[0-9A-Fa-f]{11}$"))
                     .match(pairs[7].second)
                     .hasMatch(),
                 qPrintable(pairs[7].second));
        // The input is the passcode set in init(), and toHex() gives lower-case digits, so the
        // sent value must be lower case too.
        QCOMPARE(pairs[8].second,
                 QString::fromLatin1(
                     QCryptographicHash::hash("264913", QCryptographicHash::Md5).toHex()));
        QCOMPARE(pairs[9].second, QString());
        QCOMPARE(pairs[10].second, QStringLiteral("2"));
        QVERIFY(!capture.contains(password));
        // A nickname the screen would refuse ("%") still travels unchanged in the form.
        const auto form = IntroSignupRequests::registerForm(
            QStringLiteral("R-7"), password, QStringLiteral("u13800138000"),
            QStringLiteral("a&b=c+d%1"), true, QStringLiteral("264913"));
        // Building, encoding and decoding must give back the same pairs in the same order, which
        // also covers the "%" that typed nicknames cannot contain.
        QCOMPARE(parsedByPython(IntroPwdReset::formBody(form).toUtf8()), form);
    }

    // A server whose certificate comes from an unknown authority: the request fails before
    // it reaches the server.
    void unknownAuthority() {
        // The certificate is issued for the address the client connects to, so the name matches
        // and the unknown authority is the only reason to fail. An empty request list then shows
        // that the password never left the client.
        LogCapture capture;
        AppServerStandIn stranger(TestServers::TestCertificates::generate(
            QStringLiteral("127.0.0.1"), QStringLiteral("Unknown CA")));
        QVERIFY(stranger.start());
        Xmpp::server().appSrvPort = stranger.port();
        SignupWorld world;
        world.toDataStep();
        world.typeData(QStringLiteral("Ann"), QStringLiteral("Abcdefg1"),
                       QStringLiteral("Abcdefg1"));
        world.dataStep()->onSubmit();
        QTRY_COMPARE_WITH_TIMEOUT(world.dataStep()->errorText(), kGeneric, kWaitMs);
        QVERIFY(stranger.requests().isEmpty());
        QVERIFY(capture.contains(QStringLiteral("submit register result failed, request error:")));
    }

    // The whole road: phone, SMS code, nickname and password; the stand-in registers the
    // account on Prosody with a key bundle of its own, as the service does, and the password
    // step signs it in with the chosen password; the session's bootstrap, answered by the
    // service's module, ends in the session manager's loginSucceed.
    void wholeRoadOnProsody() {
        // A missing server program skips the test instead of failing it.
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        TestServers::ProsodyServer prosody;
        prosody.setExtraModules({QStringLiteral("tessaly_service")});
        QVERIFY2(prosody.start(), qPrintable(prosody.errorString()));
        // The chat connection has its own list of accepted authorities, separate from the one
        // given to OrvoNetWork in initTestCase().
        LoginSettings::setXmppCaCertificates({prosody.certificates().ca.certificate()});
        Xmpp::server().xmppHost = prosody.host();
        Xmpp::server().xmppPort = prosody.port();
        Xmpp::server().xmppDomain = prosody.domain();
        _app.setJsonHandler(kRegister, [&](const TestServers::HttpTestServer::Request &r) {
            if (r.method == "GET") return QByteArray(R"({"return_code":0,"reqid":"R-9"})");
            const auto form = decodeForm(r.body);
            const QByteArray bundle = TestServers::serviceNewBundle();
            // The steps stop at the first failure, so no account is added without a bundle. Any
            // failure becomes a refusal with a description, which shows up on the data step and
            // keeps the sign-in from starting.
            const bool added =
                !bundle.isEmpty() &&
                prosody.addAccount(form.value("name"), form.value("password")) &&
                prosody.writeStore(QStringLiteral("tessaly_bundles"), form.value("name"),
                                   QStringLiteral("{ [\"bundle\"] = %1; }")
                                       .arg(TestServers::ProsodyServer::luaString(bundle)));
            return added ? QByteArray(R"({"return_code":0})")
                         : QByteArray(R"({"return_code":1,"description":"not stored"})");
        });
        // Declared after the Prosody object and so destroyed before it: the handler above refers
        // to that object, and this world is what sends the requests reaching it.
        SignupWorld world;
        // Attached before the first press, so the signal cannot be missed however quickly the
        // sign-in ends.
        QSignalSpy signedIn(&world.manager, &Xmpp::XmppManager::loginSucceed);
        world.typePhone(QStringLiteral("139 0000 1111"));
        world.phoneStep()->onNext();
        QTRY_VERIFY_WITH_TIMEOUT(world.phoneStep()->codeRequested(), kWaitMs);
        // Any code would do, because the default verify reply from init() accepts whatever is
        // posted.
        world.phoneStep()->codeInput()->setText(QStringLiteral("11223"));
        world.phoneStep()->onSubmitPhoneCode();
        QTRY_COMPARE_WITH_TIMEOUT(world.intro->moving(), 1, kWaitMs);
        world.intro->animStep_stage(1000);
        world.typeData(QStringLiteral("Ann"), QStringLiteral("Newpass12"),
                       QStringLiteral("Newpass12"));
        saveShot(world.intro->grab(), QStringLiteral("introsignup"));
        world.dataStep()->onSubmit();
        // The password step fills in the client's configuration when it starts to sign in. The
        // user name is again "u" with the digits of the phone, and the password is the one just
        // chosen.
        QTRY_COMPARE_WITH_TIMEOUT(world.config().user(), QStringLiteral("u13900001111"), kWaitMs);
        QCOMPARE(world.config().password(), QStringLiteral("Newpass12"));
        // Checks the server's side first: the log proves that Prosody accepted the password. The
        // manager's signal comes later, after the bootstrap, and is expected exactly once.
        QTRY_VERIFY_WITH_TIMEOUT(
            prosody.log().contains(QStringLiteral("Authenticated as u13900001111@")), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(signedIn.size(), 1, kWaitMs);
        LoginSettings::setXmppCaCertificates({});
    }
};

// The macro creates the QApplication that the widgets need and runs the test slots in the order of
// their declaration. The class with Q_OBJECT stands in a source file, so the moc output has to be
// included after it.
QTEST_MAIN(IntroSignupTest)
#include "tst_introsignup.moc"
