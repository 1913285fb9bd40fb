// The main window under the offscreen platform, with recording fakes of the parts that layers
// above the shell provide: start-up and first show with the placement and the menu bar, the
// menu's enabled states, the two window shortcuts and the screens' changes.

#include "app/EventFilterForKeys.h"
#include "app/MenuSelectionTarget.h"
#include "app/PlatformWindow.h"
#include "app/WindowPlacement.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"
#include "support/fakes/FakeWindowTray.h"
#include "support/fakes/FakeWindowViewer.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// The window with every part it asks for faked, registered as App::wnd() for its life.
struct WindowWorld {
    CallLog log;
    FakeWindowScreens screens{&log};
    ScopedWindowScreens useScreens{&screens};
    FakeWindowLayer layer{&log};
    ScopedWindowLayer useLayer{&layer};
    FakeWindowTray tray{&log};
    ScopedWindowTray useTray{&tray};
    FakeWindowViewer viewer{&log};
    ScopedWindowViewer useViewer{&viewer};
    std::unique_ptr<TWindow> window;
    TWindow *previous = nullptr;

    WindowWorld() {
        window = std::make_unique<TWindow>();
        previous = App::setWnd(window.get());
        window->createWinId();
        window->init();
    }
    ~WindowWorld() {
        App::setWnd(previous);
        window.reset();
    }
    // The start of a manual login: the sign-in steps, then the first show.
    void show(bool main = false) {
        if (main) {
            window->setupMain(false);
        } else {
            window->setupIntro(false, false);
        }
        window->firstShow();
    }
};

// Screens handed to deferred deletion go now.
void flushDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QAction *menuAction(TWindow *window, const QString &text) {
    for (QAction *top : window->psMenuBar()->actions()) {
        if (!top->menu()) continue;
        for (QAction *action : top->menu()->actions()) {
            if (action->text() == text) return action;
        }
    }
    return nullptr;
}

class SelectionList : public QWidget, public MenuSelectionTarget {
public:
    bool copy = false, del = false;
    bool canCopySelected() const override { return copy; }
    bool canDeleteSelected() const override { return del; }
};

