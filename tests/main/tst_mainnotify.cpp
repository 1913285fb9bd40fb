// Session events on their whole way to what the user sees. A message from a peer, delivered
// over a real TLS stream by the scripted XMPP server, through the session's receive road, the
// content's routing and the window's notification to a recording notification service
// (notify_service.py) on a session bus of the test's own: with the window hidden and no chat
// open the service gets exactly one Notify with the sender's line; with the window active and
// the peer's chat open it gets none, and the message shows in the open chat. Then through
// Prosody: a second account (contact_peer.py) sends a read receipt of a message of another
// chat, remote destroys of another chat's messages and of another account's whole chat, and
// a log-collection command; none of it moves a read mark, removes a message or collects a
// log, while the same account's receipt of its own chat's message does move the mark.

#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryWorld.h"
#include "main/mainwidget.h"
#include "servers/ProsodyServer.h"
#include "servers/TestCertificates.h"
#include "session/message/DestroyMessages.h"
#include "session/message/ReceiptMessages.h"
#include "session/registry/Messages.h"
#include "session/registry/ScriptedSession.h"
#include "session/traffic/BundledSession.h"
#include "support/ChatMessageFields.h"
#include "support/ContactPeer.h"
#include "support/LogCapture.h"
#include "support/NotifyService.h"
#include "support/ProsodyLogin.h"
#include "support/SessionBus.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"

#include <QApplication>
#include <QXmlStreamWriter>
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

// The window (its screens faked) and the content with its history layer, over a signed-in
// session manager.
struct Content {
    // The peer's bundle is there: its plain messages are taken in at once.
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

    void start() {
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
    }
    ~Content() {
        main.reset();
        App::setWnd(previous);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        cSetSecurityMode(securityBefore);
    }
};

// The content over the session on the scripted server.
struct World {
    RegistryTest::ScriptedSession session;
    Content content;
    MainWidget *main = nullptr;
    TWindow *window = nullptr;

    bool start(const TestServers::TestCertificates &certs) {
        if (!session.connect(certs)) return false;
        content.start();
        main = content.main.get();
        window = content.window.get();
        return true;
    }
    // The server delivers the message; true once its item is in the peer's history.
    bool deliver(const QString &id) {
        session.server.send(chatFromU2(id));
        return QTest::qWaitFor([&] { return App::histItemById(QStringLiteral("u2"), id); },
                               kWaitMs);
    }
};

// The content over the test account (u1, contact u2) signed in to Prosody; only the stream
// is wanted: the login bootstrap, which needs the service's own server, is left out.
struct ProsodyWorld {
    RegistryTest::Account account;
    std::unique_ptr<Xmpp::XmppManager> manager;
    Content content;

    bool start(const TestServers::ProsodyServer &prosody) {
        if (!account.ok()) return false;
        Xmpp::server().xmppDomain = prosody.domain();
        manager = std::make_unique<Xmpp::XmppManager>();
        QObject::disconnect(manager->client(), &JxClient::connected, manager.get(),
                            &Xmpp::XmppManager::onXmppConnected);
        if (!signIn(*manager->client(),
                    prosodyConfig(prosody, QStringLiteral("u1"), QStringLiteral("secret-u1"))))
            return false;
        content.start();
        return true;
    }
    ~ProsodyWorld() {
        if (manager) manager->client()->disconnectFromServer();
        Xmpp::server().clear();
    }
};

// A stored message of the chat with `with`; own ones wait for the peer's receipts.
Xmpp::Message *stored(const QString &uid, const QString &with, bool own) {
    RegistryTest::Spec spec;
    spec.uid = uid;
    spec.with = with;
    spec.src = own ? QStringLiteral("u1") : with;
    spec.received = !own;
    spec.time = 1700000000000 + quint64(uid.size());
    Xmpp::Message *message = RegistryTest::store(spec);
    if (own) message->setReadState(Xmpp::Message::Sent);
    return message;
}

