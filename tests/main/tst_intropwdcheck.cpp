// The password step in the login container under the offscreen platform, with the real
// session manager: an empty password, the account from the phone typed before, the login it
// starts and the store-password choice made first, Return while it runs, the failure texts
// and the forced-upgrade box, the reset link by the server's SMS switch, the automatic
// logins after a sign-up or a reset with the container forgetting the new password (a reset's
// also from the step built anew on the way back), and results while another step is shown.

#include "core/settings.h"
#include "core/types.h"
#include "lang/lang.h"
#include "main/intro/introphone.h"
#include "main/intro/intropwdcheck.h"
#include "main/intro/introstage.h"
#include "main/intro/introwidget.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/registry/AccountManager.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeWindowBoxes.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"

#include <QApplication>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

XmppStorage::AccountManager *accounts() { return XmppStorage::AccountManager::shareInstance(); }

struct PwdWorld {
    CallLog log;
    FakeWindowBoxes boxes{&log};
    ScopedWindowBoxes useBoxes{&boxes};
    Xmpp::XmppManager manager;
    std::unique_ptr<IntroWidget> intro;
    IntroPwdCheck *step = nullptr;

    explicit PwdWorld(const QString &phone = QStringLiteral(" 138 0013 8000 ")) {
        intro = std::make_unique<IntroWidget>(nullptr, nullptr);
        intro->resize(800, 561);
        intro->show();
        intro->setPhone(phone);
        intro->onIntroNext();
        intro->animStep_stage(1000);
        intro->onIntroNext();
        intro->animStep_stage(1000);
        step = qobject_cast<IntroPwdCheck *>(intro->stage(2));
        QApplication::setActiveWindow(intro.get());
    }
    ~PwdWorld() {
        manager.client()->disconnectFromServer();
        intro.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const JxConfiguration &config() { return manager.client()->configuration(); }
};

} // namespace

class IntroPwdCheckTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<TempWorkingDir> _dir;

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _dir = std::make_unique<TempWorkingDir>();
        qRegisterMetaType<XmppAuthFailCode>();
    }
    void cleanupTestCase() {
        Xmpp::server().clear();
        _dir.reset();
        _env.reset();
    }
    void init() {
        Xmpp::server().clear();
        Xmpp::server().xmppHost = QStringLiteral("127.0.0.1");
        Xmpp::server().xmppPort = 1; // nothing listens
        Xmpp::server().xmppDomain = QStringLiteral("im.test");
    }

    void emptyPassword() {
        PwdWorld world;
        QVERIFY(world.step);
        world.step->onNext();
        QCOMPARE(world.step->errorText(), QString(lang(lng_empty_password)));
        QVERIFY(world.config().user().isEmpty());
        QVERIFY(world.step->nextButton()->isEnabled());
    }

    // The account from the phone with its blanks gone; the box's choice before the login;
    // Return while it runs does nothing; no password in the log.
    void submit_data() {
        QTest::addColumn<bool>("store");
        QTest::newRow("unticked") << false;
        QTest::newRow("ticked") << true;
    }
    void submit() {
        QFETCH(bool, store);
        const QString user = QStringLiteral("u13800138000");
        accounts()->saveAccount(user);
        accounts()->updateUserPassword(user, QStringLiteral("older-pw"));
        LogCapture capture;
        PwdWorld world;
        QCOMPARE(world.step->loginUsername(), user);
        int started = 0;
        QObject::connect(&world.manager, &Xmpp::XmppManager::orvoConnectStateChanged, [&] {
            if (world.manager.orvoConnectState() == Xmpp::OrvoConnectConnecting) ++started;
        });
        world.step->storePassword()->setChecked(store);
        world.step->passwordInput()->setText(QStringLiteral(" Pw 1"));
        if (store) saveShot(world.intro->grab(), QStringLiteral("intropwdcheck"));
        world.step->onNext();
        QCOMPARE(started, 1);
        QCOMPARE(world.config().user(), user);
        QCOMPARE(world.config().password(), QStringLiteral(" Pw 1"));
        QCOMPARE(world.config().saslAuthMechanism(), QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF"));
        QVERIFY(!world.config().autoReconnectionEnabled());
        QCOMPARE(accounts()->currentUser(), user);
        QCOMPARE(accounts()->userPasswordDuration(user),
                 store ? IntroErrorStage::kStoredPasswordDuration : qint64(0));
        QCOMPARE(accounts()->userPassword(user).isEmpty(), !store);
        QVERIFY(!world.step->passwordInput()->isEnabled());
        world.step->onNext();
        QCOMPARE(started, 1);
        QVERIFY(!capture.contains(QStringLiteral("Pw 1")));
    }

    void failures_data() {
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
        QTest::newRow("words") << 403 << "Frozen"
                               << "Frozen";
    }
    void failures() {
        QFETCH(int, code);
        QFETCH(QString, description);
        QFETCH(QString, error);
        PwdWorld world;
        world.step->passwordInput()->setText(QStringLiteral("pw"));
        world.step->onSubmitPwd(false);
        world.step->showError(QStringLiteral("old"));
        emit world.manager.loginFailed(XmppAuthFailCode(code), description);
        QCOMPARE(world.step->errorText(), error);
        QVERIFY(world.step->passwordInput()->isEnabled());
        QVERIFY(world.step->nextButton()->isEnabled());
        QVERIFY(world.step->storePassword()->isEnabled());
        QCOMPARE(world.step->passwordInput()->selectedText(), QStringLiteral("pw"));
        QCOMPARE(world.log.calls(QStringLiteral("box.")),
                 code == 1001 ? QStringList{"box.forceUpgrade"} : QStringList());
    }

    void resetLink_data() {
        QTest::addColumn<bool>("sms");
        QTest::newRow("sms on") << true;
        QTest::newRow("sms off") << false;
    }
    void resetLink() {
        QFETCH(bool, sms);
        Xmpp::server().functionInfo.smsMessage = sms;
        PwdWorld world;
        QCOMPARE(world.step->resetLink()->isHidden(), !sms);
    }

    // After a sign-up or a reset: the new account and password sign in at once, the box
    // left as the user set it, and the container forgets the password. On the account step's
    // reset road the container builds the password step anew on the way back, while the one
    // built for the reset still waits for its deletion: the shown step signs in, once.
    void followUps_data() {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("sign-up") << false << false;
        QTest::newRow("reset") << true << false;
        QTest::newRow("reset, the step built anew") << true << true;
    }
    void followUps() {
        QFETCH(bool, reset);
        QFETCH(bool, rebuilt);
        PwdWorld world(QStringLiteral("139 0000"));
        int started = 0;
        QObject::connect(&world.manager, &Xmpp::XmppManager::orvoConnectStateChanged, [&] {
            if (world.manager.orvoConnectState() == Xmpp::OrvoConnectConnecting) ++started;
        });
        if (rebuilt) {
            world.intro->onIntroResetPwd();
            world.intro->animStep_stage(1000);
            world.intro->onIntroPwd();
            world.step = qobject_cast<IntroPwdCheck *>(world.intro->stage(2));
            QVERIFY(world.step);
        }
        if (reset) {
            world.intro->setResetPwdUsername(QStringLiteral("u13900001111"));
            world.intro->setResetPwdPassword(QStringLiteral("Ab1&c=d+e%f"));
            emit world.intro->resetPwdSucceed();
        } else {
            world.intro->setRegisterUsername(QStringLiteral("u13900001111"));
            world.intro->setRegisterPassword(QStringLiteral("Ab1&c=d+e%f"));
            emit world.intro->registerSucceed();
        }
        QCOMPARE(started, 1);
        QCOMPARE(world.config().user(), QStringLiteral("u13900001111"));
        QCOMPARE(world.config().password(), QStringLiteral("Ab1&c=d+e%f"));
        QCOMPARE(world.intro->getPhone(), QStringLiteral("13900001111"));
        // The shown step holds the password its success needs, with no error line.
        QCOMPARE(world.step->passwordInput()->text(), QStringLiteral("Ab1&c=d+e%f"));
        QCOMPARE(world.step->errorText(), QString());
        QVERIFY(!world.step->storePassword()->checked());
        QCOMPARE(accounts()->userPasswordDuration(QStringLiteral("u13900001111")), qint64(0));
        QVERIFY(world.intro->registerPassword().isEmpty());
        QVERIFY(world.intro->resetPwdPassword().isEmpty());
    }

    void notCurrent() {
        PwdWorld world;
        world.step->showError(QStringLiteral("kept"));
        world.intro->onIntroBack();
        world.intro->animStep_stage(1000);
        emit world.manager.loginFailed(XmppAuthFailNotAuthorized, QString());
        QCOMPARE(world.step->errorText(), QStringLiteral("kept"));
    }
};

QTEST_MAIN(IntroPwdCheckTest)
#include "tst_intropwdcheck.moc"
