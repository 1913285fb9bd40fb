// A message from a peer, delivered over a real TLS stream by the scripted XMPP server, on its
// whole way to the desktop: the session's receive road, the content's routing and the
// window's notification to a recording notification service (notify_service.py) on a session
// bus of the test's own. With the window hidden and no chat open the service gets exactly one
// Notify with the sender's line; with the window active and the peer's chat open it gets none,
// and the message shows in the open chat.
//
// The same road for a group's pinned message: a live mention of the user, or the server's
// attention push for a message already shown, brings the pinned bar up on the open group's
// chat screen, and a click on its close cross reaches the server as exactly one confirmation
// request with the message's sequence number, read back by protoc against the schema.

#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "chat/HistoryWidget.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryWorld.h"
#include "history/PinnerWidget.h"
#include "main/mainwidget.h"
#include "protocol/IqNamespace.h"
#include "protocol/protobufLayer.h"
#include "protocol/wire/messageSync.pb.h"
#include "servers/TestCertificates.h"
#include "session/registry/ScriptedSession.h"
#include "session/traffic/BundledSession.h"
#include "support/ChatMessageFields.h"
#include "support/IqResultRow.h"
#include "support/NotifyService.h"
#include "support/SchemaDecode.h"
#include "support/SessionBus.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"

#include <QApplication>
#include <QDomDocument>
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

constexpr char kGroup[] = "u1_1";
constexpr char kConfirm[] = "sessiongrouptopmessageconfirm";

// A live plain group message of u2 in u1_1 with the server's sequence number; `mentioned`
// names the user in its mention list.
QByteArray groupFromU2(const QString &id, int seqNo, bool mentioned) {
    QString properties = QStringLiteral("type=message.prop.type.chat;im.msgtype=text;"
                                        "chattype=group;id=%1;security=plain;timestamp=%2;"
                                        "with=u1_1@localhost;seqNo=%3")
                             .arg(id)
                             .arg(1700000000000 + seqNo)
                             .arg(seqNo);
    if (mentioned) properties += QStringLiteral(";at=[\"u1\"]");
    return stanza(properties, QStringLiteral("words of %1").arg(id),
                  QStringLiteral("type='groupchat' id='%1' from='u1_1@conference.localhost/u2' "
                                 "to='u1@localhost/desk'")
                      .arg(id))
        .toUtf8();
}

// The service's push that marks messages of u1_1 as attention messages.
QByteArray attentionPush(quint64 seqNo) {
    wire::AttentionMessageManagementPresence push;
    push.set_sessionid("u1_u1_1");
    push.add_seqnos(seqNo);
    push.set_cancel(false);
    return QStringLiteral("<presence from='localhost' to='u1@localhost/desk'><x xmlns='%1'>%2"
                          "</x></presence>")
        .arg(Xmpp::presenceNamespace(QStringLiteral("attentionmessagemanagement")),
             QString::fromLatin1(protobuf::base64ByteArrayFrom(&push)))
        .toUtf8();
}

