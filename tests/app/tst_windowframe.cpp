// The main window's photo viewer, focus, activity, event filter and frame under the offscreen
// platform, with recording fakes of the screens, the viewer and the registries: which viewer
// shows a photo and when nothing is shown, where the focus goes and which screen is pictured,
// the activity timer and the press that activated the window, the events the filter sees and
// never consumes with the links the system hands over, dragging a maximised window, the wide
// mode and the size the screens are told.

#include "app/BackgroundWidget.h"
#include "app/PlatformWindow.h"
#include "app/WindowScreens.h"
#include "app/WindowViewer.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "session/login/sessionstate.h"
#include "support/ShownWindow.h"
#include "support/TempWorkingDir.h"
#include "support/TestLayerBox.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeHistoryRegistry.h"
#include "support/fakes/FakeWindowScreens.h"
#include "support/fakes/FakeWindowTray.h"
#include "support/fakes/FakeWindowViewer.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QFileOpenEvent>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

void flushDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

template <typename T>
T *fakeAt(quintptr address) {
    return reinterpret_cast<T *>(address);
}

// Records the events of the types it is told to watch that reach their target.
class EventProbe : public QObject {
public:
    QList<QEvent::Type> watched;
    QList<QEvent::Type> seen;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (watched.contains(event->type())) seen << event->type();
        return false;
    }
};

// A shown window with every part faked and registered as App::wnd(); the probe is installed
// on the application before the window's own filter, so it sees only what the window lets
// through.
struct FrameWorld {
    TempWorkingDir dir;
    CallLog log;
    EventProbe probe;
    FakeWindowScreens screens{&log};
    ScopedWindowScreens useScreens{&screens};
    FakeWindowTray tray{&log};
    ScopedWindowTray useTray{&tray};
    FakeWindowViewer viewer{&log};
    ScopedWindowViewer useViewer{&viewer};
    FakeHistoryRegistry histories{&log};
    ScopedHistoryRegistry useHistories{&histories};
    std::unique_ptr<ShownWindow> shown;
    TWindow *window = nullptr;

    explicit FrameWorld(bool main = true) {
        qApp->installEventFilter(&probe);
        shown = std::make_unique<ShownWindow>(main);
        window = shown->window.get();
        log.clear();
    }
    ~FrameWorld() {
        shown.reset();
        qApp->removeEventFilter(&probe);
        flushDeletions();
    }
    FakeMain *main() const { return static_cast<FakeMain *>(window->mainWidget()); }
};

} // namespace

class WindowFrameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }
    void cleanup() {
        cSetStartUrl(QString());
        cSetWindowPos(TWindowPos());
        QApplication::setActiveWindow(nullptr);
    }

    // A missing photo, peer or item, or an item outside any history, shows nothing and leaves
    // an open layer alone.
    void photoNeedsEverything_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<quintptr>("photo");
        QTest::addColumn<quintptr>("other");
        QTest::newRow("no photo, peer") << "peer" << quintptr(0) << quintptr(0x20);
        QTest::newRow("no peer") << "peer" << quintptr(0x10) << quintptr(0);
        QTest::newRow("no photo, item") << "item" << quintptr(0) << quintptr(0x30);
        QTest::newRow("no item") << "item" << quintptr(0x10) << quintptr(0);
        QTest::newRow("item outside a history") << "item" << quintptr(0x10) << quintptr(0x31);
        QTest::newRow("no photo alone") << "single" << quintptr(0) << quintptr(0);
    }
    void photoNeedsEverything() {
        QFETCH(QString, call);
        QFETCH(quintptr, photo);
        QFETCH(quintptr, other);
        FrameWorld world;
        world.histories.inHistory << fakeAt<HistoryItem>(0x30);
        world.window->showLayer(
            new TestLayerBox(nullptr, QStringLiteral("box"), QSize(50, 50), Qt::red));
        if (call == QLatin1String("peer")) {
            world.window->showPhoto(fakeAt<PhotoData>(photo), fakeAt<Xmpp::Peer>(other));
        } else if (call == QLatin1String("item")) {
            world.window->showPhoto(fakeAt<PhotoData>(photo), fakeAt<HistoryItem>(other));
        } else {
            world.window->showSingleMsgPhoto(fakeAt<PhotoData>(photo));
        }
        QVERIFY(world.log.calls().isEmpty());
        QVERIFY(!world.window->mediaView());
        QVERIFY(!world.window->layerHost()->hiding());
    }

    // The first photo makes the viewer (closing the layer at once); a visible viewer is used
    // again; a hidden one goes and a new one shows the next photo.
    void viewerMadeReusedReplaced() {
        FrameWorld world;
        world.histories.inHistory << fakeAt<HistoryItem>(0x30);
        world.window->showLayer(
            new TestLayerBox(nullptr, QStringLiteral("box"), QSize(50, 50), Qt::red));
        world.window->showPhoto(fakeAt<PhotoData>(0x10), fakeAt<Xmpp::Peer>(0x20));
        QVERIFY(!world.window->layerShown());
        MediaViewWindow *first = world.window->mediaView();
        QVERIFY(first && first->isVisible());
        QVERIFY(!first->parentWidget());
        world.window->showPhoto(fakeAt<PhotoData>(0x11), fakeAt<HistoryItem>(0x30));
        QCOMPARE(world.window->mediaView(), first);
        QCOMPARE(world.log.calls(QStringLiteral("viewer")),
                 (QStringList{"viewer.create", "viewer1.showPhoto peer 0x10 0x20",
                              "viewer1.showPhoto item 0x11 0x30"}));

        world.window->hideMediaview();
        QVERIFY(first->isHidden());
        world.log.clear();
        world.window->showSingleMsgPhoto(fakeAt<PhotoData>(0x12));
        MediaViewWindow *second = world.window->mediaView();
        QVERIFY(second != first);
        flushDeletions();
        QCOMPARE(
            world.log.calls(QStringLiteral("viewer")),
            (QStringList{"viewer.create", "viewer2.showSingleMsgPhoto 0x12", "viewer1.destroyed"}));

        // A box over the window, or the layer closing, takes the viewer away.
        world.window->showLayer(
            new TestLayerBox(nullptr, QStringLiteral("box"), QSize(50, 50), Qt::red));
        QVERIFY(second->isHidden());
        second->show();
        world.window->hideLayer(false);
        QVERIFY(second->isHidden());
    }

    // The focus goes to the first that applies: the layer's box while the layer is not
    // fading out, the lock screen, the settings page, the main content; the sign-in steps get
    // none from here.
    void innerFocus_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("focused");
        QTest::newRow("layer over all") << "layer passcode settings"
                                        << "box.setInnerFocus";
        QTest::newRow("fading layer") << "fading passcode settings"
                                      << "passcode.setInnerFocus";
        QTest::newRow("lock screen") << "passcode settings"
                                     << "passcode.setInnerFocus";
        QTest::newRow("settings") << "settings"
                                  << "settings.setInnerFocus";
        QTest::newRow("main") << ""
                              << "main.setInnerFocus";
        QTest::newRow("sign-in steps") << "intro"
                                       << "";
    }
    void innerFocus() {
        QFETCH(QString, setup);
        QFETCH(QString, focused);
        FrameWorld world(!setup.contains(QLatin1String("intro")));
        Xmpp::setSelf(QStringLiteral("u1"));
        if (setup.contains(QLatin1String("settings"))) world.window->showSettings();
        if (setup.contains(QLatin1String("passcode"))) world.window->setupPasscode(true);
        if (setup.contains(QLatin1String("layer")) || setup.contains(QLatin1String("fading"))) {
            world.window->showLayer(
                new TestLayerBox(&world.log, QStringLiteral("box"), QSize(50, 50), Qt::red), true);
        }
        if (setup.contains(QLatin1String("fading"))) world.window->layerHost()->onClose();
        Xmpp::setSelf(QString());
        world.log.clear();
        world.window->setInnerFocus();
        QCOMPARE(world.log.calls().filter(QStringLiteral("setInnerFocus")),
                 focused.isEmpty() ? QStringList() : QStringList{focused});
    }

    // The picture of the content is of the first present of: the settings page, the sign-in
    // steps, the main content, the lock screen.
    void contentPicture_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("pictured");
        QTest::newRow("settings over main") << "settings"
                                            << "settings.grab";
        QTest::newRow("main under a lock") << "passcode"
                                           << "main.grab";
        QTest::newRow("sign-in under a lock") << "intro passcode"
                                              << "intro.grab";
        QTest::newRow("main") << ""
                              << "main.grab";
    }
    void contentPicture() {
        QFETCH(QString, setup);
        QFETCH(QString, pictured);
        FrameWorld world(!setup.contains(QLatin1String("intro")));
        Xmpp::setSelf(QStringLiteral("u1"));
        if (setup.contains(QLatin1String("settings"))) world.window->showSettings();
        if (setup.contains(QLatin1String("passcode"))) world.window->setupPasscode(false);
        Xmpp::setSelf(QString());
        world.log.clear();
        QVERIFY(!world.window->grabInner().isNull());
        QCOMPARE(world.log.calls().filter(QStringLiteral(".grab")), QStringList{pictured});
    }

    // Covered content: the main content's own panels, or the layer's box once fully shown and
    // until it starts to fade out.
    void contentOverlapped() {
        FrameWorld world;
        TWindow *window = world.window;
        const QRect inside(window->body()->mapToGlobal(QPoint(10, 60)), QSize(20, 20));
        QVERIFY(!window->contentOverlapped(inside));
        world.main()->overlay = inside.adjusted(-1, -1, 1, 1);
        QVERIFY(window->contentOverlapped(inside));
        world.main()->overlay = QRect();

        auto *box = new TestLayerBox(nullptr, QStringLiteral("box"), QSize(300, 200), Qt::red);
        window->showLayer(box);
        const QRect underBox(box->mapToGlobal(QPoint(10, 10)), QSize(50, 50));
        QVERIFY(!window->contentOverlapped(underBox)); // still fading in
        _env->step(200);
        QVERIFY(window->contentOverlapped(underBox));
        QVERIFY(window->contentOverlapped(box, QRegion(10, 10, 50, 50)));
        QVERIFY(!window->contentOverlapped(box, QRegion(-1, 10, 50, 50)));
        window->hideLayer(false);
        QVERIFY(!window->contentOverlapped(underBox));
    }

    // The activity is read when its timer fires: 1000 ms after a state change, 5000 ms after
    // minimising; then the main content checks its presence. Activating a hidden window tells
    // the content it is shown again.
    void activity() {
        FrameWorld world;
        TWindow *window = world.window;
        window->stateChanged(Qt::WindowMinimized);
        QCOMPARE(window->activityTimeout(), 5000);
        window->stateChanged(Qt::WindowNoState);
        QCOMPARE(window->activityTimeout(), 1000);
        window->stateChanged(Qt::WindowMaximized);
        QCOMPARE(window->activityTimeout(), 1000);

        QApplication::setActiveWindow(window);
        QVERIFY(window->isActive(false));
        QVERIFY(!window->isActive(true));
        window->updateIsActive();
        QVERIFY(window->isActive(true));
        QCOMPARE(world.log.calls(QStringLiteral("main.updateOnline")),
                 QStringList{"main.updateOnline 0"});

        world.log.clear();
        window->activate();
        QCOMPARE(window->activityTimeout(), 1000);
        QVERIFY(world.log.calls(QStringLiteral("main.windowShown")).isEmpty());
        window->hide();
        window->activate();
        QVERIFY(window->isVisible());
        QCOMPARE(world.log.count(QStringLiteral("main.windowShown")), 1);
    }

    // The open chat is marked read on activation only while the window is active and no
    // settings page is over it; the tray menu follows a moment later in every case.
    void historyActivation() {
        FrameWorld world;
        TWindow *window = world.window;
        // The platform's own activation of the shown window checks as well, when it comes:
        // only what each direct check adds is counted.
        auto reads = [&world] { return world.log.count(QStringLiteral("main.historyWasRead")); };
        world.main()->chatActive = true;
        QVERIFY(!window->isActive(false));
        window->checkHistoryActivation();
        QCOMPARE(reads(), 0);
        QTRY_VERIFY(world.log.count(QStringLiteral("tray.updateTrayMenu")) >= 1);

        QApplication::setActiveWindow(window);
        QCoreApplication::processEvents();
        QVERIFY(window->historyIsActive());
        int before = reads();
        window->checkHistoryActivation();
        QCOMPARE(reads(), before + 1);
        world.main()->chatActive = false;
        QVERIFY(!window->historyIsActive());

        world.main()->chatActive = true;
        Xmpp::setSelf(QStringLiteral("u1"));
        window->showSettings();
        Xmpp::setSelf(QString());
        QVERIFY(!window->historyIsActive());
        before = reads();
        window->checkHistoryActivation();
        QCOMPARE(reads(), before);
        // Closing the settings page checks again.
        window->hideSettings(true);
        flushDeletions();
        QCOMPARE(reads(), before + 1);
    }

    // A press that activated the window stays marked until its timer clears it; clearing it
    // by hand stops the timer.
    void inactivePress() {
        FrameWorld world;
        TWindow *window = world.window;
        window->inactivePress(true);
        QCoreApplication::processEvents();
        QVERIFY(window->inactivePress());
        QTRY_VERIFY(!window->inactivePress());
        window->inactivePress(true);
        window->inactivePress(false);
        QVERIFY(!window->inactivePress());
    }

    // Every event goes on to its target; presses and keys count as user actions, and moves
    // while the content is idle end the idling.
    void filterNeverConsumes() {
        FrameWorld world;
        TWindow *window = world.window;
        world.probe.watched = {QEvent::MouseButtonPress,
                               QEvent::KeyPress,
                               QEvent::MouseMove,
                               QEvent::Move,
                               QEvent::Resize,
                               QEvent::WindowStateChange,
                               QEvent::ApplicationActivate,
                               QEvent::FileOpen};
        QWidget *target = window->mainWidget();
        _env->clock.advance(10000);
        QVERIFY(psIdleTime() >= 10000);
        QTest::keyClick(target, Qt::Key_A);
        QCOMPARE(psIdleTime(), uint64(0));
        _env->clock.advance(10000);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(psIdleTime(), uint64(0));
        world.main()->idle = true;
        QTest::mouseMove(target, QPoint(8, 8));
        QMouseEvent move(QEvent::MouseMove, QPointF(9, 9), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QCOMPARE(world.log.count(QStringLiteral("main.checkIdleFinish")), 1);
        window->move(window->pos() + QPoint(5, 5));
        window->resize(window->size() + QSize(5, 5));
        window->setWindowState(Qt::WindowMinimized);
        QEvent activate(QEvent::ApplicationActivate);
        QCoreApplication::sendEvent(qApp, &activate);
        QFileOpenEvent open(QUrl(QStringLiteral("https://example.org/")));
        QCoreApplication::sendEvent(qApp, &open);
        for (QEvent::Type type : world.probe.watched) {
            QVERIFY2(world.probe.seen.contains(type), qPrintable(QString::number(int(type))));
        }
    }

    // A link the system hands over: one of ours (the scheme in any case) goes to the main
    // content and no further, or waits as the start URL without one; any other only brings
    // the window forward.
    void linksFromTheSystem_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("main");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ours") << "nv://join?group=abc" << true << "nv://join?group=abc"
                              << "";
        QTest::newRow("ours in capitals") << "NV://join?group=abc" << true << "nv://join?group=abc"
                                          << "";
        QTest::newRow("ours, no content") << "Nv://share?url=x" << false << ""
                                          << "nv://share?url=x";
        QTest::newRow("the web") << "https://example.org/nv://x" << true << ""
                                 << "";
        QTest::newRow("a file") << "file:///tmp/nv.txt" << true << ""
                                << "";
    }
    void linksFromTheSystem() {
        QFETCH(QString, url);
        QFETCH(bool, main);
        QFETCH(QString, opened);
        QFETCH(QString, stored);
        FrameWorld world(main);
        world.window->setWindowState(Qt::WindowMinimized);
        QFileOpenEvent open{QUrl(url)};
        QCoreApplication::sendEvent(qApp, &open);
        QCOMPARE(world.log.calls(QStringLiteral("main.openLocalUrl")),
                 opened.isEmpty() ? QStringList()
                                  : QStringList{QStringLiteral("main.openLocalUrl ") + opened});
        QCOMPARE(cStartUrl(), stored);
        QVERIFY(!(world.window->windowState() & Qt::WindowMinimized));
        QVERIFY(world.window->isVisible());
    }

    // Dragging by the title bar: a maximised window is restored on the first move without
    // moving, then follows the pointer; a release ends it.
    void dragging() {
        FrameWorld world;
        TWindow *window = world.window;
        window->showNormal();
        window->setGeometry(100, 80, 800, 600);
        const QPoint normal = window->frameGeometry().topLeft();
        window->showMaximized();
        QVERIFY(window->isMaximized());
        auto send = [window](QEvent::Type type, QPoint global, Qt::MouseButtons held) {
            QMouseEvent e(type, window->mapFromGlobal(global), global, Qt::LeftButton, held,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(window, &e);
        };
        const QPoint start = window->frameGeometry().topLeft() + QPoint(300, 10);
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(300, 10), start, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        window->wStartDrag(&press);
        QVERIFY(window->dragging());

        send(QEvent::MouseMove, start + QPoint(30, 20), Qt::LeftButton);
        QVERIFY(!window->isMaximized());
        QCOMPARE(window->frameGeometry().topLeft(), normal);
        send(QEvent::MouseMove, start + QPoint(70, 50), Qt::LeftButton);
        QCOMPARE(window->frameGeometry().topLeft(), normal + QPoint(40, 30));
        send(QEvent::MouseButtonRelease, start + QPoint(70, 50), Qt::NoButton);
        QVERIFY(!window->dragging());
        send(QEvent::MouseMove, start + QPoint(90, 90), Qt::LeftButton);
        QCOMPARE(window->frameGeometry().topLeft(), normal + QPoint(40, 30));
    }

    // Wide from st::wideModeWidth on, told to the title bar, the content and the settings page
    // only when it changes; the screens are told the size under the title bar.
    void wideModeAndSize_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("720") << 720 << true;
        QTest::newRow("719") << 719 << false;
        QTest::newRow("1000") << 1000 << true;
    }
    void wideModeAndSize() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QCOMPARE(int(st::wideModeWidth), 720);
        QCOMPARE(int(st::titleHeight), 39);
        FrameWorld world;
        TWindow *window = world.window;
        window->resize(width == 719 ? 900 : 700, 600);
        const bool before = cWideMode();
        QCOMPARE(before, width == 719);
        QSignalSpy resized(window, &TWindow::resized);
        world.log.clear();
        window->resize(width, 610);
        QCOMPARE(cWideMode(), wide);
        QCOMPARE(world.log.calls().filter(QStringLiteral("updateWideMode")),
                 (QStringList{"title.updateWideMode", "main.updateWideMode"}));
        QVERIFY(!resized.isEmpty());
        const QSize body = window->body()->size();
        QCOMPARE(resized.last().first().toSize(), QSize(body.width(), body.height() - 39));
        QCOMPARE(window->mainWidget()->geometry(), QRect(0, 39, body.width(), body.height() - 39));

        world.log.clear();
        window->resize(width, 620);
        QVERIFY(world.log.calls().filter(QStringLiteral("updateWideMode")).isEmpty());
    }
};

int main(int argc, char **argv) {
    // The idle time follows the test's clock, not an X server.
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    WindowFrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowframe.moc"
