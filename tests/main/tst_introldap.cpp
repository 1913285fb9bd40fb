// The directory login step against the application server's stand-in: what a press refuses
// before a lookup, the lookup's body (percent-encoded, decoded back exactly), the replies'
// texts, the remembered account after a found user, only the latest lookup counting, a reply
// after the step's deletion, the login failures and desktop-login answers taken only while
// the step is current.

#include "core/settings.h"
#include "core/types.h"
#include "lang/lang.h"
#include "main/intro/introldap.h"
#include "main/intro/introwidget.h"
#include "servers/AppServerStandIn.h"
#include "servers/ProsodyServer.h"
#include "session/login/LoginSettings.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/registry/AccountManager.h"
#include "support/FormFields.h"
#include "support/ProsodySession.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "ui/inputs/flatinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QPointer>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using TestServers::AppServerStandIn;

namespace {

IntroStage *makeLdapOnly(IntroWidget::Step kind, IntroWidget *intro) {
    if (kind == IntroWidget::Step::Ldap) return new IntroLdap(intro);
    struct Plain : IntroStage {
        using IntroStage::IntroStage;
        void activate() override { show(); }
        void deactivate() override { hide(); }
        void onNext() override {}
        void onBack() override {}
    };
    return new Plain(intro);
}

} // namespace

class IntroLdapTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<TempWorkingDir> _dir;
    IntroStepMaker _before = nullptr;
    InitOpenSSL _openssl;
    AppServerStandIn _app;
    std::unique_ptr<IntroWidget> _intro;

    // A container at the directory step.
    IntroLdap *step() {
        _intro = std::make_unique<IntroWidget>(nullptr, nullptr);
        _intro->resize(800, 561);
        emit _intro->loginTypeChanged(IntroWidget::verificationLdapLogin);
        _intro->onIntroNext();
        _intro->animStep_stage(1000);
        _intro->onIntroNext();
        _intro->animStep_stage(1000);
        return qobject_cast<IntroLdap *>(_intro->stage(2));
    }
    void type(IntroLdap *s, const QString &id, const QString &password) {
        s->idInput()->setText(id);
        s->passwordInput()->setText(password);
    }
    void settle(IntroLdap *s) {
        QTRY_COMPARE(OrvoNetWork::pendingCount(), 0);
        _env->step(1000); // the error line's fade
        QVERIFY(!s->animating());
    }

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _dir = std::make_unique<TempWorkingDir>();
        _before = setIntroStepMaker(&makeLdapOnly);
        QVERIFY(_app.start());
        OrvoNetWork::setExtraCaCertificates({_app.caCertificate()});
    }
    void init() {
        Xmpp::server().appSrvHost = QStringLiteral("127.0.0.1");
        Xmpp::server().appSrvPort = _app.port();
    }
    void cleanup() {
        _intro.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void cleanupTestCase() {
        setIntroStepMaker(_before);
        OrvoNetWork::setExtraCaCertificates({});
        Xmpp::server().clear();
        _dir.reset();
        _env.reset();
    }

    void refusedBeforeLookup_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("both empty: the id first")
            << ""
            << "" << QString(lang(lng_intro_login_empty_orvoid));
        QTest::newRow("no password") << "alice"
                                     << "" << QString(lang(lng_empty_password));
    }
    void refusedBeforeLookup() {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, error);
        IntroLdap *s = step();
        QVERIFY(s);
        const int before = _app.requestsTo("/app/get_user").size();
        type(s, id, password);
        s->login();
        QCOMPARE(s->errorText(), error);
        QCOMPARE(_app.requestsTo("/app/get_user").size(), before);
    }

    void replies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("no return_code")
            << 200 << QByteArray("{}") << QString(lang(lng_orvo_error_server_error));
        QTest::newRow("refused with words")
            << 200 << QByteArray(R"({"return_code":5,"description":"No such ID"})") << "No such ID";
        QTest::newRow("refused, no words") << 200 << QByteArray(R"({"return_code":5})") << "";
        QTest::newRow("empty user name") << 200 << QByteArray(R"({"return_code":0,"user_name":""})")
                                         << QString(lang(lng_orvo_error_server_error));
        QTest::newRow("not JSON") << 200 << QByteArray("<html>")
                                  << QString(lang(lng_orvo_error_server_error));
    }
    void replies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        _app.setRow("/app/get_user", status, body);
        IntroLdap *s = step();
        type(s, QStringLiteral("alice"), QStringLiteral("pw"));
        s->showError(QStringLiteral("old"));
        s->login();
        settle(s);
        QCOMPARE(s->errorText(), error);
    }

    void networkFailure() {
        Xmpp::server().appSrvPort = 1; // nothing listens there
        IntroLdap *s = step();
        type(s, QStringLiteral("alice"), QStringLiteral("pw"));
        s->login();
        settle(s);
        QCOMPARE(s->errorText(), QString(lang(lng_orvo_error_server_tiemout)));
    }

    // An error text wider than the error band is shown whole, centred on the band, not cut
    // at both ends.
    void longErrorShownWhole() {
        IntroLdap *s = step();
        settle(s);
        const QImage before = s->grab().toImage();
        const QFontMetrics metrics(st::introErrFont->qfont);
        QString text = lang(lng_orvo_error_server_tiemout);
        while (metrics.horizontalAdvance(text) < s->width() * 2 / 3)
            text += QStringLiteral(" again");
        QVERIFY(metrics.horizontalAdvance(text) < s->width());
        s->showError(text);
        _env->step(1000);
        const QImage after = s->grab().toImage();
        int left = after.width(), right = -1;
        // Below the fields, which flash for an error.
        const int top = s->passwordInput()->geometry().bottom() + 1;
        for (int y = top; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (after.pixel(x, y) != before.pixel(x, y)) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        QVERIFY(right > left);
        // The ink spans the text's whole advance, less the letters' side bearings.
        QVERIFY2(right - left + 1 >= metrics.horizontalAdvance(text) - 6,
                 qPrintable(QString("ink %1 px of %2")
                                .arg(right - left + 1)
                                .arg(metrics.horizontalAdvance(text))));
        QVERIFY(qAbs((left + right) / 2 - s->width() / 2) <= 4);
    }

    // The values reach the server exactly, trimmed; the user found is remembered for a
    // password login under its name without spaces.
    void foundUser() {
        _app.setRow("/app/get_user", 200, R"({"return_code":0,"user_name":"u 1381 234"})");
        IntroLdap *s = step();
        QSignalSpy found(s, &IntroLdap::getUsernameResult);
        type(s, QStringLiteral("  bob.smith "), QStringLiteral(" a+b&c=d% "));
        s->login();
        settle(s);
        QCOMPARE(found.count(), 1);
        const auto requests = _app.requestsTo("/app/get_user");
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.last().method, QByteArray("POST"));
        QVERIFY(requests.last().body.startsWith("type=orvoid&key="));
        const auto form = decodeForm(requests.last().body);
        QCOMPARE(form.value("type"), QStringLiteral("orvoid"));
        QCOMPARE(form.value("key"), QStringLiteral("bob.smith"));
        QCOMPARE(form.value("passwd"), QStringLiteral("a+b&c=d%"));
        QCOMPARE(s->loginUsername(), QStringLiteral("u1381234"));
        auto *accounts = XmppStorage::AccountManager::shareInstance();
        QCOMPARE(accounts->currentUser(), QStringLiteral("u1381234"));
        QCOMPARE(accounts->userLoginType(QStringLiteral("u1381234")),
                 QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF"));
    }

    // Two presses: only the second lookup's reply counts.
    void latestLookupOnly() {
        _app.setJsonHandler("/app/get_user", [](const TestServers::HttpTestServer::Request &r) {
            return r.body.contains("first")
                       ? QByteArray(R"({"return_code":0,"user_name":"u1"})")
                       : QByteArray(R"({"return_code":7,"description":"later"})");
        });
        IntroLdap *s = step();
        QSignalSpy found(s, &IntroLdap::getUsernameResult);
        type(s, QStringLiteral("alice"), QStringLiteral("first"));
        s->login();
        type(s, QStringLiteral("alice"), QStringLiteral("second"));
        s->login();
        settle(s);
        QCOMPARE(s->errorText(), QStringLiteral("later"));
        QCOMPARE(found.count(), 0);
    }

    void replyAfterDeletion() {
        _app.setRow("/app/get_user", 200, R"({"return_code":0,"user_name":"u1"})");
        IntroLdap *s = step();
        type(s, QStringLiteral("alice"), QStringLiteral("pw"));
        s->login();
        _intro.reset();
        QTRY_COMPARE(OrvoNetWork::pendingCount(), 0);
    }

    void loginFailures_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("error");
        QTest::newRow("401") << 401 << "" << QString(lang(lng_bad_password));
        QTest::newRow("403") << 403 << "" << QString(lang(lng_user_locked));
        QTest::newRow("409") << 409 << "" << QString(lang(lng_user_conflict));
        QTest::newRow("998") << 998 << "" << QString(lang(lng_max_login_sessions));
        QTest::newRow("1000") << 1000 << "" << QString(lang(lng_bad_network));
        QTest::newRow("9999") << 9999 << "" << QString(lang(lng_bad_network));
        QTest::newRow("1001 keeps the line") << 1001 << ""
                                             << "old";
        QTest::newRow("words") << 401 << "Frozen"
                               << "Frozen";
    }
    void loginFailures() {
        QFETCH(int, code);
        QFETCH(QString, description);
        QFETCH(QString, error);
        IntroLdap *s = step();
        s->showError(QStringLiteral("old"));
        s->onLoginFailed(XmppAuthFailCode(code), description);
        QCOMPARE(s->errorText(), error);
    }

    // The user found signs in by password; Prosody refuses a wrong one inside the
    // authentication and the connection just closes: the step still shows the refusal and
    // gives its controls back.
    void refusedByProsody() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        TestServers::ProsodyServer prosody;
        TestServers::ProsodyServer::Account account;
        account.user = QStringLiteral("u1012");
        account.password = QStringLiteral("right-pw-2");
        QVERIFY2(startProsodyFor(prosody, account), qPrintable(prosody.errorString()));
        _app.setJsonHandler("/app/get_user", [](const TestServers::HttpTestServer::Request &) {
            return QByteArray(R"({"return_code":0,"user_name":"u1012"})");
        });
        Xmpp::XmppManager manager;
        IntroLdap *s = step();
        type(s, QStringLiteral("carol"), QStringLiteral("wrong-pw-2"));
        s->login();
        QTRY_COMPARE_WITH_TIMEOUT(s->errorText(), QString(lang(lng_bad_password)), 20000);
        QVERIFY(s->passwordInput()->isEnabled());
        QVERIFY(s->nextButton()->isEnabled());
        _intro.reset();
        LoginSettings::reset();
    }

    void ignoredWhileNotCurrent() {
        IntroLdap *s = step();
        _intro->onIntroBack();
        _intro->animStep_stage(1000);
        s->onLoginFailed(XmppAuthFailNotAuthorized, QString());
        s->setDesktopRequestPending(true);
        s->onDesktopLoginRequest(131473, QString());
        QCOMPARE(s->errorText(), QString());
        QCOMPARE(_intro->current(), 1);
    }

    void desktopLogin_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("131473") << 131473 << "" << QString(lang(lng_user_unknown));
        QTest::newRow("131474") << 131474 << "" << QString(lang(lng_user_locked));
        QTest::newRow("131475") << 131475 << "" << QString(lang(lng_max_login_sessions));
        QTest::newRow("131476") << 131476 << "" << QString(lang(lng_orvo_error_server_discovery));
        QTest::newRow("400001") << 400001 << "" << QString(lang(lng_invalid_server));
        QTest::newRow("other") << 5 << "" << QString(lang(lng_server_error));
        QTest::newRow("words") << 5 << "Busy"
                               << "Busy";
    }
    void desktopLogin() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, error);
        IntroLdap *s = step();
        s->onDesktopLoginRequest(code, text); // no request of this step pending
        QCOMPARE(s->errorText(), QString());
        s->setDesktopRequestPending(true);
        s->onDesktopLoginRequest(code, text);
        QCOMPARE(s->errorText(), error);
    }
};

QTEST_MAIN(IntroLdapTest)
#include "tst_introldap.moc"
