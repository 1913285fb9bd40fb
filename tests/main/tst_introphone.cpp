// The account step in the login container under the offscreen platform, with the real
// session manager: the remembered accounts under the arrow, the user name an account gives,
// what a submission refuses before it starts, Enter moving on and submitting, the account
// remembered before the password road starts (with the store-password choice made first),
// a real refused connection, the failure texts, results while another step is shown, the
// databases opened on success and the hand-over to the main screen, the token road.

#include "app/appaccessors.h"
#include "app/window.h"
#include "core/phonenumbers.h"
#include "core/settings.h"
#include "core/types.h"
#include "crypto/keybundle.h"
#include "lang/lang.h"
#include "main/intro/countryinput.h"
#include "main/intro/introphone.h"
#include "main/intro/introwidget.h"
#include "servers/ProsodyServer.h"
#include "session/login/LoginSettings.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/registry/AccountManager.h"
#include "storage/localdb.h"
#include "support/LogCapture.h"
#include "support/ProgramIcons.h"
#include "support/ProsodySession.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/FakeWindowBoxes.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/inputs/phonenumberparse.h"
#include "ui/inputs/phonepartinput.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

const QString kPasswordMechanism = QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF");

XmppStorage::AccountManager *accounts() { return XmppStorage::AccountManager::shareInstance(); }

// The container at the account step, with the session manager of the test and, when asked,
// a window around it whose parts and boxes record what they are asked for.
struct PhoneWorld {
    CallLog log;
    FakeWindowBoxes boxes{&log};
    ScopedWindowBoxes useBoxes{&boxes};
    FakeWindowScreens screens{&log};
    ScopedWindowScreens useScreens{&screens};
    Xmpp::XmppManager manager;
    std::unique_ptr<TWindow> window;
    TWindow *previous = nullptr;
    std::unique_ptr<IntroWidget> intro;
    IntroPhone *step = nullptr;

    explicit PhoneWorld(bool withWindow = false) {
        if (withWindow) {
            window = std::make_unique<TWindow>();
            previous = App::setWnd(window.get());
        }
        intro = std::make_unique<IntroWidget>(nullptr, window.get());
        intro->resize(800, 561);
        intro->show();
        intro->onIntroNext();
        intro->animStep_stage(1000);
        step = qobject_cast<IntroPhone *>(intro->stage(1));
        QApplication::setActiveWindow(intro.get());
        log.clear();
    }
    ~PhoneWorld() {
        intro.reset();
        if (window) App::setWnd(previous);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void type(const QString &account, const QString &password) {
        step->accountInput()->setText(account);
        step->passwordInput()->setText(password);
    }
    const JxConfiguration &config() { return manager.client()->configuration(); }
};

// The window's parts as recording doubles, but for the sign-in screen the program builds.
class RealIntroScreens : public FakeWindowScreens {
public:
    using FakeWindowScreens::FakeWindowScreens;
    IntroScreen *createIntro(QWidget *parent) override {
        return new IntroWidget(parent, App::wnd());
    }
};

// A window showing its main screen (a double) with the sign-in screen the program builds,
// registered as App::wnd() for its life.
struct SignedInWindow {
    CallLog log;
    FakeWindowBoxes boxes{&log};
    ScopedWindowBoxes useBoxes{&boxes};
    RealIntroScreens screens{&log};
    ScopedWindowScreens useScreens{&screens};
    Xmpp::XmppManager manager;
    std::unique_ptr<TWindow> window = std::make_unique<TWindow>();
    TWindow *previous = App::setWnd(window.get());

    SignedInWindow() {
        window->createWinId();
        window->init();
        window->resize(1000, 620);
        window->setupMain(false);
        window->disconnectXmppSignals();
        window->firstShow();
    }
    ~SignedInWindow() {
        App::setWnd(previous);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

class IntroPhoneTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<TempWorkingDir> _dir;
    Ui::PhoneNumberParser *_parser = nullptr;

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _dir = std::make_unique<TempWorkingDir>();
        _parser = Ui::setPhoneNumberParser(&phoneNumberParse);
        qRegisterMetaType<XmppAuthFailCode>();
    }
    void cleanupTestCase() {
        Ui::setPhoneNumberParser(_parser);
        _dir.reset();
        _env.reset();
    }
    void init() {
        Xmpp::server().clear();
        Xmpp::server().xmppHost = QStringLiteral("127.0.0.1");
        Xmpp::server().xmppDomain = QStringLiteral("im.test");
    }
    void cleanup() {
        Xmpp::server().clear();
        Xmpp::setSelf(QString());
        cSetAccessToken(QString());
    }

