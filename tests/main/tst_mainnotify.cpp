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
#include "servers/ProsodyServer.h"
#include "servers/TestCertificates.h"
#include "session/message/DestroyMessages.h"
#include "session/message/ReceiptMessages.h"
#include "session/registry/Messages.h"
#include "session/registry/ScriptedSession.h"
#include "session/traffic/BundledSession.h"
#include "support/ChatMessageFields.h"
#include "support/ContactPeer.h"
#include "support/IqResultRow.h"
#include "support/LogCapture.h"
#include "support/NotifyService.h"
#include "support/ProsodyLogin.h"
#include "support/SchemaDecode.h"
#include "support/SessionBus.h"
#include "support/ShownWindow.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"

#include <QApplication>
#include <QDomDocument>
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

// The window (its screens faked) and the content with its history layer, over a signed-in
// session manager.
struct Content {
    // The peer's and the group's bundles are there: their plain messages are taken in at
    // once.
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
    std::unique_ptr<ShownWindow> shown;
    QWidget holder;
    std::unique_ptr<MainWidget> main;
    const bool securityBefore = cSecurityMode();

    void start() {
        TrafficTest::loadBundle(keys, QStringLiteral("u2"), false);
        TrafficTest::loadBundle(keys, QLatin1String(kGroup), true);
        cSetSecurityMode(true);
        cSetDesktopNotify(true);
        shown = std::make_unique<ShownWindow>(
            true, [](TWindow &window) { window.disconnectXmppSignals(); });
        shown->window->hide();
        holder.resize(800, 600);
        main = std::make_unique<MainWidget>(&holder, nullptr);
    }
    ~Content() {
        main.reset();
        shown.reset();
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
        window = content.shown->window.get();
        return true;
    }
    // The server delivers the message; true once its item is in the peer's history.
    bool deliver(const QString &id) {
        session.server.send(chatFromU2(id));
        // A chat not open builds the item when its row asks for the last message.
        return QTest::qWaitFor(
            [&] {
                const History *history = App::historyLoaded(QStringLiteral("u2"));
                const HistoryItem *last = history ? history->getLastMsg() : nullptr;
                return last && last->uuid() == id;
            },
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

    void pinnedPushAndDismissal_data() {
        QTest::addColumn<bool>("mentioned");
        QTest::addColumn<QString>("title");
        QTest::newRow("live mention") << true << "Nick u2 @ you";
        QTest::newRow("attention push") << false << "Nick u2 sent an attention message";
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

        world.content.holder.show();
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
