// A message from a peer, delivered over a real TLS stream by the scripted XMPP server, on its
// whole way to the desktop: the session's receive road, the content's routing and the
// window's notification to a recording notification service (notify_service.py) on a session
// bus of the test's own. With the window hidden and no chat open the service gets exactly one
// Notify with the sender's line; with the window active and the peer's chat open it gets none,
// and the message shows in the open chat.

#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryWorld.h"
#include "main/mainwidget.h"
#include "servers/TestCertificates.h"
#include "session/registry/ScriptedSession.h"
#include "session/traffic/BundledSession.h"
#include "support/ChatMessageFields.h"
#include "support/NotifyService.h"
#include "support/SessionBus.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"

#include <QApplication>
#include <QtTest/QtTest>

#include <memory>

using namespace TestSupport;

namespace {

constexpr int kWaitMs = 15000;

// A live plain chat message of u2 to u1, as the server delivers it.
QByteArray chatFromU2(const QString &id) {
    return stanza(QStringLiteral("type=message.prop.type.chat;im.msgtype=text;chattype=single;"
                                 "id=%1;security=plain;timestamp=1700000000000;"
                                 "with=u1@localhost")
                      .arg(id),
                  QStringLiteral("words of %1").arg(id),
                  QStringLiteral("type='chat' id='%1' from='u2@localhost/pc' to='u1@localhost'")
                      .arg(id))
        .toUtf8();
}

// The signed-in session on the scripted server, the window (its screens faked) and the
// content with its history layer.
struct World {
    RegistryTest::ScriptedSession session;
    // The peer's bundle is there: its plain message is taken in at once.
    KeyBundleManager keys;
    ScopedKeyBundleManager installKeys{&keys};
    CallLog log;
    FakeWindowScreens screens{&log};
    ScopedWindowScreens useScreens{&screens};
    FakeWindowLayer layer{&log};
    ScopedWindowLayer useLayer{&layer};
    FakeClientIdentity identity;
    ScopedClientIdentity useIdentity{&identity};
    HistoryWorld::ContentHistories histories{&log};
    std::unique_ptr<TWindow> window;
    TWindow *previous = nullptr;
    QWidget holder;
    std::unique_ptr<MainWidget> main;
    const bool securityBefore = cSecurityMode();

    bool start(const TestServers::TestCertificates &certs) {
        if (!session.connect(certs)) return false;
        TrafficTest::loadBundle(keys, QStringLiteral("u2"), false);
        cSetSecurityMode(true);
        cSetDesktopNotify(true);
        window = std::make_unique<TWindow>();
        previous = App::setWnd(window.get());
        window->createWinId();
        window->init();
        window->setupMain(false);
        window->disconnectXmppSignals();
        window->firstShow();
        window->hide();
        holder.resize(800, 600);
        main = std::make_unique<MainWidget>(&holder, nullptr);
        return true;
    }
    ~World() {
        main.reset();
        App::setWnd(previous);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        cSetSecurityMode(securityBefore);
    }
    // The server delivers the message; true once its item is in the peer's history.
    bool deliver(const QString &id) {
        session.server.send(chatFromU2(id));
        return QTest::qWaitFor([&] { return App::histItemById(QStringLiteral("u2"), id); },
                               kWaitMs);
    }
};

} // namespace

class MainNotifyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    NotifyService _service;
    TestServers::TestCertificates _certs;

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected()) QSKIP("no dbus-daemon");
        if (systemPython().isEmpty()) QSKIP("no /usr/bin/python3");
        _env = std::make_unique<WidgetTestEnv>();
        QVERIFY2(_service.start(), "notify_service.py did not start (python3-dbus, python3-gi)");
        _certs = TestServers::TestCertificates::generate(QStringLiteral("localhost"));
    }
    void cleanupTestCase() {
        _service.stop();
        _env.reset();
    }

    void inactiveWindowNotifiesOnce() {
        World world;
        QVERIFY(world.start(_certs));
        const int before = _service.calls(QStringLiteral("Notify")).size();
        QVERIFY(world.deliver(QStringLiteral("live1")));
        QTRY_COMPARE_WITH_TIMEOUT(_service.calls(QStringLiteral("Notify")).size(), before + 1,
                                  kWaitMs);
        const QJsonObject call = _service.calls(QStringLiteral("Notify")).last();
        QCOMPARE(call.value(QStringLiteral("summary")).toString(), QStringLiteral("Tessaly"));
        QCOMPARE(call.value(QStringLiteral("body")).toString(),
                 QStringLiteral("Nick u2 sent a chat message"));
        QVERIFY(!_service.recordBytes().contains("words of live1"));
        QTest::qWait(500);
        QCOMPARE(_service.calls(QStringLiteral("Notify")).size(), before + 1);
    }

    void openChatInActiveWindowStaysQuiet() {
        World world;
        QVERIFY(world.start(_certs));
        world.window->show();
        world.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.window.get()));
        QVERIFY(world.window->isActive(false));
        world.main->showPeerHistory(QStringLiteral("u2"), QString(), false);
        QCOMPARE(world.main->historyPeer() ? world.main->historyPeer()->name() : QString(),
                 QStringLiteral("u2"));
        const int before = _service.calls(QStringLiteral("Notify")).size();
        QVERIFY(world.deliver(QStringLiteral("live2")));
        QTest::qWait(800);
        QCOMPARE(_service.calls(QStringLiteral("Notify")).size(), before);
    }
};

int main(int argc, char **argv) {
    // The bus comes before the application object: the program's first use of it connects.
    SessionBus bus;
    QApplication app(argc, argv);
    MainNotifyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainnotify.moc"