    // Runs first, on the empty store: no arrow and an account field as wide as the button;
    // then seven remembered accounts give five rows, the most recent first and already in
    // the field; a row replaces the account and keeps the password.
    void history() {
        {
            PhoneWorld world;
            QVERIFY(world.step);
            QVERIFY(world.step->historyArrow()->isHidden());
            QCOMPARE(world.step->accountInput()->width(), world.step->nextButton()->width());
            QVERIFY(world.step->accountInput()->text().isEmpty());
        }
        for (int i = 1; i <= 7; ++i) {
            accounts()->saveAccount(QStringLiteral("u1380013800%1").arg(i));
            accounts()->updateUserActiveTime(QStringLiteral("u1380013800%1").arg(i));
            QTest::qWait(3); // distinct times
        }
        // The arrow as large as the program draws it.
        ProgramIcons icons;
        PhoneWorld world;
        QVERIFY(!world.step->historyArrow()->isHidden());
        QVERIFY(world.step->accountInput()->width() < world.step->nextButton()->width());
        // The arrow stands beside the field on its middle, clear of the password field below.
        const QRect arrow = world.step->historyArrow()->geometry();
        const QRect field = world.step->accountInput()->geometry();
        QVERIFY(arrow.height() > field.height());
        QVERIFY2(qAbs(arrow.center().y() - field.center().y()) <= 1,
                 qPrintable(QStringLiteral("arrow %1..%2, field %3..%4")
                                .arg(arrow.top())
                                .arg(arrow.bottom())
                                .arg(field.top())
                                .arg(field.bottom())));
        QVERIFY(arrow.left() > field.right());
        QVERIFY(arrow.bottom() < world.step->passwordInput()->y());
        QStringList rows;
        for (IconedButton *row : world.step->historyRows()) rows.append(row->getText());
        QCOMPARE(rows, (QStringList{"13800138007", "13800138006", "13800138005", "13800138004",
                                    "13800138003"}));
        QCOMPARE(world.step->loginUsername(), QStringLiteral("u13800138007"));

        QVERIFY(world.step->historyList()->isHidden());
        QTest::mouseClick(world.step->historyArrow(), Qt::LeftButton);
        QVERIFY(!world.step->historyList()->isHidden());
        saveShot(world.intro->grab(), QStringLiteral("introphone_history"));
        world.step->passwordInput()->setText(QStringLiteral("kept pw"));
        QTest::mouseClick(world.step->historyRows().at(3), Qt::LeftButton);
        QCOMPARE(world.step->loginUsername(), QStringLiteral("u13800138004"));
        QCOMPARE(world.step->passwordInput()->text(), QStringLiteral("kept pw"));
        QVERIFY(world.step->historyList()->isHidden());
    }

    // Log Out and Sync Data end the session by one road (App::logOut) and bring back the same
    // sign-in fields: the most recent account, selected, so that the number typed again
    // replaces it (it once became "10011001" and the service said "Invalid password"), with an
    // empty password and Store Password unticked.
    void afterSessionEnd_data() {
        QTest::addColumn<bool>("syncData");
        QTest::newRow("Log Out") << false;
        QTest::newRow("Sync Data") << true;
    }
    void afterSessionEnd() {
        QFETCH(bool, syncData);
        accounts()->saveAccount(QStringLiteral("u1001"));
        accounts()->updateUserActiveTime(QStringLiteral("u1001"));
        accounts()->setCurrentUser(QStringLiteral("u1001"));
        SignedInWindow world;
        TWindow *window = world.window.get();
        Xmpp::setSelf(QStringLiteral("u1001"));
        QVERIFY(Local::DB::initDB(QStringLiteral("u1001@im.test"), QByteArray(32, 'k')));

        QSignalSpy cleared(window, &TWindow::tempDirCleared);
        if (syncData) window->onSyncDataSure();
        else window->onLogoutSure();
        QTRY_VERIFY_WITH_TIMEOUT(cleared.size() == 1, 30000);
        auto *intro = qobject_cast<IntroWidget *>(window->introWidget());
        QVERIFY(intro);
        intro->onIntroNext();
        intro->animStep_stage(10000);
        auto *step = qobject_cast<IntroPhone *>(intro->stage(1));
        QVERIFY(step && step->isVisible());
        PhonePartInput *account = step->accountInput();
        QCOMPARE(step->loginUsername(), QStringLiteral("u1001"));
        QVERIFY(account->hasFocus());
        QCOMPARE(account->selectedText(), account->text());
        QVERIFY(step->passwordInput()->text().isEmpty());
        QVERIFY(!step->storePassword()->checked());
        QTest::keyClicks(account, QStringLiteral("1001"));
        QCOMPARE(step->loginUsername(), QStringLiteral("u1001"));
    }