// The control message as the peer's client writes it, to the own session; the sender is
// left to the server.
QString asSentByPeer(Xmpp::ChatMessage &message, const QString &id, const QString &to) {
    message.setId(id);
    message.setFrom(QString());
    message.setTo(to);
    QString xml;
    QXmlStreamWriter writer(&xml);
    message.toXml(&writer);
    return xml;
}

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

    // What another account sends in another chat's or the service's name changes nothing;
    // its receipt of its own chat's message, sent last, shows all of it was handled.
    void forgedSendersThroughProsody() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        if (!runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        TestServers::ProsodyServer prosody;
        prosody.setExtraConfig(QStringLiteral("tessaly_allow_plain = true"));
        for (const QString &user : {QStringLiteral("u1"), QStringLiteral("u2")})
            QVERIFY(prosody.addAccount(user, QStringLiteral("secret-") + user,
                                       QStringLiteral("sess-") + user));
        QVERIFY2(prosody.start(), qPrintable(prosody.errorString()));
        ProsodyWorld world;
        QVERIFY2(world.start(prosody), qPrintable(prosody.log().right(3000)));
        // u3 is a contact too: its chat is one the forged stanzas would reach into.
        Xmpp::peerData()->setContacts({QStringLiteral("u2"), QStringLiteral("u3")}, false);
        Xmpp::Message *ownToU3 = stored(QStringLiteral("own-u3"), QStringLiteral("u3"), true);
        Xmpp::Message *fromU3 = stored(QStringLiteral("u3-said"), QStringLiteral("u3"), false);
        Xmpp::Message *ownToU2 = stored(QStringLiteral("own-u2"), QStringLiteral("u2"), true);
        QVERIFY(ownToU3 && fromU3 && ownToU2);
        LogCapture capture;

        const QString to = QStringLiteral("u1@%1/desktop").arg(prosody.domain());
        QStringList stanzas;
        {
            Xmpp::ReadReceiptMessage read(QStringLiteral("u1"), QStringLiteral("own-u3"));
            stanzas << asSentByPeer(read, QStringLiteral("f-read"), to);
            Xmpp::BulkRemoteDestroyMessage bulk(
                QStringLiteral("u1"), {QStringLiteral("u3-said"), QStringLiteral("own-u3")});
            stanzas << asSentByPeer(bulk, QStringLiteral("f-bulk"), to);
            Xmpp::RemoteDestroyMessage one(QStringLiteral("u1"), QStringLiteral("u3-said"));
            stanzas << asSentByPeer(one, QStringLiteral("f-one"), to);
            Xmpp::JidRemoteDestroyMessage chat(QStringLiteral("u3"));
            stanzas << asSentByPeer(chat, QStringLiteral("f-chat"), to);
        }
        stanzas << stanza(QStringLiteral("type=message.prop.type.sys;sys.msgtype=collect_log"),
                          QStringLiteral(R"({"collect_id":"c9","start_time":"2026-12-01 )"
                                         R"(10:00:00:00","end_time":"2026-12-01 11:00:00:00"})")
                              .toHtmlEscaped(),
                          QStringLiteral("type='normal' id='f-logs' to='%1'").arg(to));
        {
            Xmpp::ReadReceiptMessage marker(QStringLiteral("u1"), QStringLiteral("own-u2"));
            stanzas << asSentByPeer(marker, QStringLiteral("m-read"), to);
        }

        ContactPeer peer(prosody, QStringLiteral("u2"), QStringLiteral("secret-u2"));
        QVERIFY2(peer.waitFor("ready"), peer.failure().constData());
        for (const QString &xml : stanzas) {
            peer.send({{"raw", xml}});
            QVERIFY2(peer.waitFor("sent"), peer.failure().constData());
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(ownToU2->readState()), int(Xmpp::Message::peerRead), kWaitMs);

        // In arrival order: by now every forged one was handled, and none took effect.
        QCOMPARE(Xmpp::messageData()->message(QStringLiteral("own-u3")), ownToU3);
        QCOMPARE(Xmpp::messageData()->message(QStringLiteral("u3-said")), fromU3);
        QCOMPARE(RegistryTest::history(QStringLiteral("u3")),
                 (QStringList{QStringLiteral("u3-said"), QStringLiteral("own-u3")}));
        QCOMPARE(int(ownToU3->readState()), int(Xmpp::Message::Sent));
        QCOMPARE(int(fromU3->readState()), int(Xmpp::Message::Unread));
        QVERIFY(capture.contains("log collection command from another sender ignored."));
        QVERIFY(!capture.contains("LogsCollectionTask"));
        QVERIFY(capture.contains("ctrl message jid_remote_destroy f-chat refused: sender"));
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
        QVERIFY(QTest::qWaitForWindowActive(world.window));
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
