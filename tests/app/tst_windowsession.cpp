// The main window's side of the session under the offscreen platform, with the real session
// manager and recording fakes of the window's parts and boxes: the ten connections, the login
// of the stored account, the reactions to login failures and stream errors, the connecting
// banner (its texts, its quiet start, its freeze after a conflict, and a picture of it), the
// databases at login, the three exits from a session, the placeholder boxes, and a real
// "conflict" stream error from Prosody when a second client signs in on the same resource.

#include "app/BackgroundWidget.h"
#include "app/ConnectingWidget.h"
#include "app/WindowBoxes.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "crypto/keybundle.h"
#include "lang/lang.h"
#include "servers/ProsodyServer.h"
#include "session/login/LoginSettings.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/registry/AccountManager.h"
#include "session/registry/DepartmentManager.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"
#include "support/LogCapture.h"
#include "support/PixelChecks.h"
#include "support/ProsodyLogin.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/FakeWindowBoxes.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"
#include "support/fakes/FakeWindowTray.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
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
const QString kSessionMechanism = QStringLiteral("ZIRA-DESKTOP");

// The session manager, with the number of connections to a signal in view.
class CountingManager : public Xmpp::XmppManager {
public:
    int connections(const char *signal) const { return receivers(signal); }
};

// The window with its parts and boxes faked, registered as App::wnd() for its life; the
// session manager of the test's own.
struct SessionWorld {
    CallLog log;
    FakeWindowScreens screens{&log};
    ScopedWindowScreens useScreens{&screens};
    FakeWindowLayer layer{&log};
    ScopedWindowLayer useLayer{&layer};
    FakeWindowTray tray{&log};
    ScopedWindowTray useTray{&tray};
    FakeWindowBoxes boxes{&log};
    ScopedWindowBoxes useBoxes{&boxes};
    CountingManager manager;
    std::unique_ptr<TWindow> window = std::make_unique<TWindow>();
    TWindow *previous = App::setWnd(window.get());

    SessionWorld() {
        window->createWinId();
        window->init();
        window->resize(1000, 620);
    }
    ~SessionWorld() {
        App::setWnd(previous);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The main content without following the session manager: the slots are called by hand.
    void showMain() {
        window->setupMain(false);
        window->disconnectXmppSignals();
        window->firstShow();
        log.clear();
    }
    QString banner() const {
        ConnectingWidget *banner = window->connectingWidget();
        return banner ? banner->text() : QString();
    }
    // The sign-in screen back after a logout, and the clearing of every local file that the
    // logout started ended.
    bool loggedOut() {
        QSignalSpy cleared(window.get(), &TWindow::tempDirCleared);
        QElapsedTimer waited;
        waited.start();
        while (!(cleared.size() && window->introWidget() && !window->mainWidget()) &&
               waited.elapsed() < 30000) {
            QTest::qWait(10);
        }
        return cleared.size() && window->introWidget() && !window->mainWidget();
    }
};

// The stored account that the window's login reads.
void storeAccount(const QString &user, const QString &mechanism, const QString &password) {
    XmppStorage::AccountManager *accounts = XmppStorage::AccountManager::shareInstance();
    accounts->saveAccount(user);
    accounts->updateUserLoginType(user, mechanism);
    accounts->updateUserPassword(user, password);
    accounts->setCurrentUser(user);
}

// A server configuration whose XMPP port refuses connections.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

bool loggedAt(const LogCapture &capture, const QString &level, const QString &text) {
    const QRegularExpression line(
        QStringLiteral("\\s%1\\s.*%2").arg(level, QRegularExpression::escape(text)));
    return line.match(capture.text()).hasMatch();
}

} // namespace

class WindowSessionTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        qRegisterMetaType<XmppAuthFailCode>();
        qRegisterMetaType<XmppStreamError>();
    }
    void cleanupTestCase() { _env.reset(); }
    void init() { _env->clock.setMs(1000); }
    void cleanup() {
        Xmpp::setSelf(QString());
        Xmpp::server().clear();
        cSetAccessToken(QString());
        XmppStorage::AccountManager::shareInstance()->setCurrentUser(QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Connecting twice leaves one connection to each of the ten signals; disconnecting removes
    // exactly these, not another receiver's.
    void wiring() {
        TempWorkingDir dir;
        SessionWorld world;
        world.showMain();
        CountingManager &m = world.manager;
        const QList<const char *> followed{SIGNAL(serverDiscoverSucceed()),
                                           SIGNAL(serverDiscoverFailed()),
                                           SIGNAL(loginFailed(XmppAuthFailCode, QString)),
                                           SIGNAL(loginSucceed()),
                                           SIGNAL(connectionChanged()),
                                           SIGNAL(xmppStreamError(XmppStreamError, QString)),
                                           SIGNAL(peersSelfUpdated()),
                                           SIGNAL(allSyncFetched()),
                                           SIGNAL(orvoConnectStateChanged())};
        connect(&m, &Xmpp::XmppManager::loginSucceed, this, [] {});
        QList<int> before;
        for (const char *signal : followed) before << m.connections(signal);

        world.window->connectXmppSignals();
        world.window->connectXmppSignals();
        for (int i = 0; i < followed.size(); ++i)
            QCOMPARE(m.connections(followed.at(i)), before.at(i) + 1);
        emit DepartmentManager::shareInstance()->firstLoadedDepartments();
        QCOMPARE(world.log.count(QStringLiteral("tray.updateTrayToolTips")), 1);
        emit m.loginFailed(XmppAuthFailBadPartnerToken, QString());
        QCOMPARE(world.log.calls(QStringLiteral("box.")),
                 QStringList{QStringLiteral("box.inform Bad access token")});

        world.window->disconnectXmppSignals();
        for (int i = 0; i < followed.size(); ++i)
            QCOMPARE(m.connections(followed.at(i)), before.at(i));
        world.log.clear();
        emit DepartmentManager::shareInstance()->firstLoadedDepartments();
        QVERIFY(world.log.calls().isEmpty());

        // setupMain connects, the window's part of logging out disconnects.
        world.window->setupMain(false);
        QCOMPARE(m.connections(SIGNAL(loginSucceed())), before.at(3) + 1);
        world.window->logout();
        QCOMPARE(m.connections(SIGNAL(loginSucceed())), before.at(3));
    }

    // The login of the stored account: which road it takes, with which credentials, and when
    // it takes none.
    void setupXmpp_data() {
        QTest::addColumn<bool>("discovered");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("mechanism");
        QTest::addColumn<QString>("password");
        // none, busy, token, or the road's "mechanism password reconnect", or a box
        QTest::addColumn<QString>("expected");
        const QString saved = QStringLiteral("pw-Secret-77");
        QTest::newRow("not discovered")
            << false << 0 << "" << kPasswordMechanism << saved << "none";
        QTest::newRow("in progress") << true << 1 << "" << kPasswordMechanism << saved << "busy";
        QTest::newRow("connected") << true << 2 << "" << kPasswordMechanism << saved << "busy";
        QTest::newRow("token") << true << 0 << "partner-token-9" << kPasswordMechanism << saved
                               << "token";
        QTest::newRow("password, saved") << true << 0 << "" << kPasswordMechanism << saved
                                         << QString(kPasswordMechanism + " pw-Secret-77 1");
        QTest::newRow("password, none saved") << true << 0 << "" << kPasswordMechanism << ""
                                              << "box.password";
        QTest::newRow("session, saved") << true << 0 << "" << kSessionMechanism << saved
                                        << QString(kSessionMechanism + " pw-Secret-77 1");
        QTest::newRow("session, none saved")
            << true << 0 << "" << kSessionMechanism << "" << QString(kSessionMechanism + " 0 1");
        QTest::newRow("other mechanism") << true << 0 << ""
                                         << "PLAIN" << saved << "none";
    }
    void setupXmpp() {
        QFETCH(bool, discovered);
        QFETCH(int, state);
        QFETCH(QString, token);
        QFETCH(QString, mechanism);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        TempWorkingDir dir;
        SessionWorld world;
        world.showMain();
        world.manager.setStateSource([state] { return state; });
        if (discovered) {
            Xmpp::server().xmppHost = QStringLiteral("127.0.0.1");
            Xmpp::server().xmppPort = closedPort();
            Xmpp::server().xmppDomain = QStringLiteral("im.test");
        }
        cSetAccessToken(token);
        storeAccount(QStringLiteral("u42"), mechanism, password);
        LogCapture capture;

        world.window->setupXmpp();
        const JxConfiguration &config = world.manager.client()->configuration();
        const bool busy = loggedAt(capture, QStringLiteral("W"), "xmpp connect is in progress.");
        QCOMPARE(busy, expected == QLatin1String("busy"));
        QCOMPARE(capture.contains(QStringLiteral("token login not support platform")),
                 expected == QLatin1String("token"));
        QCOMPARE(world.log.calls(QStringLiteral("box.")).join(QLatin1Char(',')),
                 expected.startsWith(QLatin1String("box.")) ? expected : QString());
        if (expected.contains(QLatin1Char(' '))) {
            QCOMPARE(config.user(), QStringLiteral("u42"));
            QCOMPARE(QStringLiteral("%1 %2 %3")
                         .arg(config.saslAuthMechanism(), config.password())
                         .arg(config.autoReconnectionEnabled()),
                     expected);
            if (mechanism == kSessionMechanism)
                QCOMPARE(config.ZIRASessionID(), QStringLiteral("0"));
        } else {
            QVERIFY(config.user().isEmpty()); // no road started
        }
        if (busy) QCOMPARE(capture.lines().size(), 1);
        // Neither the saved password nor the token reaches the log.
        QVERIFY(!capture.contains(QStringLiteral("pw-Secret-77")));
        QVERIFY(!capture.contains(QStringLiteral("partner-token-9")));
        world.manager.setStateSource(nullptr);
        (void)world.manager.logout(true);
    }

    // Each failure code: the box it shows (held; closing it ends the session), the credential
    // box it asks for again, or only the log line.
    void failures_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("mechanism");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<bool>("endsSession"); // closing the box logs out
        QTest::newRow("9999") << 9999 << ""
                              << "" << kPasswordMechanism << 1 << "" << false;
        QTest::newRow("401, password") << 401 << ""
                                       << "" << kPasswordMechanism << 1 << "box.password" << false;
        QTest::newRow("401 again, one box")
            << 401 << ""
            << "" << kPasswordMechanism << 3 << "box.password" << false;
        QTest::newRow("401, session") << 401 << ""
                                      << "" << kSessionMechanism << 1 << "box.code" << false;
        QTest::newRow("401, other") << 401 << ""
                                    << ""
                                    << "PLAIN" << 1 << "" << false;
        QTest::newRow("401, token")
            << 401 << ""
            << "tok-3" << kPasswordMechanism << 1 << "box.inform Bad access token" << true;
        QTest::newRow("998") << 998 << ""
                             << "" << kPasswordMechanism << 1
                             << "box.inform Maximum login sessions exceeded." << true;
        QTest::newRow("998 with text")
            << 998 << "Too many desktops."
            << "" << kPasswordMechanism << 1 << "box.inform Too many desktops." << true;
        QTest::newRow("1001") << 1001 << ""
                              << "" << kPasswordMechanism << 1 << "box.forceUpgrade" << false;
        QTest::newRow("1002") << 1002 << ""
                              << "" << kPasswordMechanism << 1 << "box.inform Bad access token"
                              << true;
        QTest::newRow("1003") << 1003 << ""
                              << "" << kPasswordMechanism << 1 << "box.inform Bad platform" << true;
        QTest::newRow("403") << 403 << ""
                             << "" << kPasswordMechanism << 1 << "" << false;
    }
    void failures() {
        QFETCH(int, code);
        QFETCH(QString, info);
        QFETCH(QString, token);
        QFETCH(QString, mechanism);
        QFETCH(int, times);
        QFETCH(QString, boxes);
        QFETCH(bool, endsSession);
        TempWorkingDir dir;
        SessionWorld world;
        world.showMain();
        cSetAccessToken(token);
        storeAccount(QStringLiteral("u43"), mechanism, QStringLiteral("pw-8"));
        world.manager.updateOrvoConnectState(Xmpp::OrvoConnectConnecting);
        LogCapture capture;

        for (int i = 0; i < times; ++i)
            world.window->onXmppSetupFailed(XmppAuthFailCode(code), info);
        QVERIFY(loggedAt(capture, QStringLiteral("E"),
                         QStringLiteral("TWindow::onXmppSetupFailed code:%1").arg(code)));
        QCOMPARE(world.log.calls(QStringLiteral("box.")).join(QLatin1Char(',')), boxes);
        // 9999 only refreshes the banner; the others leave it as it is.
        QCOMPARE(world.banner(), code == 9999 ? QString(lang(lng_connecting)) : QString());
        // A rejected login forgets the saved password.
        QCOMPARE(XmppStorage::AccountManager::shareInstance()->userPassword(QStringLiteral("u43")),
                 code == 401 ? QString() : QStringLiteral("pw-8"));
        if (endsSession) {
            QVERIFY(world.window->mainWidget());
            world.boxes.closeInform();
            QVERIFY(world.loggedOut());
        }
    }

    // A credential box closed is forgotten (the next failure shows a new one); logging out
    // forgets it too. Without credential boxes the sign-in screen asks instead.
    void credentialBoxes() {
        TempWorkingDir dir;
        SessionWorld world;
        world.showMain();
        storeAccount(QStringLiteral("u44"), kPasswordMechanism, QString());
        world.window->setupPasswordBox();
        world.window->setupPasswordBox();
        QCOMPARE(world.log.count(QStringLiteral("box.password")), 1);
        world.boxes.closePassword();
        world.window->setupPasswordBox();
        QCOMPARE(world.log.count(QStringLiteral("box.password")), 2);
        world.window->setupVerificationCode();
        world.window->logout();
        world.window->setupPasswordBox();
        world.window->setupVerificationCode();
        QCOMPARE(world.log.count(QStringLiteral("box.password")), 3);
        QCOMPARE(world.log.count(QStringLiteral("box.code")), 2);

        world.boxes.credentials = false;
        world.window->logout();
        world.window->setupPasswordBox();
        QVERIFY(world.window->mainWidget()); // not inside the caller
        QVERIFY(world.loggedOut());
    }

    // The banner's text by connection state; the states without one remove it.
    void banner_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "";
        QTest::newRow("1") << 1 << "Discovering...";
        QTest::newRow("2") << 2 << "";
        QTest::newRow("3") << 3 << "Connecting...";
        QTest::newRow("4") << 4 << "";
        QTest::newRow("5") << 5 << "Wait for reconnecting...";
        QTest::newRow("6") << 6 << "Upgrading...";
        QTest::newRow("7") << 7 << "";
        QTest::newRow("8") << 8 << "Fetching message...";
        QTest::newRow("9") << 9 << "";
        QTest::newRow("10") << 10 << "";
        QTest::newRow("11") << 11 << "";
    }
    void banner() {
        QFETCH(int, state);
        QFETCH(QString, text);
        TempWorkingDir dir;
        SessionWorld world;
        world.showMain();
        world.window->connectXmppSignals();
        world.manager.updateOrvoConnectState(Xmpp::OrvoConnectWaitReconnect);
        QCOMPARE(world.banner(), QStringLiteral("Wait for reconnecting..."));
        world.manager.updateOrvoConnectState(quint32(state));
        QCOMPARE(world.banner(), text);
    }

    // Before any main content, the first 5000 ms of the process show no banner; once one
    // exists it follows at any time.
    void bannerQuietStart() {
        TempWorkingDir dir;
        SessionWorld world;
        world.window->setupIntro(false, false);
        world.window->firstShow();
        _env->clock.setMs(5000);
        world.manager.updateOrvoConnectState(Xmpp::OrvoConnectDiscovering);
        world.window->updateStatus();
        QVERIFY(!world.window->connectingWidget());
        _env->clock.setMs(5001);
        world.window->updateStatus();
        QCOMPARE(world.banner(), QStringLiteral("Discovering..."));
        _env->clock.setMs(100);
        world.manager.updateOrvoConnectState(Xmpp::OrvoConnectConnecting);
        world.window->updateStatus();
        QCOMPARE(world.banner(), QStringLiteral("Connecting..."));
    }

    // After the server ended the session for another login the banner neither appears nor
    // changes, while the states that remove it still do, until the user logged out.
    void bannerAfterConflict() {
        TempWorkingDir dir;
        SessionWorld world;
        world.showMain();
        world.window->connectXmppSignals();
        world.manager.updateOrvoConnectState(Xmpp::OrvoConnectConnecting);
        LogCapture capture;
        emit world.manager.xmppStreamError(XmppStreamErrorConflict,
                                           QStringLiteral("Signed in on another desktop."));
        QVERIFY(loggedAt(capture, QStringLiteral("E"),
                         "TWindow::onXmppStreamError code:1, info:Signed in on another desktop."));
        QCOMPARE(world.log.calls(QStringLiteral("box.")),
                 QStringList{QStringLiteral("box.inform Signed in on another desktop.")});
        world.manager.updateOrvoConnectState(Xmpp::OrvoConnectFetching);
        QCOMPARE(world.banner(), QStringLiteral("Connecting..."));
        world.manager.updateOrvoConnectState(Xmpp::OrvoConnectDisconnected);
        QVERIFY(!world.window->connectingWidget());
        world.manager.updateOrvoConnectState(Xmpp::OrvoConnectWaitReconnect);
        QVERIFY(!world.window->connectingWidget());
        // Another stream error is only logged; without a text the conflict still explains.
        emit world.manager.xmppStreamError(XmppStreamErrorOther, QString());
        QCOMPARE(world.log.calls(QStringLiteral("box.")).size(), 1);

        world.boxes.closeInform();
        QVERIFY(world.loggedOut());
        _env->clock.setMs(6000);
        world.manager.updateOrvoConnectState(Xmpp::OrvoConnectConnecting);
        world.window->updateStatus();
        QCOMPARE(world.banner(), QStringLiteral("Connecting..."));
    }

    // The banner as it is seen: at the bottom left, its text in st::connectingColor on
    // st::connectingBG, with the icon before it when the media have one.
    void bannerPicture() {
        TempWorkingDir dir;
        SessionWorld world;
        world.showMain();
        world.window->show();
        world.window->showConnecting(lang(lng_fetching_info));
        ConnectingWidget *banner = world.window->connectingWidget();
        QVERIFY(banner);
        const int shadow = st::boxShadow.pxHeight();
        QCOMPARE(banner->height(), int(st::connectingHeight) + shadow);
        QCOMPARE(banner->geometry().bottomLeft(), QPoint(0, world.window->height() - 1));
        QVERIFY(banner->width() >= banner->naturalWidth());
        const QImage shot = saveShot(world.window->grab(), QStringLiteral("window_banner"));
        const QImage back(testOutputDir() + QStringLiteral("/window_banner.png"));
        QCOMPARE(back.size(), shot.size());
        const QRect body(banner->x(), banner->y() + shadow, banner->width(),
                         banner->height() - shadow);
        const QColor bg = st::connectingBG->color, ink = st::connectingColor->color;
        QVERIFY(closeColor(back.pixelColor(body.right() - 2, body.top() + 3), bg));
        const QRect text(body.left() + st::connectingPadding.left(), body.top() + 5,
                         st::linkFont->width(banner->text()), body.height() - 10);
        QVERIFY(closeColor(strongestInk(back, text, bg), ink, 24));
        QVERIFY(!isInk(back.pixelColor(body.left() + 2, body.center().y()), bg));
    }

    // The login succeeded: the databases of the bare JID under the account's head key, then
    // the main content started; without a head key none is opened and the session ends.
    void setupSucceed() {
        TempWorkingDir dir;
        KeyBundleManager bundles;
        ScopedKeyBundleManager useBundles(&bundles);
        E2EKeyBundle::generate(QStringLiteral("u7")).loadEntire(bundles);
        SessionWorld world;
        world.showMain();
        Xmpp::server().xmppDomain = QStringLiteral("im.test");
        Xmpp::setSelf(QStringLiteral("u7"));
        world.window->setupSucceed();
        QVERIFY(Local::DB::isOpen());
        QVERIFY(QDir(Local::DB::infoDBPath(QStringLiteral("u7@im.test"))).exists());
        QCOMPARE(world.log.calls(), (QStringList{"main.start", "tray.updateTrayToolTips"}));
        Local::DB::closeDB();

        // No main content (it went meanwhile): a new one.
        world.window->setupIntro(false, false);
        world.log.clear();
        world.window->setupSucceed();
        QVERIFY(world.window->mainWidget());
        QCOMPARE(world.log.calls().first(), QStringLiteral("create main"));
        QCOMPARE(world.log.calls(QStringLiteral("main.")),
                 (QStringList{"main.initConnection", "main.start"}));
        Local::DB::closeDB();

        LogCapture capture;
        Xmpp::setSelf(QStringLiteral("u8")); // no bundle, no head key
        world.log.clear();
        world.window->setupSucceed();
        QVERIFY(!Local::DB::isOpen());
        QVERIFY(loggedAt(capture, QStringLiteral("E"), "has no database key"));
        QCOMPARE(world.log.calls(QStringLiteral("box.")),
                 QStringList{QStringLiteral("box.inform ") +
                             QString(lang(lng_orvo_error_server_error))});
        QVERIFY(!world.log.calls().contains(QStringLiteral("main.start")));
        world.boxes.closeInform();
        QVERIFY(world.loggedOut());
    }

    // Synchronising afresh: versions reset, logged out, then the account's databases removed
    // (closed by then), but for the person's own choices that no server keeps (the chat
    // background Log Out kept there, the chats stuck on top): the next sign-in finds them;
    // with nobody signed in nothing is removed.
    void syncDataSure() {
        TempWorkingDir dir;
        SessionWorld world;
        world.showMain();
        Xmpp::server().xmppDomain = QStringLiteral("im.test");
        QVERIFY(Local::DB::initDB(QStringLiteral("u5@im.test"), QByteArray(32, 'k')));
        Xmpp::setSelf(QStringLiteral("u5"));
        QVERIFY(Local::DB::setValueForKey(QLatin1String(Local::DB::Key::ChatBackgroundKey),
                                          QByteArray("the background")));
        QVERIFY(Local::DB::setValueForKey(QLatin1String(Local::DB::Key::PeerSortedKey),
                                          QStringList{"u6", "u5_7"}));
        QVERIFY(Local::DB::setValueForKey(QLatin1String(Local::DB::Key::ContactsKey),
                                          QStringList{"u6"}));
        world.window->onSyncData();
        QCOMPARE(world.log.calls(QStringLiteral("box.")),
                 QStringList{"box.confirm Sync Data signs you out and deletes this account's data "
                             "on this computer: its messages, chats and contacts. What the server "
                             "keeps is synchronised again when you sign in next. | Sync Data"});
        world.boxes.confirm();
        QVERIFY(world.loggedOut());
        QVERIFY(!QDir(Local::DB::messageDBPath(QStringLiteral("u5@im.test"))).exists());
        QVERIFY(Local::DB::initDB(QStringLiteral("u5@im.test"), QByteArray(32, 'k')));
        QCOMPARE(Local::DB::valueForKey(QLatin1String(Local::DB::Key::ChatBackgroundKey)),
                 QVariant(QByteArray("the background")));
        QCOMPARE(Local::DB::valueForKey(QLatin1String(Local::DB::Key::PeerSortedKey)),
                 QVariant(QStringList{"u6", "u5_7"}));
        QVERIFY(!Local::DB::valueForKey(QLatin1String(Local::DB::Key::ContactsKey)).isValid());
        Local::DB::closeDB();

        QVERIFY(Local::DB::initDB(QStringLiteral("u6@im.test"), QByteArray(32, 'k')));
        Local::DB::closeDB();
        world.window->setupMain(false);
        world.window->onSyncDataSure();
        QVERIFY(world.loggedOut());
        QVERIFY(QDir(Local::DB::infoDBPath(QStringLiteral("u6@im.test"))).exists());
    }

    // The shell's own boxes on the window's layer: the held information box with the served
    // text as it is, its closing reported once; the confirmation reporting only its confirm
    // button; no credential boxes.
    void shellBoxes() {
        TempWorkingDir dir;
        SessionWorld world;
        world.showMain();
        world.window->show();
        WindowBoxes *registered = setWindowBoxes(nullptr);
        int closed = 0, confirmed = 0;
        windowBoxes()->showInform(QStringLiteral("<b>served</b>"), [&closed] { ++closed; });
        QVERIFY(world.window->layerHost());
        QVERIFY(world.window->layerHost()->layerHold());
        auto *inform = qobject_cast<InformBox *>(world.window->layerHost()->currentBox());
        QVERIFY(inform);
        QCOMPARE(inform->message().text().plainText(), QStringLiteral("<b>served</b>"));
        QTest::keyClick(inform, Qt::Key_Escape);
        QTest::keyClick(inform, Qt::Key_Escape);
        QCOMPARE(closed, 1);
        world.window->hideLayer(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        for (const bool yes : {false, true}) {
            windowBoxes()->showConfirm(lang(lng_sure_logout), lang(lng_settings_logout),
                                       [&confirmed] { ++confirmed; });
            auto *box = qobject_cast<ConfirmBox *>(world.window->layerHost()->currentBox());
            QVERIFY(box);
            QVERIFY(!world.window->layerHost()->layerHold());
            emit(yes ? box->confirmButton() : box->cancelButton())->clicked();
            world.window->hideLayer(true);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(confirmed, 1);
        QVERIFY(!windowBoxes()->showPasswordBox(nullptr));
        QVERIFY(!windowBoxes()->showCodeBox(nullptr));
        setWindowBoxes(registered);
    }

    // Prosody ends the session of the first client when a second signs in on the same
    // resource: the held box with an explanation, and closing it logs out.
    void prosodyConflict() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        TempWorkingDir dir;
        TestServers::ProsodyServer prosody;
        TestServers::ProsodyServer::Account account;
        account.user = QStringLiteral("u31");
        account.password = QStringLiteral("pw-31-conflict");
        QVERIFY(prosody.addAccount(account));
        QVERIFY2(prosody.start(), qPrintable(prosody.errorString()));
        SessionWorld world;
        Xmpp::server().xmppHost = prosody.host();
        Xmpp::server().xmppPort = prosody.port();
        Xmpp::server().xmppDomain = prosody.domain();
        LoginSettings::setXmppCaCertificates({prosody.certificates().ca.certificate()});
        world.showMain();
        world.window->connectXmppSignals();
        QSignalSpy changed(&world.manager, &Xmpp::XmppManager::connectionChanged);
        QVERIFY(world.manager.passwordLogin(account.user, account.password,
                                            QStringLiteral("desktop"), false));
        QTRY_VERIFY_WITH_TIMEOUT(Xmpp::connected(), 20000);

        JxClient second;
        QVERIFY(signIn(second,
                       prosodyConfig(prosody, account.user, account.password, kPasswordMechanism)));
        QTRY_VERIFY_WITH_TIMEOUT(world.boxes.informOpen(), 20000);
        QCOMPARE(world.log.calls(QStringLiteral("box.")),
                 QStringList{QStringLiteral("box.inform ") + QString(lang(lng_user_conflict))});
        world.boxes.closeInform();
        QVERIFY(world.loggedOut());
        QVERIFY(!Xmpp::connected());
        second.disconnectFromServer();
        LoginSettings::reset();
    }

    // Log out and quit: logged out at once, quitting a millisecond later. (Last: quitting
    // stays set for the process.)
    void logoutAndQuit() {
        TempWorkingDir dir;
        SessionWorld world;
        world.showMain();
        world.window->onLogout();
        QCOMPARE(world.log.calls(QStringLiteral("box.")),
                 QStringList{"box.confirm Are you sure you want to log out? | Log Out"});
        world.window->onLogoutAndQuit();
        QCOMPARE(world.log.calls(QStringLiteral("box.")).last(),
                 QStringLiteral("box.confirm Are you sure you want to log out and exit? | OK"));
        world.boxes.confirm();
        QVERIFY(world.window->introWidget());
        QVERIFY(!App::quiting());
        QVERIFY(world.loggedOut());
        QTRY_VERIFY(App::quiting());
    }
};

int main(int argc, char **argv) {
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    WindowSessionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsession.moc"