    // Typed digits are grouped after China's pattern; the user name drops every blank.
    void loginUsername_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("user");
        QTest::newRow("grouped") << "12345678901"
                                 << "u12345678901";
        QTest::newRow("spaced") << "123 4567 8901"
                                << "u12345678901";
    }
    void loginUsername() {
        QFETCH(QString, typed);
        QFETCH(QString, user);
        PhoneWorld world;
        world.step->accountInput()->clear();
        QTest::keyClicks(world.step->accountInput(), typed);
        QCOMPARE(world.step->accountInput()->text().trimmed(), QStringLiteral("123 4567 8901"));
        QCOMPARE(world.step->loginUsername(), user);
    }

    // What a submission refuses: nothing remembered, nothing started, all usable.
    void refused_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("accountFocused");
        QTest::newRow("empty account")
            << ""
            << "pw" << QString(lang(lng_intro_login_empty_phone)) << true;
        QTest::newRow("blanks only") << "   "
                                     << "pw" << QString(lang(lng_intro_login_empty_phone)) << true;
        QTest::newRow("no password") << "1001"
                                     << "" << QString(lang(lng_empty_password)) << false;
    }
    void refused() {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, error);
        QFETCH(bool, accountFocused);
        PhoneWorld world;
        const QStringList before = accounts()->getAccountList();
        const QString current = accounts()->currentUser();
        world.type(account, password);
        world.step->onSubmitPwd(false);
        QCOMPARE(world.step->errorText(), error);
        QCOMPARE(world.step->accountInput()->hasFocus(), accountFocused);
        QCOMPARE(world.step->passwordInput()->hasFocus(), !accountFocused);
        QVERIFY(world.step->passwordInput()->isEnabled());
        QVERIFY(world.step->nextButton()->isEnabled());
        QCOMPARE(accounts()->getAccountList(), before);
        QCOMPARE(accounts()->currentUser(), current);
        QVERIFY(world.config().user().isEmpty());
    }

    // Enter in the account moves to the password; Enter there submits: the account is
    // remembered with the password mechanism and the store-password choice before the
    // password road starts, unchanged (a one-blank password) and without reconnection.
    // Enter while it runs does nothing. A closed port comes back as code 9999's text, the
    // step usable again with the password selected; no password reaches the log.
    void submitAndRefusedConnection() {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        Xmpp::server().xmppPort = probe.serverPort();
        probe.close();
        accounts()->saveAccount(QStringLiteral("u1001"));
        accounts()->updateUserPassword(QStringLiteral("u1001"), QStringLiteral("old-kept"));
        accounts()->updateUserPasswordDuration(QStringLiteral("u1001"), 1000);
        LogCapture capture;
        PhoneWorld world;
        struct Seen {
            QString current, type, user, password, mechanism, kept;
            qint64 duration = -1;
            bool reconnect = true;
        };
        QList<Seen> seen;
        QObject::connect(&world.manager, &Xmpp::XmppManager::orvoConnectStateChanged, [&] {
            if (world.manager.orvoConnectState() != Xmpp::OrvoConnectConnecting) return;
            const JxConfiguration &c = world.config();
            seen.append({accounts()->currentUser(), accounts()->userLoginType(c.user()), c.user(),
                         c.password(), c.saslAuthMechanism(),
                         accounts()->userPassword(QStringLiteral("u1001")),
                         accounts()->userPasswordDuration(QStringLiteral("u1001")),
                         c.autoReconnectionEnabled()});
        });
        world.type(QStringLiteral("1001"), QStringLiteral(" "));
        world.step->accountInput()->setFocus();
        world.step->onNext();
        QVERIFY(world.step->passwordInput()->hasFocus());
        QVERIFY(seen.isEmpty());
        world.step->onNext();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].current, QStringLiteral("u1001"));
        QCOMPARE(seen[0].type, kPasswordMechanism);
        QCOMPARE(seen[0].user, QStringLiteral("u1001"));
        QCOMPARE(seen[0].password, QStringLiteral(" "));
        QCOMPARE(seen[0].mechanism, kPasswordMechanism);
        QVERIFY(!seen[0].reconnect);
        // "Store Password" unticked: no saved password, neither from before.
        QCOMPARE(seen[0].duration, qint64(0));
        QVERIFY(seen[0].kept.isEmpty());
        QVERIFY(!world.step->passwordInput()->isEnabled());
        QVERIFY(!world.step->nextButton()->isEnabled());
        QVERIFY(!world.step->storePassword()->isEnabled());
        world.step->onNext();
        world.step->onSubmitPwd(false);
        QCOMPARE(seen.size(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(!world.step->signingIn(), 20000);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(world.step->errorText(), QString(lang(lng_bad_network)));
        QVERIFY(world.step->passwordInput()->isEnabled());
        QVERIFY(world.step->nextButton()->isEnabled());
        QCOMPARE(world.step->passwordInput()->selectedText(), QStringLiteral(" "));
        QVERIFY(world.step->passwordInput()->hasFocus());
        // The accounts file read back: no password kept for the account.
        XmppStorage::AccountManager readBack(accounts()->filePath());
        QVERIFY(readBack.userPassword(QStringLiteral("u1001")).isEmpty());
        QCOMPARE(readBack.userPasswordDuration(QStringLiteral("u1001")), qint64(0));
        QVERIFY(capture.contains(QStringLiteral("Account step: signing in as u1001")));
        QVERIFY(!capture.contains(QStringLiteral("old-kept")));
    }

    // Prosody refuses a wrong password inside the authentication and the connection just
    // closes: the step still shows the refusal and is usable again.
    void refusedByProsody() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        TestServers::ProsodyServer prosody;
        TestServers::ProsodyServer::Account account;
        account.user = QStringLiteral("u1009");
        account.password = QStringLiteral("right-pw-1");
        QVERIFY2(startProsodyFor(prosody, account), qPrintable(prosody.errorString()));
        PhoneWorld world;
        world.type(QStringLiteral("1009"), QStringLiteral("wrong-pw-1"));
        world.step->onSubmitPwd(false);
        QVERIFY(world.step->signingIn());
        QTRY_VERIFY_WITH_TIMEOUT(!world.step->signingIn(), 20000);
        QCOMPARE(world.step->errorText(), QString(lang(lng_bad_password)));
        QVERIFY(world.step->nextButton()->isEnabled());
        QVERIFY(world.step->passwordInput()->isEnabled());
        LoginSettings::reset();
    }

    // Ticked, the password's validity is 100 years before the login starts.
    void storePassword() {
        Xmpp::server().xmppPort = 1;
        PhoneWorld world;
        world.type(QStringLiteral("1002"), QStringLiteral("pw"));
        world.step->storePassword()->setChecked(true);
        world.step->onSubmitPwd(false);
        QCOMPARE(world.config().user(), QStringLiteral("u1002"));
        QCOMPARE(accounts()->userPasswordDuration(QStringLiteral("u1002")),
                 IntroErrorStage::kStoredPasswordDuration);
        QCOMPARE(IntroErrorStage::kStoredPasswordDuration, qint64(3153600000000LL));
        world.manager.client()->disconnectFromServer();
    }

    // Before discovery answered nothing starts: the step says so and stays usable.
    void notDiscovered() {
        Xmpp::server().xmppHost.clear();
        QObject inFlight;
        Xmpp::server().discoverReply = &inFlight; // not asked again
        PhoneWorld world;
        world.type(QStringLiteral("1003"), QStringLiteral("pw"));
        world.step->onSubmitPwd(false);
        QCOMPARE(world.step->errorText(), QString(lang(lng_orvo_error_server_discovery)));
        QVERIFY(world.config().user().isEmpty());
        QVERIFY(world.step->nextButton()->isEnabled());
        Xmpp::server().discoverReply.clear();
    }

    // The description first, else the code's text; an unlisted code shows none. Every
    // failure gives the controls back with the password selected; 1001 opens the held
    // upgrade box as well.
    void failures_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("error");
        QTest::newRow("401") << 401 << "" << QString(lang(lng_bad_password));
        QTest::newRow("403") << 403 << "" << QString(lang(lng_user_locked));
        QTest::newRow("409") << 409 << "" << QString(lang(lng_user_conflict));
        QTest::newRow("998") << 998 << "" << QString(lang(lng_max_login_sessions));
        QTest::newRow("1002") << 1002 << "" << QString(lang(lng_bad_access_token));
        QTest::newRow("1003") << 1003 << "" << QString(lang(lng_bad_server_platform));
        QTest::newRow("9999") << 9999 << "" << QString(lang(lng_bad_network));
        QTest::newRow("1001") << 1001 << "" << QString();
        QTest::newRow("unlisted") << 5 << "" << QString();
        QTest::newRow("the server's words") << 401 << "Account frozen."
                                            << "Account frozen.";
    }
    void failures() {
        QFETCH(int, code);
        QFETCH(QString, description);
        QFETCH(QString, error);
        Xmpp::server().xmppPort = 1;
        PhoneWorld world;
        world.type(QStringLiteral("1004"), QStringLiteral("secret"));
        world.step->onSubmitPwd(false);
        QVERIFY(!world.step->passwordInput()->isEnabled());
        emit world.manager.loginFailed(XmppAuthFailCode(code), description);
        QCOMPARE(world.step->errorText(), error);
        QVERIFY(world.step->passwordInput()->isEnabled());
        QVERIFY(world.step->nextButton()->isEnabled());
        QVERIFY(world.step->storePassword()->isEnabled());
        QVERIFY(world.step->passwordInput()->hasFocus());
        QCOMPARE(world.step->passwordInput()->selectedText(), QStringLiteral("secret"));
        QCOMPARE(world.log.calls(QStringLiteral("box.")),
                 code == 1001 ? QStringList{"box.forceUpgrade"} : QStringList());
        world.manager.client()->disconnectFromServer();
    }

    // The same text while it is fully shown starts no new fade; an edit fades it out.
    void errorLine() {
        PhoneWorld world;
        world.step->showError(QStringLiteral("x"));
        _env->step(1000);
        QVERIFY(!world.step->animating());
        world.step->showError(QStringLiteral("x"));
        QVERIFY(!world.step->animating());
        QTest::keyClicks(world.step->passwordInput(), QStringLiteral("a"));
        QVERIFY(world.step->animating());
        _env->step(1000);
        QCOMPARE(world.step->errorText(), QString());
    }

    // Results while another step is shown change nothing here.
    void notCurrent() {
        PhoneWorld world;
        world.type(QStringLiteral("1005"), QStringLiteral("pw"));
        world.step->showError(QStringLiteral("kept"));
        world.intro->onIntroBack();
        world.intro->animStep_stage(1000);
        QCOMPARE(world.intro->current(), 0);
        emit world.manager.loginFailed(XmppAuthFailNotAuthorized, QString());
        emit world.manager.sslFatalError();
        Xmpp::setSelf(QStringLiteral("u1005"));
        emit world.manager.loginSucceed();
        QCOMPARE(world.step->errorText(), QStringLiteral("kept"));
        QVERIFY(!Local::DB::isOpen());
        QVERIFY(world.log.calls().isEmpty());
    }

    void sslFatal() {
        PhoneWorld world;
        world.type(QStringLiteral("1006"), QStringLiteral("pw"));
        world.step->disableAll();
        emit world.manager.sslFatalError();
        QCOMPARE(world.step->errorText(), QString(lang(lng_security_ssl_fatal_error)));
        QVERIFY(world.step->nextButton()->isEnabled());
        QVERIFY(world.step->accountInput()->isEnabled());
        QVERIFY(world.step->accountInput()->hasFocus());
    }

    // Success: the databases of the signed-in account under its head key, then the window's
    // main screen in place of the container.
    void success() {
        KeyBundleManager bundles;
        ScopedKeyBundleManager useBundles(&bundles);
        E2EKeyBundle::generate(QStringLiteral("u1007")).loadEntire(bundles);
        Xmpp::server().xmppHost.clear(); // the main screen starts no login of its own
        {
            PhoneWorld world(true);
            world.type(QStringLiteral("1007"), QStringLiteral("pw"));
            Xmpp::setSelf(QStringLiteral("u1007"));
            emit world.manager.loginSucceed();
            QVERIFY(Local::DB::isOpen());
            QVERIFY(QDir(Local::DB::infoDBPath(QStringLiteral("u1007@im.test"))).exists());
            QVERIFY(world.window->mainWidget());
            QVERIFY(world.log.calls().contains(QStringLiteral("create main")));
            Local::DB::closeDB();
        }
        // Without a head key nothing opens and the step says so.
        PhoneWorld other(true);
        Xmpp::setSelf(QStringLiteral("u1008"));
        emit other.manager.loginSucceed();
        QVERIFY(!Local::DB::isOpen());
        QCOMPARE(other.step->errorText(), QString(lang(lng_orvo_error_server_error)));
        QVERIFY(!other.window->mainWidget());
    }

    // Started with an access token: the header, "LOGIN" and nothing else; Enter signs in
    // with the token, remembering nothing. Signed in, the databases opened are those of the
    // account the session manager signed in as (the account field is empty on this road).
    // The server field shows above the country: "Choose Server" until the server
    // configuration names a server, then its name, each time the step is shown.
    void serverField() {
        PhoneWorld world;
        EnterpriseInput *field = world.step->serverField();
        QVERIFY(field->isVisibleTo(world.step));
        QVERIFY(field->y() + field->height() <= world.step->countryInput()->y());
        QCOMPARE(field->text(), QString(lang(lng_orvoserver_title)));
        Xmpp::server().serverInfo.name = QStringLiteral("Acme Works");
        world.step->deactivate();
        world.step->activate();
        QCOMPARE(field->text(), QStringLiteral("Acme Works"));
        Xmpp::server().serverInfo.name.clear();
        world.step->activate();
        QCOMPARE(field->text(), QString(lang(lng_orvoserver_title)));
    }

    void tokenRoad() {
        KeyBundleManager bundles;
        ScopedKeyBundleManager useBundles(&bundles);
        E2EKeyBundle::generate(QStringLiteral("u1010")).loadEntire(bundles);
        cSetAccessToken(QStringLiteral("partner-token"));
        PhoneWorld world(true);
        QVERIFY(world.step->tokenRoad());
        QVERIFY(world.step->accountInput()->isHidden());
        QVERIFY(world.step->passwordInput()->isHidden());
        QVERIFY(world.step->storePassword()->isHidden());
        QVERIFY(world.step->codeLink()->isHidden());
        QVERIFY(world.step->ldapLink()->isHidden());
        QVERIFY(world.step->resetLink()->isHidden());
        QVERIFY(world.step->countryInput()->isHidden());
        QVERIFY(world.step->serverField()->isHidden());
        const QString current = accounts()->currentUser();
        QSignalSpy failed(&world.manager, QOverload<XmppAuthFailCode, QString>::of(
                                              &Xmpp::XmppManager::loginFailed));
        world.step->onNext();
        // No partner platform is configured here: the manager refuses with 1003.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).value<XmppAuthFailCode>(), XmppAuthFailNoPartnerPlatform);
        QCOMPARE(world.step->errorText(), QString(lang(lng_bad_server_platform)));
        QCOMPARE(accounts()->currentUser(), current);

        // The hidden account field still holds the last remembered account.
        const QString hidden = world.step->loginUsername() + QStringLiteral("@im.test");
        Xmpp::server().xmppHost.clear(); // the main screen starts no login of its own
        Xmpp::setSelf(QStringLiteral("u1010"));
        emit world.manager.loginSucceed();
        QVERIFY(Local::DB::isOpen());
        QVERIFY(QDir(Local::DB::infoDBPath(QStringLiteral("u1010@im.test"))).exists());
        QVERIFY(!QDir(Local::DB::infoDBPath(hidden)).exists());
        QVERIFY(!QDir(Local::DB::infoDBPath(QStringLiteral("u@im.test"))).exists());
        QVERIFY(world.window->mainWidget());
        Local::DB::closeDB();
    }
};

QTEST_MAIN(IntroPhoneTest)
#include "tst_introphone.moc"
