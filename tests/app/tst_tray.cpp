// The main window's counter and tray under the offscreen platform, with the desktop's tray
// object (PsSystemTray) and recording fakes of the window's parts: the counter's sum, the
// window title and the badge text; the tooltip's department lines; the blinking and what
// stops it; the tray menu's texts by the window's activity and the notification setting;
// switching notifications while locked; the menu's font; a dark desktop's glyph; and
// minimizeToTray without a tray the desktop shows, and while quitting. (The desktop's own
// tray, on a real X server: tst_xtray.)

#include "app/PsSystemTray.h"
#include "app/WindowCounter.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeHistoryRegistry.h"
#include "support/fakes/FakeWindowBoxes.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"
#include "support/fakes/FakeWindowTray.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// The desktop's tray object on a desktop that shows a tray as the test says (offscreen has none).
struct ShownTray : PsSystemTray {
    bool shown = false;
    bool trayShown() const override { return shown; }
};

// The window shown with the real tray object, the histories (the counter's source) and the
// session manager.
struct TrayWorld {
    CallLog log;
    FakeWindowScreens screens{&log};
    ScopedWindowScreens useScreens{&screens};
    FakeWindowLayer layer{&log};
    ScopedWindowLayer useLayer{&layer};
    FakeWindowBoxes boxes{&log};
    ScopedWindowBoxes useBoxes{&boxes};
    ShownTray tray;
    ScopedWindowTray useTray{&tray};
    FakeHistoryRegistry histories{&log};
    ScopedHistoryRegistry useHistories{&histories};
    Xmpp::XmppManager manager;
    std::unique_ptr<TWindow> window = std::make_unique<TWindow>();
    TWindow *previous = App::setWnd(window.get());

    TrayWorld() {
        window->createWinId();
        window->init();
        window->setupIntro(false, false);
        window->firstShow();
    }
    ~TrayWorld() {
        App::setWnd(previous);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList menuTexts() const {
        QStringList texts;
        for (QAction *action : window->findChild<QMenu *>()->actions()) texts << action->text();
        return texts;
    }
    // The icon the tray shows now is the glyph (not the blink's empty phase).
    bool iconShown() const { return !tray.trayIcon()->icon().isNull(); }
};

} // namespace

class TrayTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<TempWorkingDir> _dir;

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _dir = std::make_unique<TempWorkingDir>();
    }
    void cleanupTestCase() {
        _dir.reset();
        _env.reset();
    }
    void init() { cSetDesktopNotify(true); }

    void counter_data() {
        QTest::addColumn<int>("full");
        QTest::addColumn<int>("muted");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("approvals");
        QTest::addColumn<bool>("ringing");
        QTest::addColumn<int>("counter");
        QTest::newRow("nothing") << 0 << 0 << 0 << 0 << false << 0;
        QTest::newRow("muted never count") << 7 << 7 << 0 << 0 << false << 0;
        QTest::newRow("unread less muted") << 9 << 4 << 0 << 0 << false << 5;
        QTest::newRow("a friend request alone") << 0 << 0 << 1 << 0 << false << 1;
        QTest::newRow("groups awaiting approval") << 0 << 0 << 0 << 2 << false << 2;
        QTest::newRow("a ringing call") << 0 << 0 << 0 << 0 << true << 1;
        QTest::newRow("all of it") << 10 << 3 << 2 << 1 << true << 11;
    }
    // The sum, and what the window title says of it.
    void counter() {
        QFETCH(int, full);
        QFETCH(int, muted);
        QFETCH(int, requests);
        QFETCH(int, approvals);
        QFETCH(bool, ringing);
        QFETCH(int, counter);
        QCOMPARE(psUnreadCounter(full, muted, requests, approvals, ringing), counter);
        QCOMPARE(psCounterTitle(counter),
                 counter ? QStringLiteral("Tessaly (%1)").arg(counter) : QStringLiteral("Tessaly"));
    }

    void badge_data() {
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("badge");
        QTest::newRow("0: none") << 0 << QString();
        QTest::newRow("1") << 1 << "1";
        QTest::newRow("999") << 999 << "999";
        QTest::newRow("1000") << 1000 << "..00";
        QTest::newRow("1234") << 1234 << "..34";
        QTest::newRow("1205") << 1205 << "..05";
    }
    void badge() {
        QFETCH(int, counter);
        QFETCH(QString, badge);
        QCOMPARE(psBadgeText(counter), badge);
    }

    void toolTip_data() {
        QTest::addColumn<bool>("user");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("tip");
        QTest::newRow("no user") << false << "Sales"
                                 << "East"
                                 << "Tessaly";
        QTest::newRow("no department") << true << QString() << QString() << "Tessaly: Ann";
        QTest::newRow("15 characters whole")
            << true << "ABCDEFGHIJKLMNO" << QString() << "Tessaly: Ann\nABCDEFGHIJKLMNO";
        QTest::newRow("16 characters cut")
            << true << "ABCDEFGHIJKLMNOP" << QString() << "Tessaly: Ann\nABCDEFGHIJKLMNO...";
        QTest::newRow("group on its own line") << true << "Sales"
                                               << "ABCDEFGHIJKLMNOPQ"
                                               << "Tessaly: Ann\nSales\nABCDEFGHIJKLMNO...";
        QTest::newRow("group without department") << true << QString() << "East"
                                                  << "Tessaly: Ann\nEast";
    }
    void toolTip() {
        QFETCH(bool, user);
        QFETCH(QString, department);
        QFETCH(QString, group);
        QFETCH(QString, tip);
        QCOMPARE(psTrayToolTip(user, QStringLiteral("Ann"), department, group), tip);
    }

    // The tray's icon with its first tooltip; the counter from the source and the session
    // manager reaches the title and the tray at once; blinking every 650 ms while something is
    // unread, the odd steps empty; none with notifications off.
    void counterAndBlinking() {
        TrayWorld world;
        world.tray.shown = true;
        QSystemTrayIcon *icon = world.tray.trayIcon();
        QVERIFY(icon);
        QCOMPARE(icon->toolTip(), QStringLiteral("Tessaly Desktop"));
        QCOMPARE(icon->contextMenu(), world.window->findChild<QMenu *>());
        QCOMPARE(world.window->windowTitle(), QStringLiteral("Tessaly"));
        QVERIFY(!world.tray.splashing());
        QVERIFY(world.iconShown());

        world.histories.unread = 4;
        world.histories.unreadMutedCount = 1;
        world.manager.addUserSubscription(QStringLiteral("u9"), QStringLiteral("hello"));
        world.window->updateCounter();
        QCOMPARE(world.window->windowTitle(), QStringLiteral("Tessaly (4)"));
        QVERIFY(world.tray.splashing());
        QCOMPARE(PsSystemTray::kSplashInterval, 650);
        QVERIFY(world.iconShown());
        world.tray.onSplash();
        QCOMPARE(world.tray.splashPhase(), 1);
        QVERIFY(!world.iconShown());
        world.tray.onSplash();
        QVERIFY(world.iconShown());
        world.tray.onSplash();
        QVERIFY(!world.iconShown());
        // A new count while blinking: the next step empties the icon again.
        world.window->updateCounter();
        QCOMPARE(world.tray.splashPhase(), 0);
        world.tray.onSplash();
        QVERIFY(!world.iconShown());

        // Notifications off: the count stays in the title, the icon stands still.
        world.window->toggleDisplayNotifyFromTray();
        QVERIFY(!cDesktopNotify());
        QVERIFY(!world.tray.splashing());
        QVERIFY(world.iconShown());
        QCOMPARE(world.window->windowTitle(), QStringLiteral("Tessaly (4)"));
        world.window->toggleDisplayNotifyFromTray();
        QVERIFY(world.tray.splashing());

        // Nothing left: the title alone and no blinking.
        world.histories.unread = world.histories.unreadMutedCount;
        world.manager.clear();
        world.window->updateCounter();
        QCOMPARE(world.window->windowTitle(), QStringLiteral("Tessaly"));
        QVERIFY(!world.tray.splashing());
        QVERIFY(world.iconShown());
    }

    // No tray on the desktop: unread starts no blink timer (it would wake the program every
    // 650 ms for nothing); a tray that goes stops a running one at its next step, the glyph
    // shown; a tray that comes back blinks from the next counter update.
    void noBlinkWithoutTray() {
        TrayWorld world;
        world.histories.unread = 3;
        world.window->updateCounter();
        QCOMPARE(world.window->windowTitle(), QStringLiteral("Tessaly (3)"));
        QVERIFY(!world.tray.splashing());
        QVERIFY(world.iconShown());

        world.tray.shown = true;
        world.window->updateCounter();
        QVERIFY(world.tray.splashing());
        world.tray.onSplash();
        QVERIFY(!world.iconShown());
        world.tray.shown = false;
        world.tray.onSplash();
        QVERIFY(!world.tray.splashing());
        QCOMPARE(world.tray.splashPhase(), 0);
        QVERIFY(world.iconShown());
        world.window->updateCounter();
        QVERIFY(!world.tray.splashing());
    }

    // The first entry follows the window's activity (and what it triggers with it); the second
    // follows the setting; a switch while locked only says so.
    void menu() {
        TrayWorld world;
        QApplication::setActiveWindow(world.window.get());
        QTRY_VERIFY(world.window->isActive(false));
        world.window->updateTrayMenu();
        // Tahoma where the system has it, else the default font (not a substitute of Tahoma).
        const bool tahoma = QFontDatabase().families().contains(QStringLiteral("Tahoma"));
        QCOMPARE(world.window->findChild<QMenu *>()->font().family(),
                 tahoma ? QStringLiteral("Tahoma") : QApplication::font().family());
        QCOMPARE(world.menuTexts(),
                 (QStringList{lang(lng_minimize_to_tray), lang(lng_disable_notifications_from_tray),
                              lang(lng_settings_logout), lang(lng_quit_from_tray)}));

        // Off through the menu: stored, and the text turns.
        world.window->findChild<QMenu *>()->actions().at(1)->trigger();
        QVERIFY(!cDesktopNotify());
        QCOMPARE(world.menuTexts().at(1), lang(lng_enable_notifications_from_tray));

        world.window->hide();
        QVERIFY(!world.window->isActive(false));
        world.window->updateTrayMenu();
        QCOMPARE(world.menuTexts().at(0), lang(lng_open_from_tray));
        // Now the first entry brings the window back.
        world.window->findChild<QMenu *>()->actions().at(0)->trigger();
        QVERIFY(world.window->isVisible());

        world.window->setupPasscode(false);
        QVERIFY(App::passcoded());
        world.log.clear();
        world.window->toggleDisplayNotifyFromTray();
        QVERIFY(!cDesktopNotify());
        QCOMPARE(world.log.calls(QStringLiteral("box.inform")),
                 QStringList{QStringLiteral("box.inform You need to unlock me first.")});
    }

    // A dark desktop gets the white glyph at once (the colour change updates the counter).
    void darkDesktop() {
        TrayWorld world;
        const auto glyph = [&world] {
            return world.tray.currentIcon()
                .pixmap(QSize(16, 16))
                .toImage()
                .convertToFormat(QImage::Format_ARGB32);
        };
        const auto white = world.tray.psTrayIcon(true).convertToFormat(QImage::Format_ARGB32);
        const auto black = world.tray.psTrayIcon(false).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(white != black);
        const QPalette light = QApplication::palette();
        QCOMPARE(glyph(), black);
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        QApplication::setPalette(dark);
        QCOMPARE(glyph(), white);
        QApplication::setPalette(light);
        QCOMPARE(glyph(), black);
    }

    // The tooltip follows the signed-in account once asked; without a user, the title alone.
    void toolTipOfAccount() {
        TrayWorld world;
        Xmpp::setSelf(QString());
        world.window->updateTrayToolTips();
        QCOMPARE(world.tray.trayIcon()->toolTip(), QStringLiteral("Tessaly"));
    }

    // The offscreen desktop shows no tray: the icon exists but does not count, so the window
    // is not hidden where nothing could bring it back.
    void noTrayOnTheDesktop() {
        TrayWorld world;
        QVERIFY(world.tray.trayIcon());
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QVERIFY(!world.window->psHasTrayIcon());
        QVERIFY(!world.window->minimizeToTray());
        QVERIFY(world.window->isVisible());
    }

    // A tray that counts takes the window, until quitting. (Last: quitting stays set.)
    void minimizeUntilQuitting() {
        CallLog log;
        FakeWindowScreens screens{&log};
        ScopedWindowScreens useScreens{&screens};
        FakeWindowTray tray{&log};
        ScopedWindowTray useTray{&tray};
        TWindow window;
        TWindow *previous = App::setWnd(&window);
        window.createWinId();
        window.init();
        window.setupIntro(false, false);
        window.firstShow();
        QVERIFY(window.minimizeToTray());
        QVERIFY(window.isHidden());
        window.showFromTray(QSystemTrayIcon::Context);
        QVERIFY(window.isHidden());
        window.showFromTray(QSystemTrayIcon::Trigger);
        QVERIFY(window.isVisible());
        App::setQuiting();
        QVERIFY(!window.minimizeToTray());
        QVERIFY(window.isVisible());
        App::setWnd(previous);
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TrayTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tray.moc"