// The payload of a custom request the server saw (the Base64 text of its "req").
QByteArray requestPayload(const QByteArray &iq) {
    QDomDocument document;
    if (!document.setContent(iq)) return QByteArray();
    return QByteArray::fromBase64(document.documentElement()
                                      .firstChildElement()
                                      .firstChildElement(QStringLiteral("req"))
                                      .text()
                                      .toLatin1());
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
        TrafficTest::loadBundle(keys, QLatin1String(kGroup), true);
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

    bool _notifying = false;

    // The notification cases need the session bus and the recording service.
    void requireService() {
        if (!QDBusConnection::sessionBus().isConnected()) QSKIP("no dbus-daemon");
        if (systemPython().isEmpty()) QSKIP("no /usr/bin/python3");
        QVERIFY2(_notifying, "notify_service.py did not start (python3-dbus, python3-gi)");
    }

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _notifying = QDBusConnection::sessionBus().isConnected() && !systemPython().isEmpty() &&
                     _service.start();
        _certs = TestServers::TestCertificates::generate(QStringLiteral("localhost"));
    }
    void cleanupTestCase() {
        _service.stop();
        _env.reset();
    }

    void inactiveWindowNotifiesOnce() {
        requireService();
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
        requireService();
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

    void pinnedPushAndDismissal_data() {
        QTest::addColumn<bool>("mentioned");
        QTest::addColumn<QString>("title");
        QTest::newRow("live mention") << true << "Nick u2 @ you";
        QTest::newRow("attention push") << false << "Nick u2 send an attention message";
    }
    void pinnedPushAndDismissal() {
        QFETCH(bool, mentioned);
        QFETCH(QString, title);
        World world;
        QVERIFY(world.start(_certs));
        TestServers::FakeXmppServer &server = world.session.server;
        // The service's answers: the pinned-message page the short list asks for holds
        // nothing older, and a confirmation is taken.
        wire::GroupUnconfirmedTopMessageGetResponse none;
        none.mutable_result()->set_return_code(0);
        server.addRow("sessiongrouptopmessagequery",
                      TestSupport::iqResultRow("sessiongrouptopmessagequery", none));
        server.addRow(kConfirm, "<iq type='result' id='{id}'/>");
        // What the group held before: the next live number follows on from it.
        RegistryTest::Spec earlier;
        earlier.uid = QStringLiteral("g56");
        earlier.with = QLatin1String(kGroup);
        earlier.src = QStringLiteral("u3");
        earlier.seqNo = 56;
        earlier.time = 1700000000056;
        RegistryTest::store(earlier)->setReadState(Xmpp::Message::Read);

        world.holder.show();
        world.main->showPeerHistory(QLatin1String(kGroup), QString(), false);
        auto *chat = world.main->findChild<HistoryWidget *>();
        QVERIFY(chat);
        QCOMPARE(chat->peer() ? chat->peer()->name() : QString(), QLatin1String(kGroup));
        QVERIFY(!chat->pinnerWidget());

        server.send(groupFromU2(QStringLiteral("g57"), 57, mentioned));
        QVERIFY(QTest::qWaitFor(
            [&] { return App::histItemById(QLatin1String(kGroup), QStringLiteral("g57")); },
            kWaitMs));
        if (!mentioned) {
            QVERIFY(!chat->pinnerWidget());
            server.send(attentionPush(57));
        }
        QTRY_VERIFY_WITH_TIMEOUT(chat->pinnerWidget() && chat->pinnerWidget()->isVisible(),
                                 kWaitMs);
        PinnerWidget *bar = chat->pinnerWidget();
        QCOMPARE(bar->pinMessageID(), QStringLiteral("g57"));
        QVERIFY(bar->view());
        QCOMPARE(bar->titleLabel()->text(), title);
        QCOMPARE(server.countSeen(kConfirm), 0);

        QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(server.countSeen(kConfirm), 1, kWaitMs);
        QTRY_VERIFY(!chat->pinnerWidget());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(chat->findChildren<PinnerWidget *>().isEmpty());
        QVERIFY(Xmpp::messageData()->message(QStringLiteral("g57"))->topIsRead());
        QByteArray confirmation;
        for (const QByteArray &stanza : server.seenStanzas())
            if (stanza.contains(kConfirm)) confirmation = stanza;
        const QString read = WireTest::decodeWithSchema(requestPayload(confirmation),
                                                        "wire.GroupTopMessageConfirmRequest");
        if (read.isNull()) QSKIP("protoc or the schema is missing");
        QCOMPARE(read, QStringLiteral("sessionId: \"u1_u1_1\"\nseqNos: 57"));
        // Nothing further goes out for the dismissed message.
        QTest::qWait(300);
        QCOMPARE(server.countSeen(kConfirm), 1);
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
