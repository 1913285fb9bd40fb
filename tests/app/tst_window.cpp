// The main window under the offscreen platform, with recording fakes of the parts that layers
// above the shell provide: start-up and first show with the placement and the menu bar, the
// menu's enabled states, the two window shortcuts, the screens' changes, the automatic lock,
// the clearing of local data, the hand-over of files and closing.

#include "app/BackgroundWidget.h"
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
#include "session/peer/Group.h"
#include "storage/clearmanager.h"
#include "support/TempWorkingDir.h"
#include "support/TestLayerBox.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"
#include "support/fakes/FakeWindowTray.h"
#include "support/fakes/FakeWindowViewer.h"
#include "support/fakes/ScopedInstall.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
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

// The group boxes of the layer above, recorded: each call a line with its arguments and a
// test box named after it.
class RecordingGroupBoxes : public TWindow::GroupBoxes {
public:
    explicit RecordingGroupBoxes(CallLog *log) : _log(log) {}
    LayeredWidget *newGroupBox() override { return box(QStringLiteral("group")); }
    LayeredWidget *newChannelBox() override { return box(QStringLiteral("channel")); }
    LayeredWidget *createByPublicUserBox(const QStringList &members, const QString &name,
                                         const QString &subject, const QImage &photo) override {
        return box(QStringLiteral("create"),
                   QStringList{members.join(','), name, subject, QString::number(photo.width())});
    }
    LayeredWidget *invitePublicUserBox(const QStringList &members, const QString &name,
                                       Xmpp::Group *group) override {
        return box(QStringLiteral("invite"),
                   QStringList{members.join(','), name, group ? group->name() : "none"});
    }

private:
    LayeredWidget *box(const QString &name, const QStringList &args = {}) {
        _log->add(QStringLiteral("groupBoxes.") + (QStringList{name} + args).join(' '));
        return new TestLayerBox(_log, name, QSize(100, 50), Qt::blue);
    }
    CallLog *_log;
};
using ScopedGroupBoxes = ScopedInstall<TWindow::GroupBoxes, &TWindow::setGroupBoxes>;

// Stands in for the application object: the signal the single-shot timers follow.
class TimerAdjuster : public QObject {
    Q_OBJECT

signals:
    void adjustSingleTimers();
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
        QTest::newRow("locked, disconnected") << 0 << true << true << false;
        QTest::newRow("locked, connected") << 2 << true << true << false;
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
        if (locked) {
            cSetHasPasscode(true);
            window->setupPasscode(false);
        }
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
        QCOMPARE(world.log.calls().mid(0, 6),
                 (QStringList{"intro.stopAnimation", "title.updateBackButton", "create main",
                              "main.initConnection", "main.activate", "title.relayout"}));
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