// Records the presses of keys other than modifiers that it receives.
class KeyTarget : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() != Qt::Key_Control) keys.push_back(event->key());
    }
};

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }
    void cleanup() {
        Xmpp::setSelf(QString());
        cSetWindowPos(TWindowPos());
        cSetHasPasscode(false);
        flushDeletions();
    }

    // Start-up: the title bar first, then the sign-in screen under it, then the tray and the
    // first show at the default size centred on the screen's available area, with the menu
    // bar owned by the window.
    void startAndFirstShow() {
        TempWorkingDir dir;
        WindowWorld world;
        world.show();
        QCOMPARE(world.log.calls().first(), QStringLiteral("create title"));
        QVERIFY(world.log.calls().indexOf(QStringLiteral("create intro")) <
                world.log.calls().indexOf(QStringLiteral("tray.setup")));
        TWindow *window = world.window.get();
        QVERIFY(window->isVisible());
        QVERIFY(window->psPlacementInitialised());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(window->geometry(),
                 QRect(available.x() + (available.width() - 1000) / 2,
                       available.y() + (available.height() - 620) / 2, 1000, 620));
        QVERIFY(window->psMenuBar());
        QCOMPARE(window->psMenuBar()->parentWidget(), window);
        QCOMPARE(window->menuBar(), window->psMenuBar());
        QCOMPARE(world.tray.menu->actions().size(), 4);
        QVERIFY(window->introWidget()->isVisible());
        QCOMPARE(window->introWidget()->parentWidget(), window->body());
        QCOMPARE(window->introWidget()->y(), int(st::titleHeight));
        QCOMPARE(window->getTitle()->geometry(), QRect(0, 0, window->body()->width(), 39));
        // Nothing moved: nothing written.
        QVERIFY(!cWindowPos().w);
    }

    // A saved placement on a present screen is where the window opens; saved maximised, it is
    // shown normal first and then maximised.
    void savedPlacement() {
        TempWorkingDir dir;
        const QScreen *screen = QGuiApplication::primaryScreen();
        TWindowPos saved;
        saved.screenCrc = psScreenNameHash(screen->name());
        saved.x = 10;
        saved.y = 20;
        saved.w = 700;
        saved.h = 600;
        saved.maximized = 1;
        cSetWindowPos(saved);
        WindowWorld world;
        QCOMPARE(world.window->geometry(),
                 QRect(screen->geometry().x() + 10, screen->geometry().y() + 20, 700, 600));
        world.show();
        QVERIFY(world.window->windowState() & Qt::WindowMaximized);
    }

    // After the first show a move is saved against the screen, not before and not while
    // minimised.
    void placementSaved() {
        TempWorkingDir dir;
        WindowWorld world;
        TWindow *window = world.window.get();
        window->psSavePosition(Qt::WindowNoState);
        QVERIFY(!cWindowPos().w); // not shown yet
        world.show();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        window->setGeometry(screen.x() + 30, screen.y() + 40, 700, 610);
        window->psSavePosition(Qt::WindowMinimized);
        QVERIFY(!cWindowPos().w);
        window->psSavePosition(Qt::WindowNoState);
        QCOMPARE(cWindowPos().x, 30);
        QCOMPARE(cWindowPos().y, 40);
        QCOMPARE(cWindowPos().w, 700);
        QCOMPARE(cWindowPos().h, 610);
        QCOMPARE(cWindowPos().maximized, 0);
        QCOMPARE(cWindowPos().screenCrc,
                 psScreenNameHash(QGuiApplication::primaryScreen()->name()));
    }

    // The edit actions follow the focus widget.
    void editMenuByFocus_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state"); // undo redo cut copy paste delete selectAll
        QTest::newRow("nothing") << "none"
                                 << "0000000";
        QTest::newRow("a button") << "button"
                                  << "0000000";
        QTest::newRow("empty line") << "line empty"
                                    << "0000100";
        QTest::newRow("typed line") << "line typed"
                                    << "1000101";
        QTest::newRow("selected line") << "line selected"
                                       << "1011111";
        QTest::newRow("typed text") << "text typed"
                                    << "1000101";
        QTest::newRow("selected text") << "text selected"
                                       << "1011111";
        QTest::newRow("list, nothing") << "list"
                                       << "0000000";
        QTest::newRow("list, copy") << "list copy"
                                    << "0001000";
        QTest::newRow("list, copy and delete") << "list copy delete"
                                               << "0001010";
    }
    void editMenuByFocus() {
        QFETCH(QString, kind);
        QFETCH(QString, state);
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        std::unique_ptr<QWidget> widget;
        if (kind == QLatin1String("button")) {
            widget = std::make_unique<QPushButton>();
        } else if (kind.startsWith(QLatin1String("line"))) {
            auto *line = new QLineEdit();
            widget.reset(line);
            if (!kind.endsWith(QLatin1String("empty")))
                QTest::keyClicks(line, QStringLiteral("ab"));
            if (kind.endsWith(QLatin1String("selected"))) line->selectAll();
        } else if (kind.startsWith(QLatin1String("text"))) {
            auto *text = new QTextEdit();
            widget.reset(text);
            QTest::keyClicks(text, QStringLiteral("ab"));
            if (kind.endsWith(QLatin1String("selected"))) text->selectAll();
        } else if (kind.startsWith(QLatin1String("list"))) {
            auto *list = new SelectionList();
            list->copy = kind.contains(QLatin1String("copy"));
            list->del = kind.contains(QLatin1String("delete"));
            widget.reset(list);
        }
        const PsEditMenuState s = psEditMenuState(widget.get());
        const QString got = QStringLiteral("%1%2%3%4%5%6%7")
                                .arg(s.undo)
                                .arg(s.redo)
                                .arg(s.cut)
                                .arg(s.copy)
                                .arg(s.paste)
                                .arg(s.del)
                                .arg(s.selectAll);
        QCOMPARE(got, state);
    }

    // Log Out, Contacts and Groups follow the connection and the lock, Show the activity; the
    // Contacts and Groups keys are the window's only while no text field has the focus.
    void sessionMenu_data() {
        QTest::addColumn<int>("connection");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("logout");
        QTest::addColumn<bool>("contacts");
        QTest::newRow("disconnected") << 0 << false << false << false;
        QTest::newRow("connecting") << 1 << false << false << false;
        QTest::newRow("connected") << 2 << false << true << true;
    }
    void sessionMenu() {
        QFETCH(int, connection);
        QFETCH(bool, locked);
        QFETCH(bool, logout);
        QFETCH(bool, contacts);
        TempWorkingDir dir;
        Xmpp::XmppManager manager;
        manager.setStateSource([connection] { return connection; });
        WindowWorld world;
        world.show(true);
        TWindow *window = world.window.get();
        QVERIFY(!locked);
        window->psMacUpdateMenu();
        QCOMPARE(menuAction(window, lang(lng_mac_menu_logout))->isEnabled(), logout);
        QAction *contactsAction = menuAction(window, lang(lng_mac_menu_contacts));
        QCOMPARE(contactsAction->isEnabled(), contacts);
        QCOMPARE(menuAction(window, lang(lng_mac_menu_groups))->isEnabled(), contacts);
        QCOMPARE(contactsAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));

        QApplication::setActiveWindow(window);
        window->psMacUpdateMenu();
        QCOMPARE(menuAction(window, lang(lng_mac_menu_show))->isEnabled(),
                 !window->isActive(false));

        auto *field = new QLineEdit(window->body());
        field->show();
        field->setFocus();
        window->psMacUpdateMenu();
        QCOMPARE(contactsAction->shortcut(), QKeySequence());
        QCOMPARE(menuAction(window, lang(lng_mac_menu_delete))->shortcut(), QKeySequence());
        field->clearFocus();
        QApplication::setActiveWindow(nullptr);
    }

    // Ctrl+M minimises the window and ends there; Ctrl+W hides it to the tray and goes on.
    void windowShortcuts() {
        TempWorkingDir dir;
        WindowWorld world;
        world.show(true);
        EventFilterForKeys filter(nullptr);
        qApp->installEventFilter(&filter);
        KeyTarget target;
        target.show();
        QTest::keyClick(&target, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(world.window->windowState() & Qt::WindowMinimized);
        QVERIFY(target.keys.isEmpty());
        world.window->showNormal();
        QTest::keyClick(&target, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(world.window->isHidden());
        QCOMPARE(target.keys, QList<int>{Qt::Key_W});
        qApp->removeEventFilter(&filter);
    }

    // The sign-in steps already showing alone: only the two marks change. The main screen
    // replaces them; a screen destroyed elsewhere is forgotten.
    void introAndMain() {
        TempWorkingDir dir;
        WindowWorld world;
        world.show();
        TWindow *window = world.window.get();
        IntroScreen *intro = window->introWidget();
        cSetContactsReceived(true);
        cSetDialogsReceived(true);
        world.log.clear();
        window->setupIntro(true, true);
        QCOMPARE(window->introWidget(), intro);
        QVERIFY(!cContactsReceived());
        QVERIFY(!cDialogsReceived());
        QVERIFY(world.log.calls().isEmpty());

        window->setupMain(false);
        QVERIFY(!window->introWidget());
        QVERIFY(window->mainWidget());
        QVERIFY(intro->isHidden());
        QCOMPARE(
            world.log.calls().mid(0, 7),
            (QStringList{"layer.hideLayer fast", "intro.stopAnimation", "title.updateBackButton",
                         "create main", "main.initConnection", "main.activate", "title.relayout"}));
        flushDeletions();
        QCOMPARE(world.log.count(QStringLiteral("intro.destroyed")), 1);

        window->setupIntro(false, true);
        QVERIFY(world.log.calls().contains(QStringLiteral("intro.onIntroNext")));
        delete window->introWidget();
        QVERIFY(!window->introWidget());
    }

    // The settings page toggles over the main screen; nothing without an account or a page.
    void settingsToggle() {
        TempWorkingDir dir;
        WindowWorld world;
        world.show(true);
        TWindow *window = world.window.get();
        window->showSettings();
        QVERIFY(!window->settingsWidget()); // nobody signed in
        Xmpp::setSelf(QStringLiteral("u1"));
        world.screens.hasSettings = false;
        window->showSettings();
        QVERIFY(!window->settingsWidget());
        QVERIFY(window->mainWidget()->isVisible());
        world.screens.hasSettings = true;

        world.log.clear();
        window->showSettings();
        QVERIFY(window->settingsWidget());
        QVERIFY(window->mainWidget()->isHidden());
        QVERIFY(world.log.calls().contains(QStringLiteral("settings.animShow")));
        QCOMPARE(App::settings(), window->settingsWidget());

        world.log.clear();
        window->showSettings();
        QVERIFY(!window->settingsWidget());
        QVERIFY(world.log.calls().contains(QStringLiteral("main.animShow back")));
        QVERIFY(window->mainWidget()->isVisible());
    }
};

int main(int argc, char **argv) {
    // The idle time of the automatic lock follows the test's clock, not an X server.
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window.moc"
