// The whole main content signed in to the scripted XMPP server over a real TLS stream.
// Sending: a text and a 9,000-character text typed into the chat screen's composer and a
// contact card wait for the contact's key bundle, go out once a script row answers the bundle
// query (the server sees the query, then the five messages in order, encrypted so that the
// contact's own keys read them); a text the server never confirms is marked failed, and one
// click on its failed mark with the question confirmed sends it anew and withdraws the failed
// one. The contact's read receipt moves the read mark, and the contact's remote destroy removes
// the message from the open chat and the store. Remote destroy of three own messages selected
// in a group the user owns: the top bar offers Remote destroy, the question comes on the
// window's layer, and once it is confirmed the server receives exactly one control message to
// the group destroy service naming the three messages, while the items and the stored
// messages are gone here. Remote destroys and their receipts as the server delivers them:
// the chat peer's (one message, several, the whole chat, and the receipts of each; a
// member's from inside the group's room) take what they name from the open chat at once and
// from the store; a third account's, one naming another chat or its messages, a group's from
// outside the room and the part of a whole-chat receipt's time after its arrival take nothing.
// Receipts, burns, attention marks and screenshot notices of every kind from their honest
// senders act on the messages of the chat those speak for; from a third account, a member in
// or outside the room, naming another chat or an ordinary message they change nothing.

#include "../history/BubbleWorld.h"

#include "app/BackgroundWidget.h"
#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "chat/HistoryWidget.h"
#include "core/settings.h"
#include "core/types.h"
#include "crypto/messageenvelope.h"
#include "history/History.h"
#include "history/HistoryInner.h"
#include "history/HistoryMessageFactory.h"
#include "history/HistoryMessagePlacement.h"
#include "history/HistoryTexts.h"
#include "history/HistoryWorld.h"
#include "main/mainhistoryscreen.h"
#include "main/mainscreens.h"
#include "main/mainwidget.h"
#include "main/topbarwidget.h"
#include "protocol/IqNamespace.h"
#include "protocol/wire/keyBundle.pb.h"
#include "servers/TestCertificates.h"
#include "session/message/ChatMessage.h"
#include "session/message/DestroyMessages.h"
#include "session/message/XmppMessageManager.h"
#include "session/message/XmppProperties.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/ScriptedSession.h"
#include "support/ChatMessageFields.h"
#include "support/IqResultRow.h"
#include "support/ShownWindow.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/boxes/ConfirmBox.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamWriter>
#include <QtTest/QtTest>

#include <memory>

using namespace TestSupport;

namespace {

constexpr int kWaitMs = 15000;
const QString kGroup = QStringLiteral("u1_1");
const QString kContact = QStringLiteral("u2");
const QString kOwnJid = QStringLiteral("u1@localhost/desk");
const QString kContactJid = QStringLiteral("u2@localhost/pc");

// The signed-in session of u1 on the scripted server, the window (its screens faked) with the
// program's own content pages, and the history layer.
struct World {
    RegistryTest::ScriptedSession session;
    CallLog log;
    FakeWindowScreens screens{&log};
    MainScreens mainScreens{&screens};
    ScopedInstall<WindowScreens, &setWindowScreens> useScreens{&mainScreens};
    FakeWindowLayer layer{&log};
    ScopedWindowLayer useLayer{&layer};
    FakeClientIdentity identity;
    ScopedClientIdentity useIdentity{&identity};
    HistoryWorld::ContentHistories histories{&log};
    // The own bundle whole; the contact's comes from the server when it is asked for.
    KeyBundleManager keys;
    ScopedKeyBundleManager useKeys{&keys};
    std::unique_ptr<ShownWindow> shown;
    const bool securityBefore = cSecurityMode();