    // The boxes that start a group or a channel, or pick public people for one: a hidden
    // window comes back first; with the main content the box takes the place of the layer's
    // current box, which waits under it; on the sign-in steps nothing opens.
    void groupBoxes_data() {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<bool>("main");
        QTest::addColumn<QString>("call");
        QTest::newRow("new group") << "group" << true << "groupBoxes.group";
        QTest::newRow("new channel") << "channel" << true << "groupBoxes.channel";
        QTest::newRow("public people for a new group")
            << "create" << true << "groupBoxes.create u1,u2 u100_17 Team 8";
        QTest::newRow("public people to invite")
            << "invite" << true << "groupBoxes.invite u3 u100_7 u100_7";
        QTest::newRow("new group, signing in") << "group" << false << "";
        QTest::newRow("new channel, signing in") << "channel" << false << "";
        QTest::newRow("create, signing in") << "create" << false << "";
        QTest::newRow("invite, signing in") << "invite" << false << "";
    }
    void groupBoxes() {
        QFETCH(QString, slot);
        QFETCH(bool, main);
        QFETCH(QString, call);
        TempWorkingDir dir;
        WindowWorld world;
        RecordingGroupBoxes boxes(&world.log);
        ScopedGroupBoxes useBoxes(&boxes);
        world.show(main);
        TWindow *window = world.window.get();
        window->showLayer(
            new TestLayerBox(&world.log, QStringLiteral("first"), QSize(100, 50), Qt::red));
        BackgroundWidget *host = window->layerHost();
        window->hide();
        world.log.clear();
        Xmpp::Group group(QStringLiteral("u100_7"));
        group.setAutoSave(false);
        if (slot == QLatin1String("group")) window->onShowNewGroup();
        if (slot == QLatin1String("channel")) window->onShowNewChannel();
        if (slot == QLatin1String("create"))
            window->onShowGroupCreateByPublicUser({"u1", "u2"}, "u100_17", "Team",
                                                  QImage(8, 8, QImage::Format_RGB32));
        if (slot == QLatin1String("invite"))
            window->onShowGroupInvitePublicUser({"u3"}, "u100_7", &group);
        QVERIFY(window->isVisible());
        QCOMPARE(world.log.calls(QStringLiteral("groupBoxes.")),
                 call.isEmpty() ? QStringList() : QStringList{call});
        QCOMPARE(window->layerHost(), host);
        auto *shown = dynamic_cast<TestLayerBox *>(host->currentBox());
        QVERIFY(shown);
        QCOMPARE(shown->name(), main ? slot : QStringLiteral("first"));
        if (!main) return;
        // The box that was up comes back when the new one closes.
        window->hideInnerLayer();
        QCOMPARE(dynamic_cast<TestLayerBox *>(host->currentBox())->name(), QStringLiteral("first"));
    }

    // Locked, the window ignores settings and the hand-over of files; unlocked, a hand-over
    // closes the settings page, or else the layer, and hides the viewer.
    void sendPaths() {
        TempWorkingDir dir;
        WindowWorld world;
        world.show(true);
        TWindow *window = world.window.get();
        window->showSingleMsgPhoto(reinterpret_cast<PhotoData *>(quintptr(0x10)));
        QWidget *viewer = window->mediaView();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        cSetHasPasscode(true);
        window->setupPasscode(false);
        QVERIFY(App::passcoded());
        QVERIFY(window->mainWidget()->isHidden());
        world.log.clear();
        window->sendPaths();
        QVERIFY(viewer->isVisible());
        QVERIFY(world.log.calls().isEmpty());

        // The lock ends only through the lock screen's own road: a new main screen.
        window->setupMain(false);
        QVERIFY(!App::passcoded());
        window->showLayer(
            new TestLayerBox(&world.log, QStringLiteral("box"), QSize(100, 50), Qt::red));
        viewer->show();
        world.log.clear();
        window->sendPaths();
        QVERIFY(viewer->isHidden());
        QVERIFY(window->layerHost()->hiding());
        QCOMPARE(world.log.calls(),
                 (QStringList{"main.setInnerFocus", "box.startHide", "main.activate"}));

        Xmpp::setSelf(QStringLiteral("u1"));
        window->showSettings();
        viewer->show();
        world.log.clear();
        window->sendPaths();
        QVERIFY(!window->settingsWidget());
        QVERIFY(viewer->isHidden());
    }

    // The viewer shows a chat's photos by its history and items: the window's part of logging
    // out takes it along, so that it is gone before the histories are, while the lock and
    // the new main screen of the same session leave it alone (above).
    void viewerGoesAtLogout() {
        TempWorkingDir dir;
        WindowWorld world;
        world.show(true);
        TWindow *window = world.window.get();
        window->showSingleMsgPhoto(reinterpret_cast<PhotoData *>(quintptr(0x10)));
        QPointer<QWidget> viewer = window->mediaView();
        QVERIFY(viewer && viewer->isVisible());
        window->logout();
        QVERIFY(!window->mediaView());
        QVERIFY(!viewer || viewer->isHidden());
        flushDeletions();
        QVERIFY(!viewer);
    }

