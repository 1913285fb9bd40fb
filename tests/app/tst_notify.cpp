// The main window's desktop notifications against a notification service of the test's own:
// a session bus of its own (dbus-daemon) and notify_service.py owning
// org.freedesktop.Notifications, which records every call with all its arguments and emits
// ActionInvoked when the test asks. Under the offscreen platform, with recording fakes of the
// window's parts: what a notification carries (and that a message's text is in no argument),
// when none is delivered, what a click opens and when, the close after a handled click, a
// click on a notification this process did not deliver, a window gone before its chat opened,
// and a bus without any service.

#include "app/PlatformNotify.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "storage/localdb.h"
#include "support/LogCapture.h"
#include "support/NotifyService.h"
#include "support/PythonScript.h"
#include "support/SessionBus.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"
#include "support/fakes/FakeWindowTray.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

const QString kMarker = QStringLiteral("MARKER-7f3a-secret-body");
const QString kLine = QStringLiteral("Ann sent a chat message");

// The account's databases with the contact u2 and, on demand, a message of u2.
struct Account {
    TempWorkingDir dir;
    bool ok = Local::DB::initDB(QStringLiteral("u1@example.org"),
                                QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"
                                                    "101112131415161718191a1b1c1d1e1f"));
    Account() {
        Xmpp::setSelf(QStringLiteral("u1"));
        {
            Xmpp::User u(QStringLiteral("u2"));
            u.setNickname(QStringLiteral("Ann"));
        }
        Xmpp::peerData()->clear();
        Xmpp::messageData()->clear();
        Xmpp::peerData()->setContacts({QStringLiteral("u2")}, false);
        Xmpp::peerData()->load();
    }
    ~Account() {
        Xmpp::messageData()->clear();
        Xmpp::peerData()->clear();
        Local::DB::closeDB();
        Xmpp::setSelf(QString());
    }
    void addMessage(const QString &uid, const QString &with) {
        auto *message = new Xmpp::Message(uid);
        message->setWith(with);
        message->setSrc(with);
        message->setContent(kMarker);
        Xmpp::messageData()->addMessage(with, message);
    }
};

// The window with its main content, hidden as if in the tray.
struct NotifyWorld {
    CallLog log;
    FakeWindowScreens screens{&log};
    ScopedWindowScreens useScreens{&screens};
    FakeWindowLayer layer{&log};
    ScopedWindowLayer useLayer{&layer};
    Xmpp::XmppManager manager;
    std::unique_ptr<TWindow> window = std::make_unique<TWindow>();
    TWindow *previous = App::setWnd(window.get());

    NotifyWorld() {
        window->createWinId();
        window->init();
        window->setupMain(false);
        window->disconnectXmppSignals();
        window->firstShow();
        window->hide();
        log.clear();
    }
    ~NotifyWorld() {
        App::setWnd(previous);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The service answered with its id and the window keeps it.
    bool delivered(int count) {
        return QTest::qWaitFor([&] { return window->psNotifyService()->deliveredCount() == count; },
                               10000);
    }
};

QJsonArray array(const QStringList &texts) { return QJsonArray::fromStringList(texts); }

} // namespace

class NotifyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<Account> _account;
    NotifyService _service;

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected()) QSKIP("no dbus-daemon");
        if (systemPython().isEmpty()) QSKIP("no /usr/bin/python3");
        _env = std::make_unique<WidgetTestEnv>();
        _account = std::make_unique<Account>();
        QVERIFY(_account->ok);
        QVERIFY2(_service.start(), "notify_service.py did not start (python3-dbus, python3-gi)");
        _account->addMessage(QStringLiteral("m-1"), QStringLiteral("u2"));
        _account->addMessage(QStringLiteral("m-stranger"), QStringLiteral("u404"));
    }
    void cleanupTestCase() {
        _service.stop();
        _account.reset();
        _env.reset();
    }
    void init() { cSetDesktopNotify(true); }

    // A message: "Tessaly" over the caller's line, no image and no sound, the one action
    // "default", and the message's text nowhere. The click brings the window up at once,
    // opens the chat at the message afterwards, and closes the notification.
    void messageClicked() {
        NotifyWorld world;
        world.window->notifyMsg(kLine, QStringLiteral("m-1"));
        QVERIFY(world.delivered(1));
        const QJsonObject call = _service.calls(QStringLiteral("Notify")).last();
        QCOMPARE(call.value(QStringLiteral("app_name")).toString(), QStringLiteral("Tessaly"));
        QCOMPARE(call.value(QStringLiteral("summary")).toString(), QStringLiteral("Tessaly"));
        QCOMPARE(call.value(QStringLiteral("body")).toString(), kLine);
        QCOMPARE(call.value(QStringLiteral("app_icon")).toString(), QString());
        QCOMPARE(call.value(QStringLiteral("replaces_id")).toInt(), 0);
        QCOMPARE(call.value(QStringLiteral("actions")).toArray(),
                 array({QStringLiteral("default"), QString()}));
        const QJsonObject hints = call.value(QStringLiteral("hints")).toObject();
        QCOMPARE(hints.value(QStringLiteral("suppress-sound")).toBool(), true);
        for (const char *image : {"image-data", "image_data", "image-path", "sound-file"}) {
            QVERIFY2(!hints.contains(QLatin1String(image)), image);
        }

        const uint id = _service.lastId();
        QVERIFY(_service.click(id));
        QTRY_VERIFY(world.window->isVisible());
        QTRY_VERIFY(world.log.calls().contains(QStringLiteral("main.showPeerHistory u2 m-1 0")));
        // Raised first (a hidden window tells its content it is shown), the chat after.
        QVERIFY(world.log.calls().indexOf(QStringLiteral("main.windowShown")) <
                world.log.calls().indexOf(QStringLiteral("main.showPeerHistory u2 m-1 0")));
        QTRY_VERIFY(_service.closed(id));
        QCOMPARE(world.window->psNotifyService()->deliveredCount(), 0);
        QVERIFY(!_service.recordBytes().contains(kMarker.toUtf8()));
    }

    // A message no longer known, or of a peer no longer known: only the window comes up.
    void unknownMessage_data() {
        QTest::addColumn<QString>("uid");
        QTest::newRow("message not in the registry") << QStringLiteral("m-gone");
        QTest::newRow("peer not in the registry") << QStringLiteral("m-stranger");
    }
    void unknownMessage() {
        QFETCH(QString, uid);
        NotifyWorld world;
        world.window->notifyMsg(kLine, uid);
        QVERIFY(world.delivered(1));
        const uint id = _service.lastId();
        QVERIFY(_service.click(id));
        QTRY_VERIFY(world.window->isVisible());
        QTRY_VERIFY(_service.closed(id));
        QTest::qWait(800);
        QVERIFY(world.log.calls(QStringLiteral("main.showPeerHistory")).isEmpty());
    }

    // Requests: kind 2 with the caller's line; a click opens the requests panel only while
    // there are pending requests.
    void tipsClicked() {
        NotifyWorld world;
        world.window->notifyTips(lang(lng_tray_new_frined_request));
        QVERIFY(world.delivered(1));
        QCOMPARE(_service.calls(QStringLiteral("Notify")).last().value(QStringLiteral("body")),
                 QJsonValue(lang(lng_tray_new_frined_request)));
        QVERIFY(_service.click(_service.lastId()));
        QTRY_VERIFY(world.window->isVisible());
        QTest::qWait(800);
        QVERIFY(world.log.calls(QStringLiteral("main.showUserOrGroupRequest")).isEmpty());

        world.window->hide();
        world.manager.addUserSubscription(QStringLiteral("u3"), QStringLiteral("hi"));
        world.window->notifyTips(lang(lng_tray_new_frined_request));
        QVERIFY(world.delivered(1));
        QVERIFY(_service.click(_service.lastId()));
        QTRY_COMPARE(world.log.count(QStringLiteral("main.showUserOrGroupRequest")), 1);
        world.manager.clear();
    }

    // An id this process did not deliver (another run's, or made up): not acted on, not
    // closed. A key other than the click: closed, nothing opened.
    void foreignClick() {
        NotifyWorld world;
        world.window->notifyMsg(kLine, QStringLiteral("m-1"));
        QVERIFY(world.delivered(1));
        const uint mine = _service.lastId();
        QVERIFY(_service.click(mine + 1000));
        QTest::qWait(300);
        QVERIFY(world.window->isHidden());
        QVERIFY(!_service.closed(mine + 1000));
        QCOMPARE(world.window->psNotifyService()->deliveredCount(), 1);

        QVERIFY(_service.click(mine, QStringLiteral("inline-reply")));
        QTRY_VERIFY(_service.closed(mine));
        QVERIFY(world.window->isHidden());
    }

    // The window goes before the chat would open: nothing runs after it.
    void windowGoneBeforeOpening() {
        uint id = 0;
        {
            NotifyWorld world;
            world.window->notifyMsg(kLine, QStringLiteral("m-1"));
            QVERIFY(world.delivered(1));
            id = _service.lastId();
            QVERIFY(_service.click(id));
            QTRY_VERIFY(world.window->isVisible());
        }
        QTest::qWait(800);
        QVERIFY(_service.closed(id));
    }

    // Nothing with notifications off, nor showTrayTips without a tray; the call after proves
    // the bus was heard.
    void nothingDelivered() {
        NotifyWorld world;
        const int before = _service.calls(QStringLiteral("Notify")).size();
        cSetDesktopNotify(false);
        world.window->notifyMsg(kLine, QStringLiteral("m-1"));
        world.window->notifyTips(kLine);
        cSetDesktopNotify(true);
        QVERIFY(!world.window->psHasTrayIcon());
        world.window->showTrayTips(kLine);
        world.window->notifyTips(QStringLiteral("after"));
        QTRY_COMPARE(_service.calls(QStringLiteral("Notify")).size(), before + 1);
        QCOMPARE(_service.calls(QStringLiteral("Notify")).last().value(QStringLiteral("body")),
                 QJsonValue(QStringLiteral("after")));

        // With a tray, the tips go out.
        FakeWindowTray tray{&world.log};
        ScopedWindowTray useTray{&tray};
        world.window->showTrayTips(QStringLiteral("with tray"));
        QTRY_COMPARE(_service.calls(QStringLiteral("Notify")).size(), before + 2);
    }

    // No service on the bus: nothing fails, one log line however many notifications.
    // (Last but one: the service is gone.)
    void noService() {
        NotifyWorld world;
        _service.stop();
        LogCapture capture;
        world.window->notifyMsg(kLine, QStringLiteral("m-1"));
        world.window->notifyTips(kLine);
        QTRY_VERIFY(capture.contains(QStringLiteral("Notify Error")));
        QTest::qWait(300);
        QCOMPARE(capture.text().count(QStringLiteral("Notify Error")), 1);
        QCOMPARE(world.window->psNotifyService()->deliveredCount(), 0);
        QVERIFY(!capture.contains(kLine));
    }

    // Quitting: nothing is delivered. (Last: quitting stays set.)
    void quitting() {
        NotifyWorld world;
        LogCapture capture;
        App::setQuiting();
        world.window->notifyMsg(kLine, QStringLiteral("m-1"));
        world.window->notifyTips(kLine);
        QVERIFY(!capture.contains(QStringLiteral("Sending notification")));
    }
};

int main(int argc, char **argv) {
    // The bus comes before the application object: the program's first use of it connects.
    SessionBus bus;
    QApplication app(argc, argv);
    NotifyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notify.moc"