    bool start(const TestServers::TestCertificates &certs) {
        if (!session.connect(certs)) return false;
        cSetSecurityMode(true);
        cSetWideMode(true);
        shown = std::make_unique<ShownWindow>(true, [](TWindow &window) {
            window.disconnectXmppSignals();
            window.resize(1100, 700);
        });
        return main() != nullptr;
    }
    ~World() {
        shown.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        cSetSecurityMode(securityBefore);
    }
    TWindow *window() const { return shown ? shown->window.get() : nullptr; }
    MainWidget *main() const {
        return shown ? qobject_cast<MainWidget *>(window()->mainWidget()) : nullptr;
    }
    HistoryWidget *chatScreen() const {
        auto *screen = qobject_cast<MainHistoryScreen *>(main()->historyWidget());
        return screen ? screen->screen() : nullptr;
    }
    // An own message of the chat, shown in its history.
    HistoryItem *ownMessage(const QString &uid, int n) { return ownMessage(kGroup, uid, n); }
    HistoryItem *ownMessage(const QString &with, const QString &uid, int n) {
        return message(with, uid, QStringLiteral("u1"), 1700000000000LL + n, n);
    }
    // A message of `src` in the chat at `time`, numbered `n`, shown in its history.
    HistoryItem *message(const QString &with, const QString &uid, const QString &src, qint64 time,
                         int n) {
        const bool own = src == QLatin1String("u1");
        auto *m = new Xmpp::Message(uid);
        m->setType(Xmpp::Message::Text);
        m->setContent(QStringLiteral("words ") + uid);
        m->setWith(with);
        m->setSrc(src);
        m->setChatType(Xmpp::Peer::checkNameIsGroup(with) ? Xmpp::Message::GroupChat
                                                          : Xmpp::Message::SingleChat);
        m->setDir(own ? Xmpp::Message::Send : Xmpp::Message::Recv);
        m->setState(Xmpp::Message::Success);
        if (!Xmpp::Peer::checkNameIsGroup(with))
            m->setReadState(own ? Xmpp::Message::Sent : Xmpp::Message::Read);
        m->setTimestamp(QString::number(time));
        m->setSeqNo(n);
        Xmpp::messageData()->cacheMessage(with, m);
        return histories.histories->addNewMessage(m, NewMessageLast);
    }
    // The chat messages the server received for that address, as parsed elements.
    QList<QDomElement> messagesTo(const QString &to, QList<QDomDocument> &docs) const {
        QList<QDomElement> found;
        for (const QByteArray &stanza : session.server.seenStanzas()) {
            QDomDocument doc;
            if (!doc.setContent(stanza, true)) continue;
            const QDomElement e = doc.documentElement();
            if (e.tagName() != QLatin1String("message") || e.attribute("to") != to) continue;
            docs << doc;
            found << e;
        }
        return found;
    }
};

// The world with the program's own message items, whose failed mark a click finds, and the
// mark's icon.
struct ChatWorld : World {
    HistoryMessageFactory realFactory;
    HistoryWorld::ScopedFactory useReal{&realFactory};
    BubbleWorld::Environment environment;
    ScopedPeerEnvironment useEnvironment{&environment};
    ChatWorld() { BubbleWorld::setBubbleIcons(); }
    ~ChatWorld() { BubbleWorld::clearBubbleIcons(); }

    HistoryWidget *openContact() {
        main()->showPeerHistory(kContact, QString(), false);
        HistoryWidget *chat = chatScreen();
        return chat && chat->listWidget() ? chat : nullptr;
    }
    // The composer's text sent as a person sends it.
    void type(HistoryWidget *chat, const QString &text) {
        chat->composer()->setFieldText(text);
        chat->onSend();
    }
    Xmpp::Message *stored(const QString &uid) const { return Xmpp::messageData()->message(uid); }
    bool allIn(const QStringList &uids, Xmpp::Message::MessageStatus state) const {
        for (const QString &uid : uids) {
            if (!stored(uid) || stored(uid)->state() != state) return false;
        }
        return true;
    }
    // The chat messages the server received for the contact, in order: "<uid>" for a message,
    // "<kind> <ids>" for a control message.
    QStringList toContact(QList<Xmpp::ChatMessage> *messages = nullptr) const {
        QStringList out;
        for (const QByteArray &stanza : session.server.seenStanzas()) {
            QDomDocument doc;
            if (!doc.setContent(stanza, true) || doc.documentElement().tagName() != "message")
                continue;
            Xmpp::ChatMessage m;
            m.parse(doc.documentElement());
            // Control messages go to a service and name the chat in "with".
            const QString contact = QStringLiteral("u2@localhost");
            if (m.to() != contact && !(m.isCtrlMessage() && m.with() == contact)) continue;
            out << (m.isCtrlMessage() ? m.ctrlMsgType() + QLatin1Char(' ') + m.body()
                                      : m.uniqueId());
            if (messages) messages->append(m);
        }
        return out;
    }
};

// The answer to the query of the contact's bundle: the public halves of its keys.
QByteArray bundleAnswer(const E2EKeyBundle &bundle) {
    wire::FriendE2EKeyBundleQueryResponse answer;
    answer.mutable_result()->set_return_code(0);
    auto *b = answer.mutable_keybundle();
    b->mutable_identitykey()->set_publickey(bundle.identity.second.toStdString());
    b->mutable_signedkey()->set_publickey(bundle.sign.second.toStdString());
    for (const SMKeyPair &pair : bundle.onetime)
        b->add_onetimeprekeys()->set_publickey(pair.second.toStdString());
    return iqResultRow("friendkeysbundlequery", answer);
}

// 1,000 words of nine characters with their spaces: 9,000 characters.
QString nineThousandCharacters() {
    QString text;
    for (int i = 0; i < 1000; ++i) text += QStringLiteral("w%1 ").arg(i, 7, 10, QLatin1Char('0'));
    return text.trimmed() + QLatin1Char('.');
}

// A control message as the contact's client writes it, delivered by the server.
QByteArray fromContact(Xmpp::ChatMessage &message, const QString &id) {
    message.setId(id);
    message.setFrom(kContactJid);
    message.setTo(kOwnJid);
    QString xml;
    QXmlStreamWriter writer(&xml);
    message.toXml(&writer);
    return xml.toUtf8();
}

} // namespace

class MainScriptedTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<WidgetTestEnv> _env;
    TestServers::TestCertificates _certs;

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        historyInit();
        _certs = TestServers::TestCertificates::generate(QStringLiteral("localhost"));
    }

    // A text and a 9,000-character text from the composer and a card wait for the contact's
    // bundle and go out, in order, once the server answers its query; a text the server never
    // confirms fails and is resent with a click on its mark.
    void sendsOnceTheBundleIsKnown() {
        ChatWorld world;
        QVERIFY(world.start(_certs));
        TestServers::FakeXmppServer &server = world.session.server;
        const E2EKeyBundle own = E2EKeyBundle::generate(QStringLiteral("u1")),
                           contact = E2EKeyBundle::generate(kContact);
        own.loadEntire(world.keys);
        server.setReflection(kOwnJid, Xmpp::XmppProperties::xmlns(),
                             Xmpp::serverReceiptsNamespace());
        HistoryWidget *chat = world.openContact();
        QVERIFY(chat);

        const QString longText = nineThousandCharacters();
        QCOMPARE(longText.size(), 9000);
        world.type(chat, QStringLiteral("first words"));
        world.type(chat, longText);
        QVERIFY(world.main()->sendCardMessage(App::history(kContact),
                                              Xmpp::peerData()->peer(kGroup), false));
        // All five wait for the bundle, in the order they were written.
        const QStringList parked = chat->takeMsgUidsToSendAfterKeyBundle(kContact);
        for (const QString &uid : parked) chat->insertMsgUidToSendAfterKeyBundle(kContact, uid);
        QCOMPARE(parked.size(), 5);
        QVERIFY(world.allIn(parked, Xmpp::Message::Inprogress));
        // Only now the server has an answer for the query.
        server.addRow("friendkeysbundlequery", bundleAnswer(contact));
        QTRY_VERIFY_WITH_TIMEOUT(world.allIn(parked, Xmpp::Message::Success), kWaitMs);

        QCOMPARE(server.countSeen("friendkeysbundlequery"), 1);
        int query = -1, first = -1;
        for (int i = 0; i < server.seenStanzas().size(); ++i) {
            const QByteArray &stanza = server.seenStanzas().at(i);
            if (query < 0 && stanza.contains("friendkeysbundlequery")) query = i;
            if (first < 0 && stanza.contains(parked.first().toUtf8())) first = i;
        }
        QVERIFY(query >= 0 && query < first);
        QList<Xmpp::ChatMessage> wire;
        QCOMPARE(world.toContact(&wire), parked);
        QStringList texts;
        {
            // What the contact's own keys read of them.
            KeyBundleManager contactSide;
            contact.loadEntire(contactSide);
            own.loadPublic(contactSide);
            ScopedKeyBundleManager onContact(&contactSide);
            for (const Xmpp::ChatMessage &m : wire) {
                QCOMPARE(m.security(), QStringLiteral("encryption"));
                QVERIFY(!m.body().contains(QStringLiteral("w0000001")));
                texts << Orvo::openMessage(kContact, QStringLiteral("u1"), false, m.encrypyVer(),
                                           m.body())
                             .text;
            }
        }
        QCOMPARE(texts.first(), QStringLiteral("first words"));
        for (int i = 1; i <= 3; ++i) QVERIFY(texts.at(i).size() <= 4096);
        QCOMPARE(QStringList(texts.mid(1, 3)).join(QLatin1Char(' ')), longText);
        const QJsonObject card = QJsonDocument::fromJson(texts.last().toUtf8()).object();
        QCOMPARE(card.value("card_type").toString(), QStringLiteral("group"));
        QCOMPARE(card.value("name").toString(), kGroup);

        // The server stops confirming: the next text runs out of tries and is marked failed.
        server.setReflection(QString(), QString(), QString());
        world.type(chat, QStringLiteral("lost words"));
        QTRY_COMPARE_WITH_TIMEOUT(world.toContact().size(), 6, kWaitMs);
        const QString failed = world.toContact().last();
        QCOMPARE(world.stored(failed)->content(), QStringLiteral("lost words"));
        Xmpp::XmppMessageManager *engine = world.session.manager->messageManager();
        for (int tick = 0; tick < 100 && world.stored(failed)->state() != Xmpp::Message::Error;
             ++tick) {
            engine->timeoutHandler();
            QCoreApplication::processEvents();
        }
        QCOMPARE(world.stored(failed)->state(), Xmpp::Message::Error);
        const int tries = world.toContact().count(failed);
        QVERIFY(tries > 1);

        // One click on the failed mark asks; confirmed, the text goes out anew and the failed
        // one is withdrawn.
        server.setReflection(kOwnJid, Xmpp::XmppProperties::xmlns(),
                             Xmpp::serverReceiptsNamespace(), 100);
        HistoryItem *item = App::histItemById(kContact, failed);
        QVERIFY(item);
        HistoryInner *list = chat->listWidget();
        QTRY_VERIFY(list->isVisible());
        const QSize mark =
            App::msgSendFailedIcon()->size() / App::msgSendFailedIcon()->devicePixelRatio();
        const QPoint onMark(placeBubble(item).left - st::msgPadding.left() - mark.width() / 2,
                            list->itemTop(item) + item->height() / 2);
        QVERIFY(list->visibleRegion().contains(onMark));
        QWindow *handle = world.window()->windowHandle();
        const QPoint inWindow = list->mapTo(world.window(), onMark);
        QTest::mouseMove(handle, inWindow);
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, inWindow);
        BackgroundWidget *layer = world.window()->layerHost();
        QVERIFY2(layer, "the click asked nothing");
        auto *asked = qobject_cast<ResendComfirmBox *>(layer->currentBox());
        QVERIFY(asked);
        QTest::mouseClick(asked->confirmButton(), Qt::LeftButton);
        // The new text, then the withdrawal of the failed one naming it.
        QTRY_COMPARE_WITH_TIMEOUT(world.toContact().size(), 5 + tries + 2, kWaitMs);
        QCOMPARE(world.toContact().last(), QStringLiteral("remote_destroy ") + failed);
        const QString resent = world.toContact().at(5 + tries);
        QCOMPARE(world.stored(resent)->content(), QStringLiteral("lost words"));
        QTRY_COMPARE_WITH_TIMEOUT(world.stored(resent)->state(), Xmpp::Message::Success, kWaitMs);
        QVERIFY(!App::histItemById(kContact, failed));
        QVERIFY(!world.stored(failed));
    }

    // The contact's read receipt moves the read mark of the own message; its remote destroy
    // removes its own message from the open chat and the store, and its destroy of an own
    // message changes nothing.
    void contactReadsAndDestroys() {
        ChatWorld world;
        QVERIFY(world.start(_certs));
        world.ownMessage(kContact, QStringLiteral("own-read"), 21);
        world.ownMessage(kContact, QStringLiteral("own-kept"), 22);
        const qint64 now = unixtimeMs();
        world.message(kContact, QStringLiteral("their-gone"), kContact, now - 1000, 23);
        QVERIFY(world.openContact());
        Xmpp::Message *read = world.stored(QStringLiteral("own-read"));

        Xmpp::ReadReceiptMessage receipt(QStringLiteral("u1"), QStringLiteral("own-read"));
        world.session.server.send(fromContact(receipt, QStringLiteral("c-read")));
        QTRY_COMPARE_WITH_TIMEOUT(int(read->readState()), int(Xmpp::Message::peerRead), kWaitMs);

        Xmpp::RemoteDestroyMessage own(QStringLiteral("u1"), QStringLiteral("own-kept"));
        world.session.server.send(fromContact(own, QStringLiteral("c-own")));
        Xmpp::RemoteDestroyMessage destroy(QStringLiteral("u1"), QStringLiteral("their-gone"));
        world.session.server.send(fromContact(destroy, QStringLiteral("c-gone")));
        QTRY_VERIFY_WITH_TIMEOUT(!App::histItemById(kContact, QStringLiteral("their-gone")),
                                 kWaitMs);
        QVERIFY(!world.stored(QStringLiteral("their-gone")));
        QVERIFY(world.stored(QStringLiteral("own-kept")));
        QVERIFY(App::histItemById(kContact, QStringLiteral("own-kept")));
        QCOMPARE(world.stored(QStringLiteral("own-read")), read);
        QVERIFY(App::histItemById(kContact, QStringLiteral("own-read")));
    }

    // Remote destroys and their receipts as the server delivers them, each row in a session
    // of its own with the chat with u2 open. The chat with u2 holds three own messages (the
    // destroy of two of them asked of u2), one own message stamped a day after now and two of
    // u2's; the chat with u3 one own message and one of u3's; the group one own message, two
    // of u2's and one of u3's. A request or a receipt acts on its sender's own chat only (in
    // a group from inside its room), a request on its sender's own messages, a receipt on the
    // own messages whose destroy was asked, on messages stored there and sent before it
    // arrived: what it removes goes from the open chat at once and from the store; the rest,
    // and everything of a refused one, stays in both.
    void remoteDestroys_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("stamp"); // empty: the time it comes
        QTest::addColumn<QStringList>("gone");
        const QString u2 = "u2@remotedestroy.localhost", u3 = "u3@remotedestroy.localhost";
        const QString room = "u1_1@conference.localhost/";
        const QString ids = R"({"destroy_msgs_id_list_key":[%1]})";
        const QString group = R"({"messageidlist":[%1],"mucroom":"u1_1"})";

        // What the chat's peer asks for and confirms, on either side.
        QTest::newRow("one message") << "remote_destroy" << u2 << "p1"
                                     << "" << QString() << QStringList{"p1"};
        QTest::newRow("several") << "bulk_remote_destroy" << u2 << ids.arg(R"("p1","p2")") << ""
                                 << QString() << QStringList{"p1", "p2"};
        QTest::newRow("the whole chat") << "jid_remote_destroy" << u2 << "u2@localhost"
                                        << "" << QString() << QStringList{"p1", "p2"};
        QTest::newRow("receipt of one") << "remote_destroy_receipts" << u2 << "o1"
                                        << "" << QString() << QStringList{"o1"};
        QTest::newRow("receipt of several")
            << "bulk_remote_destroy_receipts" << u2 << ids.arg(R"("o1","o2")") << "" << QString()
            << QStringList{"o1", "o2"};
        QTest::newRow("receipt of the whole chat")
            << "jid_destroy_all_receipts" << u2 << "u2@localhost"
            << "" << QString() << QStringList{"o1", "o2"};
        QTest::newRow("receipt of one from another own device")
            << "remote_destroy_receipts"
            << "u1@localhost/phone"
            << "o1"
            << "u2@localhost" << QString() << QStringList{"o1"};
        // Another own device speaks for the own chats: every own message up to its time.
        QTest::newRow("whole chat receipt from another own device")
            << "jid_destroy_all_receipts"
            << "u1@localhost/phone"
            << "u2@localhost"
            << "" << QString() << QStringList{"o1", "o2", "o3"};
        // Another own device's destroy, straight or passed on by the destroy service in the
        // own name: the own messages it names go here too, never the peer's.
        const QString ownByService = "u1@remotedestroy.localhost";
        QTest::newRow("one asked by another own device")
            << "remote_destroy"
            << "u1@localhost/phone"
            << "o3"
            << "u2@localhost" << QString() << QStringList{"o3"};
        QTest::newRow("one asked by another own device through the service")
            << "remote_destroy" << ownByService << "o3"
            << "u2@localhost" << QString() << QStringList{"o3"};
        QTest::newRow("several asked by another own device")
            << "bulk_remote_destroy" << ownByService << ids.arg(R"("o3","p1")") << "u2@localhost"
            << QString() << QStringList{"o3"};
        QTest::newRow("the whole chat asked by another own device")
            << "jid_remote_destroy" << ownByService << "u1@localhost"
            << "u2@localhost" << QString() << QStringList{"o1", "o2", "o3"};
        QTest::newRow("another own device naming the peer's message")
            << "remote_destroy"
            << "u1@localhost/phone"
            << "p1"
            << "u2@localhost" << QString() << QStringList();
        QTest::newRow("a group message")
            << "bulk_remote_destroy" << room + "u2" << group.arg(R"("g2")") << "" << QString()
            << QStringList{"g2"};
        QTest::newRow("a member's group messages") << "room_remote_destroy" << room + "u2"
                                                   << R"({"mucroom":"u1_1"})"
                                                   << "" << QString() << QStringList{"g2", "g2b"};

        // What nobody may ask for.
        QTest::newRow("a third account's whole chat receipt for the chat of two others")
            << "jid_destroy_all_receipts" << u3 << "u2@localhost"
            << "" << QString() << QStringList();
        QTest::newRow("the peer's whole chat receipt naming another chat")
            << "jid_destroy_all_receipts" << u2 << "u3@localhost"
            << "" << QString() << QStringList();
        QTest::newRow("a third account's receipts for the chat of two others")
            << "bulk_remote_destroy_receipts" << u3 << ids.arg(R"("o1","o2")") << "" << QString()
            << QStringList();
        QTest::newRow("the peer's receipt of another chat's message")
            << "remote_destroy_receipts" << u2 << "c1"
            << "" << QString() << QStringList();
        QTest::newRow("the peer's receipts of group messages")
            << "bulk_remote_destroy_receipts" << u2 << ids.arg(R"("g1","g2")") << "" << QString()
            << QStringList();
        QTest::newRow("the peer's destroy of another chat's messages")
            << "bulk_remote_destroy" << u2 << ids.arg(R"("c1","q1","g2")") << "" << QString()
            << QStringList();
        QTest::newRow("a group receipt through the room")
            << "remote_destroy_receipts" << room + "u3"
            << "g2"
            << "" << QString() << QStringList();
        QTest::newRow("a group destroy from outside the room")
            << "bulk_remote_destroy"
            << "u1_1@localhost/u2" << group.arg(R"("g2")") << "" << QString() << QStringList();
        QTest::newRow("a member's destroy of another's group message")
            << "bulk_remote_destroy" << room + "u3" << group.arg(R"("g2")") << "" << QString()
            << QStringList();
        QTest::newRow("the peer's destroy of an own message") << "remote_destroy" << u2 << "o3"
                                                              << "" << QString() << QStringList();
        QTest::newRow("the peer's destroy of own messages, straight")
            << "bulk_remote_destroy"
            << "u2@localhost/pc" << ids.arg(R"("o1","o3")") << "" << QString() << QStringList();
        QTest::newRow("the peer's receipt of an own message never asked")
            << "remote_destroy_receipts" << u2 << "o3"
            << "" << QString() << QStringList();
        QTest::newRow("the peer's receipts of own messages, one asked")
            << "bulk_remote_destroy_receipts" << u2 << ids.arg(R"("o3","o2")") << "" << QString()
            << QStringList{"o2"};
        QTest::newRow("a whole chat receipt of a chat that asked nothing")
            << "jid_destroy_all_receipts" << u3 << "u3@localhost"
            << "" << QString() << QStringList();
        QTest::newRow("an absurd time in the peer's whole chat receipt")
            << "jid_destroy_all_receipts" << u2 << "u2@localhost"
            << ""
            << "99999999999999" << QStringList{"o1", "o2"};
    }
    void remoteDestroys() {
        QFETCH(QString, kind);
        QFETCH(QString, from);
        QFETCH(QString, body);
        QFETCH(QString, with);
        QFETCH(QString, stamp);
        QFETCH(QStringList, gone);
        ChatWorld world;
        QVERIFY(world.start(_certs));
        Xmpp::peerData()->setContacts({kContact, QStringLiteral("u3")}, false);
        // The test's clock (the widget environment's) is the client's: the times are its.
        const qint64 now = unixtimeMs();
        const qint64 hour = 3600 * 1000;
        const QMap<QString, QPair<QString, QString>> stored{
            {"o1", {kContact, "u1"}},     {"o2", {kContact, "u1"}},     {"o3", {kContact, "u1"}},
            {"p1", {kContact, kContact}}, {"p2", {kContact, kContact}}, {"late", {kContact, "u1"}},
            {"c1", {"u3", "u1"}},         {"q1", {"u3", "u3"}},         {"g1", {kGroup, "u1"}},
            {"g2", {kGroup, kContact}},   {"g2b", {kGroup, kContact}},  {"g3", {kGroup, "u3"}}};
        int n = 0;
        for (const QString &uid :
             {"o1", "p1", "o2", "p2", "o3", "c1", "q1", "g1", "g2", "g3", "g2b"}) {
            ++n;
            world.message(stored[uid].first, uid, stored[uid].second, now - 2 * hour + n, n);
        }
        world.message(kContact, "late", "u1", now + 24 * hour, ++n);
        // The destroys this account asked of u2: of o1, o2 and "late", and of the whole chat
        // when o2 was its newest message (the whole chat's receipt confirms that one).
        for (const char *uid : {"o1", "o2", "late"}) world.stored(uid)->setRemoteDestroyAsked(true);
        Xmpp::peerData()->user(kContact)->setRemoteDestroyAskedUpTo(quint64(now - 2 * hour + 3));
        QVERIFY(world.openContact());

        const QString id = QStringLiteral("forged-or-not");
        QString props = QStringLiteral("type=message.prop.type.ctrl;ctrl.msgtype=%1;id=%2;"
                                       "timestamp=%3")
                            .arg(kind, id, stamp.isEmpty() ? QString::number(now) : stamp);
        if (!with.isEmpty()) props += QStringLiteral(";with=") + with;
        world.session.server.send(
            TestSupport::stanza(
                props, body.toHtmlEscaped(),
                QStringLiteral("type='chat' id='%1' from='%2' to='%3'").arg(id, from, kOwnJid))
                .toUtf8());
        // The client confirms a control stanza once it has carried it out or refused it (a
        // destroy receipt naming it may come first, written in the same turn).
        QVERIFY(world.session.server.waitForReceived(id.toUtf8(), kWaitMs));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            const QString &uid = it.key();
            const bool expectGone = gone.contains(uid);
            QVERIFY2(!App::histItemById(it.value().first, uid) == expectGone, qPrintable(uid));
            QVERIFY2(!world.stored(uid) == expectGone, qPrintable(uid));
        }
    }

    // Receipts, burns, attention marks and screenshot notices as the server delivers them,
    // each kind from its honest sender and from a forger: a third account, a member outside
    // the room or in it, the right sender naming another chat or its messages, a one-to-one
    // kind through a room, the burn receipt of an ordinary message. Own messages start failed
    // and only sent, so that any receipt that reaches one shows. What a receipt burns goes
    // from the open chat at once and from the store; what a forged one names stays as it was.
    void controlReceipts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QStringList>("changed"); // state or read state moved
        QTest::addColumn<QStringList>("marked");  // attention set
        QTest::addColumn<bool>("tip");
        const QString peer = "u2@localhost/pc", own = "u1@localhost/phone";
        const QString third = "u3@localhost/desktop", status = "mucmessagestatus.localhost";
        const QString member = "u1_1@conference.localhost/u2";
        const QString list = R"({"messageidlist":[%1],"mucroom":"%2"})";
        const QString one = R"({"messageid":"%1","mucroom":"%2"})";
        const QStringList none;

        QTest::newRow("recv: the peer's") << "recv_receipts" << peer << "o1"
                                          << "" << none << QStringList{"o1"} << none << false;
        QTest::newRow("recv: a third account's") << "recv_receipts" << third << "o1"
                                                 << "" << none << none << none << false;
        QTest::newRow("read: the peer's") << "read_receipts" << peer << "o1"
                                          << "" << none << QStringList{"o1"} << none << false;
        QTest::newRow("read: the peer's of another chat's message")
            << "read_receipts" << peer << "c1"
            << "" << none << none << none << false;
        QTest::newRow("burn: the peer's of a burn-after-read message")
            << "destroy_receipts" << peer << "b1"
            << "" << QStringList{"b1"} << none << none << false;
        QTest::newRow("burn: an own device's of the peer's burn-after-read message")
            << "destroy_receipts" << own << "pb"
            << "u2@localhost" << QStringList{"pb"} << none << none << false;
        QTest::newRow("burn: the peer's of an ordinary message")
            << "destroy_receipts" << peer << "o1"
            << "" << none << none << none << false;
        QTest::newRow("burn: the peer's of another chat's message")
            << "destroy_receipts" << peer << "c1b"
            << "" << none << none << none << false;
        QTest::newRow("burn: through a room") << "destroy_receipts" << member << "gb"
                                              << "" << none << none << none << false;
        QTest::newRow("group read: an own device's")
            << "muc_read_receipts" << own << list.arg(R"("g2","go")", "u1_1") << "" << none
            << QStringList{"g2"} << none << false;
        QTest::newRow("group read: a member's")
            << "muc_read_receipts" << member << list.arg(R"("go")", "u1_1") << "" << none << none
            << none << false;
        QTest::newRow("group burn: the status service's")
            << "muc_destroy_receipts" << status << list.arg(R"("gb","go")", "u1_1") << ""
            << QStringList{"gb"} << none << none << false;
        QTest::newRow("group burn: a third account's naming the one-to-one chat")
            << "muc_destroy_receipts" << third << list.arg(R"("o1","b1")", "u2") << "" << none
            << none << none << false;
        QTest::newRow("someone read: the status service's")
            << "muc_someone_read_receipts" << status << one.arg("go", "u1_1") << "" << none
            << QStringList{"go"} << none << false;
        QTest::newRow("someone read: a third account's")
            << "muc_someone_read_receipts" << third << one.arg("go", "u1_1") << "" << none << none
            << none << false;
        QTest::newRow("all read: the status service's")
            << "muc_all_read_receipts" << status << one.arg("go", "u1_1") << "" << none
            << QStringList{"go"} << none << false;
        QTest::newRow("all read: the status service's naming the one-to-one chat")
            << "muc_all_read_receipts" << status << one.arg("o1", "u2") << "" << none << none
            << none << false;
        QTest::newRow("someone burnt: the status service's")
            << "muc_someone_destroy_receipts" << status << one.arg("gb", "u1_1") << "" << none
            << QStringList{"gb"} << none << false;
        QTest::newRow("someone burnt: of an ordinary message")
            << "muc_someone_destroy_receipts" << status << one.arg("go", "u1_1") << "" << none
            << none << none << false;
        QTest::newRow("all burnt: the status service's")
            << "muc_all_destroy_receipts" << status << one.arg("gb", "u1_1") << ""
            << QStringList{"gb"} << none << none << false;
        QTest::newRow("all burnt: a third account's naming the one-to-one chat")
            << "muc_all_destroy_receipts" << third << one.arg("b1", "u2") << "" << none << none
            << none << false;
        QTest::newRow("all burnt: a member's through the room")
            << "muc_all_destroy_receipts" << member << one.arg("gb", "u1_1") << "" << none << none
            << none << false;
        QTest::newRow("attention: a member's of a group message")
            << "translate_atten_msg" << member << "g2"
            << "u1_1@conference.localhost" << none << none << QStringList{"g2"} << false;
        QTest::newRow("attention: a member's of another chat's message")
            << "translate_atten_msg" << member << "o1"
            << "u1_1@conference.localhost" << none << none << none << false;
        QTest::newRow("screenshot: a member's in the group")
            << "screenshot" << member << "group_chat"
            << "u1_1@conference.localhost" << none << none << none << true;
        QTest::newRow("screenshot: a third account's in the group")
            << "screenshot" << third << "group_chat"
            << "u1_1@conference.localhost" << none << none << none << false;
    }
    void controlReceipts() {
        QFETCH(QString, kind);
        QFETCH(QString, from);
        QFETCH(QString, body);
        QFETCH(QString, with);
        QFETCH(QStringList, gone);
        QFETCH(QStringList, changed);
        QFETCH(QStringList, marked);
        QFETCH(bool, tip);
        ChatWorld world;
        QVERIFY(world.start(_certs));
        Xmpp::peerData()->setContacts({kContact, QStringLiteral("u3")}, false);
        const qint64 now = unixtimeMs();
        struct Stored {
            QString with, src;
            bool burn;
        };
        const QMap<QString, Stored> stored{
            {"o1", {kContact, "u1", false}},     {"b1", {kContact, "u1", true}},
            {"p1", {kContact, kContact, false}}, {"pb", {kContact, kContact, true}},
            {"c1", {"u3", "u1", false}},         {"c1b", {"u3", "u1", true}},
            {"go", {kGroup, "u1", false}},       {"gb", {kGroup, "u1", true}},
            {"g2", {kGroup, kContact, false}}};
        // State, read state and whether its media count as seen.
        const auto marks = [](const Xmpp::Message *m) {
            return QVector<int>{int(m->state()), int(m->readState()), int(m->mediaIsRead())};
        };
        QMap<QString, QVector<int>> before;
        int n = 0;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            world.message(it->with, it.key(), it->src, now - 3600 * 1000 + ++n, n);
            Xmpp::Message *m = world.stored(it.key());
            if (it->burn) m->setBurnType(Xmpp::Message::BurnShould);
            if (it->src == QLatin1String("u1")) m->setState(Xmpp::Message::Error);
            else m->setReadState(Xmpp::Message::Unread);
            before.insert(it.key(), marks(m));
        }
        QVERIFY(world.openContact());

        const QString id = QStringLiteral("forged-or-not");
        const QString uid = kind == QLatin1String("translate_atten_msg") ? body : id;
        QString props = QStringLiteral("type=message.prop.type.ctrl;ctrl.msgtype=%1;id=%2;"
                                       "timestamp=%3")
                            .arg(kind, uid, QString::number(now));
        if (!with.isEmpty()) props += QStringLiteral(";with=") + with;
        world.session.server.send(
            TestSupport::stanza(
                props, body.toHtmlEscaped(),
                QStringLiteral("type='chat' id='%1' from='%2' to='%3'").arg(id, from, kOwnJid))
                .toUtf8());
        QVERIFY(world.session.server.waitForReceived(id.toUtf8(), kWaitMs));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            const QString &key = it.key();
            const bool expectGone = gone.contains(key);
            // The open chat shows it at once; a chat that is not open reads its items anew.
            if (it->with == kContact)
                QVERIFY2(!App::histItemById(it->with, key) == expectGone, qPrintable(key));
            QVERIFY2(!world.stored(key) == expectGone, qPrintable(key));
            if (expectGone) continue;
            const Xmpp::Message *m = world.stored(key);
            const bool moved = before.value(key) != marks(m);
            QVERIFY2(moved == changed.contains(key), qPrintable(key));
            QVERIFY2(m->attention() == marked.contains(key), qPrintable(key));
        }
        // A screenshot notice's tip is kept under a key no other account can name (its chat,
        // its taker and the notice's id), never under the id itself.
        QVERIFY(!Xmpp::messageData()->message(id));
        bool tipMade = false;
        for (const QString &chat : {kGroup, kContact})
            for (const QString &taker : {kContact, QStringLiteral("u3")})
                tipMade |= Xmpp::messageData()->heldTip(
                               chat, Xmpp::Messages::tipKey(Xmpp::Messages::TipRoad::Screenshot,
                                                            chat, taker, id)) != nullptr;
        QCOMPARE(tipMade, tip);
    }

    void cleanupTestCase() { _env.reset(); }

    void ownerDestroysThreeMessages() {
        World world;
        QVERIFY(world.start(_certs));
        MainWidget *m = world.main();
        world.ownMessage("d1", 11);
        world.ownMessage("d2", 12);
        world.ownMessage("keep", 13);
        world.ownMessage("d3", 14);
        m->showPeerHistory(kGroup, QString(), false);
        HistoryWidget *chat = world.chatScreen();
        QVERIFY(chat && chat->listWidget());
        for (const char *uid : {"d1", "d2", "d3"}) {
            chat->listWidget()->selectItem(App::histItemById(kGroup, QString::fromLatin1(uid)));
        }
        // What the chat screen reports of its selection.
        m->topBar()->showSelected(3, true, true);
        auto *bar = static_cast<TopBarWidget *>(m->topBar());
        QVERIFY(!bar->remoteDestroyButton()->isHidden());

        QTest::mouseClick(bar->remoteDestroyButton(), Qt::LeftButton);
        auto *asked = qobject_cast<ConfirmBox *>(world.window()->layerHost()->currentBox());
        QVERIFY(asked);
        QVERIFY(App::histItemById(kGroup, "d1"));
        QTest::mouseClick(asked->confirmButton(), Qt::LeftButton);

        const QString service = QStringLiteral("gremotedestroy.localhost");
        QVERIFY(world.session.server.waitForReceived(service.toUtf8(), kWaitMs));
        // Anything else the client still writes comes before the test looks.
        QTest::qWait(300);
        QList<QDomDocument> docs;
        const QList<QDomElement> sent = world.messagesTo(service, docs);
        QCOMPARE(sent.size(), 1);
        const QString body = sent.first().firstChildElement("body").text();
        const QJsonObject command = QJsonDocument::fromJson(body.toUtf8()).object();
        QCOMPARE(command.value("mucroom").toString(), kGroup);
        QCOMPARE(command.value("messageidlist").toArray(),
                 (QJsonArray{QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3")}));

        for (const char *uid : {"d1", "d2", "d3"}) {
            QVERIFY(!App::histItemById(kGroup, QString::fromLatin1(uid)));
            QVERIFY(!Xmpp::messageData()->message(QString::fromLatin1(uid)));
        }
        QVERIFY(App::histItemById(kGroup, "keep"));
        QVERIFY(chat->listWidget()->selectedItems().isEmpty());
    }
};

QTEST_MAIN(MainScriptedTest)
#include "tst_mainscripted.moc"