    // The automatic lock: idle time against the limit, and a timer that fired late.
    void autoLock_data() {
        QTest::addColumn<bool>("passcode");
        QTest::addColumn<int>("idle");   // ms since the last input at the check
        QTest::addColumn<int>("lateBy"); // after arming with 1 s idle: ms past the due time
        QTest::addColumn<bool>("locked");
        QTest::addColumn<qint64>("armedFor"); // the due time minus now; -1 none
        QTest::newRow("no passcode") << false << 60000 << -1 << false << qint64(-1);
        QTest::newRow("idle = limit") << true << 60000 << -1 << true << qint64(-1);
        QTest::newRow("idle = limit - 1") << true << 59999 << -1 << false << qint64(1);
        QTest::newRow("idle 0") << true << 0 << -1 << false << qint64(60000);
        QTest::newRow("due + 3000") << true << 0 << 3000 << false << qint64(60000);
        QTest::newRow("due + 3001") << true << 0 << 3001 << true << qint64(-1);
    }
    void autoLock() {
        QFETCH(bool, passcode);
        QFETCH(int, idle);
        QFETCH(int, lateBy);
        QFETCH(bool, locked);
        QFETCH(qint64, armedFor);
        TempWorkingDir dir;
        WindowWorld world;
        world.show(true);
        TWindow *window = world.window.get();
        cSetHasPasscode(passcode);
        cSetAutoLock(60);
        FakeClock &clock = _env->clock;
        if (lateBy >= 0) {
            psUserActionDone();
            clock.advance(1000);
            window->checkAutoLock();
            const uint64 due = window->lockDueTime();
            QCOMPARE(due, getms(true) + 59000);
            clock.setMs(due + uint64(lateBy));
        }
        psUserActionDone();
        clock.advance(uint64(idle));
        window->checkAutoLock();
        QCOMPARE(window->passcodeWidget() != nullptr, locked);
        if (locked) {
            QCOMPARE(window->lockDueTime(), uint64(0));
        } else if (armedFor < 0) {
            QCOMPARE(window->lockDueTime(), uint64(0));
        } else {
            QCOMPARE(window->lockDueTime(), getms(true) + uint64(armedFor));
        }
    }

    // An hour asleep with the lock a minute away: once the sleep is noticed, the auto-lock
    // timer fires at once (not a minute after the wake) and the window locks.
    void autoLockAfterSleep() {
        TempWorkingDir dir;
        WindowWorld world;
        world.show(true);
        TWindow *window = world.window.get();
        TimerAdjuster adjuster;
        QObject *previous = setSingleTimerAdjuster(&adjuster);
        cSetHasPasscode(true);
        cSetAutoLock(60);
        FakeClock &clock = _env->clock;
        clock.setUnixMs(1700000000000);
        QVERIFY(!checkSleep());
        psUserActionDone();
        clock.advance(1000);
        window->checkAutoLock();
        QVERIFY(!window->passcodeWidget());
        clock.setUnixMs(1700000000000 + 1000 + 3600000);
        QVERIFY(checkSleep());
        emit adjuster.adjustSingleTimers();
        QTRY_VERIFY_WITH_TIMEOUT(window->passcodeWidget() != nullptr, 10000);
        clock.setUnixMs(-1);
        setSingleTimerAdjuster(previous);
        // Installed again, the clock forgets the sleep for the tests after this one.
        setClockSource(&clock);
    }

    // Without a lock screen the window cannot lock, and says so.
    void noLockScreen() {
        TempWorkingDir dir;
        WindowWorld world;
        world.screens.hasPasscode = false;
        world.show(true);
        world.window->setupPasscode(true);
        QVERIFY(!world.window->passcodeWidget());
        QVERIFY(world.window->mainWidget()->isVisible());
    }

