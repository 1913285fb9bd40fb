// The App accessors and session helpers: the switch of security mode, the order in which
// logging out drops per-user state, the flush of updated peers, the phone-number rules, the
// forwarders of text links, and quitting once.

#include "ContentWorld.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/peer/Peer.h"
#include "session/registry/AccountManager.h"
#include "storage/localdb.h"
#include "support/LogCapture.h"
#include "support/ShownWindow.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeHistoryRegistry.h"
#include "support/fakes/FakeWindowScreens.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

Xmpp::Peer *peerAt(quintptr address) { return reinterpret_cast<Xmpp::Peer *>(address); }

} // namespace

class AppAccessorsTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    // Without a window every accessor answers none and every helper does nothing.
    void noWindow() {
        QVERIFY(!App::wnd());
        QVERIFY(!App::main());
        QVERIFY(!App::settings());
        QVERIFY(!App::passcoded());
        App::showSettings();
        App::openLocalUrl(QStringLiteral("ov://x"));
        App::markPeerUpdated(peerAt(0x10));
        App::emitPeerUpdated(); // kept for a content that comes later
        App::clearPeerUpdated(peerAt(0x10));
    }

    // Switches the server asks for or the views want: plain mode only where the server allows
    // it; a change is told to the content, no change is not; forced on while on repaints only.
    void securityMode_data() {
        QTest::addColumn<bool>("plainAllowed");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("after");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("repaints");
        QTest::newRow("on") << true << false << true << true << 1 << 0;
        QTest::newRow("off") << true << true << false << false << 1 << 0;
        QTest::newRow("no change") << true << true << true << true << 0 << 0;
        QTest::newRow("no change, off") << true << false << false << false << 0 << 0;
        QTest::newRow("forced, on already") << false << true << false << true << 0 << 1;
        QTest::newRow("forced on") << false << false << false << true << 1 << 0;
        QTest::newRow("server, on") << false << false << true << true << 1 << 0;
    }
    void securityMode() {
        QFETCH(bool, plainAllowed);
        QFETCH(bool, before);
        QFETCH(bool, asked);
        QFETCH(bool, after);
        QFETCH(int, changes);
        QFETCH(int, repaints);
        TempWorkingDir dir;
        ContentWorld world;
        Xmpp::server().dynamicFunctionInfo.supportPlainMode = plainAllowed;
        cSetSecurityMode(before);
        QSignalSpy changed(world.main(), &MainScreen::securityModeChange);
        App::securityModeOper(asked);
        QCOMPARE(cSecurityMode(), after);
        QCOMPARE(changed.size(), changes);
        QCOMPARE(world.log.count(QStringLiteral("main.repaintDialogs")), repaints);
        Xmpp::server().dynamicFunctionInfo.supportPlainMode = true;
    }

    // Peers flush in pointer order, once each; a mark made during the flush waits.
    void updatedPeers() {
        TempWorkingDir dir;
        ContentWorld world;
        QList<quintptr> seen;
        connect(world.main(), &MainScreen::peerUpdated, this, [&seen](Xmpp::Peer *peer) {
            seen.push_back(reinterpret_cast<quintptr>(peer));
            if (seen.size() == 1) App::markPeerUpdated(peerAt(0x500));
        });
        App::markPeerUpdated(peerAt(0x300));
        App::markPeerUpdated(peerAt(0x100));
        App::markPeerUpdated(peerAt(0x300));
        App::markPeerUpdated(peerAt(0x200));
        App::clearPeerUpdated(peerAt(0x200));
        App::emitPeerUpdated();
        QCOMPARE(seen, (QList<quintptr>{0x100, 0x300}));
        App::emitPeerUpdated();
        QCOMPARE(seen, (QList<quintptr>{0x100, 0x300, 0x500}));
        App::emitPeerUpdated();
        QCOMPARE(seen.size(), 3);
    }

    // Text links reach the content's hooks.
    void forwarders() {
        TempWorkingDir dir;
        ContentWorld world;
        App::sendBotCommand(QStringLiteral("/start"), QStringLiteral("bot1"));
        App::insertBotCommand(QStringLiteral("/help"));
        App::openPeerByName(QStringLiteral("u7"), true, QStringLiteral("hi"));
        App::joinGroupByHash(QStringLiteral("abc"));
        App::openLocalUrl(QStringLiteral("ov://join?x"));
        QCOMPARE(world.log.calls(),
                 (QStringList{"main.sendBotCommand /start bot1", "main.insertBotCommand /help",
                              "main.openPeerByName u7 1 hi", "main.joinGroupByHash abc",
                              "main.openLocalUrl ov://join?x"}));
    }

    // Logging out drops the per-user state in order and shows the sign-in steps: the main
    // content lets go of its data while it is the window's, before the sign-in steps replace
    // it (the window deletes it later) and before the histories are cleared; the clearing of
    // the user's files starts only after the databases are closed.
    void loggedOut() {
        TempWorkingDir dir;
        LogCapture capture;
        ContentWorld world;
        QVERIFY(Local::DB::initDB(QStringLiteral("u5@im.test"), QByteArray(32, 'k')));
        XmppStorage::AccountManager *accounts = XmppStorage::AccountManager::shareInstance();
        accounts->saveAccount(QStringLiteral("u5"));
        accounts->updateUserPassword(QStringLiteral("u5"), QStringLiteral("secret"));
        accounts->setCurrentUser(QStringLiteral("u5"));
        Xmpp::setSelf(QStringLiteral("u5"));
        cSetHasPasscode(true);
        bool openAtClear = false;
        int stateAtClear = -1;
        // The registries' clearing also looks at the databases and the clearing of files.
        struct Snapshot : FakeHistoryRegistry {
            using FakeHistoryRegistry::FakeHistoryRegistry;
            CallLog *log;
            bool *open;
            int *state;
            TWindow *window;
            void clear() override {
                log->add(QStringLiteral("histories.clear"));
                *open = Local::DB::isOpen();
                *state = window->tempDirState();
            }
        } snapshot{&world.log};
        snapshot.log = &world.log;
        snapshot.open = &openAtClear;
        snapshot.state = &stateAtClear;
        snapshot.window = world.window.get();
        ScopedHistoryRegistry useSnapshot(&snapshot);
        QSignalSpy cleared(world.window.get(), &TWindow::tempDirCleared);

        QVERIFY(App::loggedOut());
        QVERIFY(!cHasPasscode());
        QVERIFY(world.window->introWidget());
        QVERIFY(!world.window->mainWidget());
        QVERIFY(accounts->currentUser().isEmpty());
        QVERIFY(accounts->userPassword(QStringLiteral("u5")).isEmpty());
        QVERIFY(Xmpp::selfName().isEmpty());
        QVERIFY(!Local::DB::isOpen());
        QVERIFY(openAtClear);
        QVERIFY(stateAtClear != 0); // no clearing had started
        const QStringList calls = world.log.calls();
        const int intro = calls.indexOf(QStringLiteral("create intro"));
        const int clear = calls.indexOf(QStringLiteral("histories.clear"));
        const int title = calls.lastIndexOf(QStringLiteral("title.relayout"));
        const int dropped = calls.indexOf(QStringLiteral("main.destroyData"));
        QVERIFY2(dropped >= 0 && dropped < intro && intro < clear && clear < title,
                 qPrintable(calls.join(", ")));
        const QStringList lines = capture.lines();
        int reset = -1, clearing = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].contains(QLatin1String("reset data done."))) reset = i;
            if (lines[i].contains(QLatin1String("clearing local data, task 65535"))) clearing = i;
        }
        QVERIFY2(reset >= 0 && reset < clearing, qPrintable(capture.text()));
        QTRY_COMPARE_WITH_TIMEOUT(cleared.size(), 1, 30000);
    }

    void phones_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("china") << "+86 (138) 1234-5678" << true << "+86 138 1234 5678";
        QTest::newRow("groups end with the digits")
            << "8613812345678" << true << "+86 138 1234 5678";
        QTest::newRow("digits beyond the groups")
            << "861381234567890" << true << "+86 138 1234 5678 90";
        QTest::newRow("short") << "8613" << false << "+86 13";
        QTest::newRow("no code") << "38012" << false << "+380 12";
        QTest::newRow("unknown code") << "3000" << false << "+30 00";
        QTest::newRow("no rule") << "0000" << false << "+0000";
        QTest::newRow("777") << "777" << true << "+7 77";
        QTest::newRow("333") << "333" << true << "+33 3";
        QTest::newRow("111") << "111" << true << "+1 11";
        QTest::newRow("42") << "42" << true << "+42";
        QTest::newRow("4242") << "4242" << true << "+4242";
        QTest::newRow("five from 42") << "42123" << true << "+421 23";
        QTest::newRow("four from 42") << "4212" << false << "+421 2";
        QTest::newRow("seven digits") << "1234567" << false << "+1 234 567";
        QTest::newRow("eight digits") << "12345678" << true << "+1 234 567 8";
    }
    void phones() {
        QFETCH(QString, phone);
        QFETCH(bool, valid);
        QFETCH(QString, formatted);
        QCOMPARE(App::isValidPhone(phone), valid);
        QCOMPARE(App::formatPhone(phone), formatted);
    }

    // Quitting runs once: the window is told once. (Last: the flag stays set.)
    void quitOnce() {
        TempWorkingDir dir;
        ContentWorld world;
        LogCapture capture;
        QVERIFY(!App::quiting());
        App::quit();
        App::quit();
        QVERIFY(App::quiting());
        QCOMPARE(capture.text().count(QStringLiteral("~TWindow::quit")), 1);
    }
};

int main(int argc, char **argv) {
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    AppAccessorsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appaccessors.moc"