    // The temporary download folder: its state, a clearing that covers it, a manager that has
    // finished and refuses a new task (replaced), and its late report (ignored).
    void tempFolder() {
        TempWorkingDir dir;
        WindowWorld world;
        world.show();
        TWindow *window = world.window.get();
        QCOMPARE(window->tempDirState(), 2);
        QVERIFY(QDir().mkpath(cTempDir()));
        QCOMPARE(window->tempDirState(), 1);
        QSignalSpy cleared(window, &TWindow::tempDirCleared);

        window->tempDirDelete(Local::ClearManagerDownloads);
        // The manager's thread ends its work without the event loop: once the folder state
        // shows, it has finished and refuses more.
        QTRY_VERIFY_WITH_TIMEOUT(window->tempDirState() != 0, 20000);
        QCOMPARE(window->tempDirState(), 2);
        QVERIFY(QDir().mkpath(cTempDir()));
        window->tempDirDelete(Local::ClearManagerDownloads);
        QTRY_COMPARE_WITH_TIMEOUT(cleared.size(), 2, 20000);
        QCOMPARE(cleared.at(0).first().toInt(), int(Local::ClearManagerDownloads));
        QTRY_COMPARE(window->tempDirState(), 2);
    }

    // Everything queued covers the download folder too: while the clearing of everything is at
    // work, the download folder reads as being cleared, never as there. The state is read
    // right after the clearing starts; a run whose thread had already finished (the folder gone)
    // shows nothing and is repeated until one caught the thread at work.
    void clearingEverythingCoversDownloads() {
        TempWorkingDir dir;
        WindowWorld world;
        world.show();
        TWindow *window = world.window.get();
        const QString folder = cTempDir();
        bool caughtAtWork = false;
        for (int run = 0; run < 10 && !caughtAtWork; ++run) {
            for (int i = 0; i < 40; ++i) {
                const QString sub = folder + QStringLiteral("d%1/").arg(i);
                QVERIFY(QDir().mkpath(sub));
                for (int j = 0; j < 100; ++j) {
                    QFile file(sub + QString::number(j));
                    QVERIFY(file.open(QIODevice::WriteOnly));
                }
            }
            QSignalSpy cleared(window, &TWindow::tempDirCleared);
            window->tempDirDelete(Local::ClearManagerAll);
            const int state = window->tempDirState();
            QVERIFY2(state != 1, "the folder reads as there while everything is being cleared");
            caughtAtWork = (state == 0);
            QTRY_COMPARE_WITH_TIMEOUT(cleared.size(), 1, 30000);
            QCOMPARE(cleared.first().first().toInt(), int(Local::ClearManagerAll));
            QCOMPARE(window->tempDirState(), 2);
        }
        QVERIFY2(caughtAtWork, "every clearing had finished before its state was read");
    }

    // Closing hides to the tray only while signed in and a tray is there; otherwise it quits.
    // (Last: quitting stays set for the process.)
    void closing() {
        TempWorkingDir dir;
        WindowWorld world;
        world.show(true);
        TWindow *window = world.window.get();
        Xmpp::setSelf(QStringLiteral("u1"));
        window->close();
        QVERIFY(window->isHidden());
        QVERIFY(!App::quiting());

        window->show();
        world.tray.available = false;
        QVERIFY(!window->minimizeToTray());
        window->close();
        QVERIFY(App::quiting());
        // Quitting: the tray no longer takes the window.
        world.tray.available = true;
        QVERIFY(!window->hideWindowNoQuit());
    }

    // Quit is in the application menu with Ctrl+Q, and the key reaches it from the window,
    // also while a text field has the focus. (After closing: quitting is set for good.)
    void quitKey() {
        TempWorkingDir dir;
        WindowWorld world;
        world.show(true);
        TWindow *window = world.window.get();
        QAction *quit =
            menuAction(window, lng_mac_menu_quit_norvello(lt_norvello, lang(lng_app_title)));
        QVERIFY(quit);
        QCOMPARE(quit->menuRole(), QAction::QuitRole);
        QSignalSpy triggered(quit, &QAction::triggered);
        QApplication::setActiveWindow(window);
        auto *field = new QLineEdit(window->body());
        field->show();
        field->setFocus();
        // The menu bar's keys work once it shows, as it does in the first turns of the loop.
        QTRY_VERIFY(window->psMenuBar()->isVisible());
        QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(triggered.size(), 1);
        QApplication::setActiveWindow(nullptr);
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
