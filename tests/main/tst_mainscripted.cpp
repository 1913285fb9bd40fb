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
// messages are gone here.

#include "../history/BubbleWorld.h"

#include "app/BackgroundWidget.h"
#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "chat/HistoryWidget.h"
#include "core/settings.h"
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
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/ScriptedSession.h"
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
        auto *m = new Xmpp::Message(uid);
        m->setType(Xmpp::Message::Text);
        m->setContent(QStringLiteral("words ") + uid);
        m->setWith(with);
        m->setSrc(QStringLiteral("u1"));
        m->setChatType(Xmpp::Peer::checkNameIsGroup(with) ? Xmpp::Message::GroupChat
                                                          : Xmpp::Message::SingleChat);
        m->setDir(Xmpp::Message::Send);
        m->setState(Xmpp::Message::Success);
        if (!Xmpp::Peer::checkNameIsGroup(with)) m->setReadState(Xmpp::Message::Sent);
        m->setTimestamp(QString::number(1700000000000LL + n));
        m->setSeqNo(n);
        Xmpp::messageData()->cacheMessage(with, m);
        return histories.histories->addNewMessage(m, NewMessageLast);
    }
    // The chat messages the server received for that address, as parsed elements.
    QList<QDomElement> messagesTo(const QString &to, QList<QDomDocument> &docs) const {
        QList<QDomElement> found;
        for (const QByteArray &stanza : session.server.seenStanzas()) {
            QDomDocument doc;
            if (!doc.setContent(stanza)) continue;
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
            if (!doc.setContent(stanza) || doc.documentElement().tagName() != "message") continue;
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

    // The contact's read receipt moves the read mark of its message; its remote destroy
    // removes the other from the open chat and the store.
    void contactReadsAndDestroys() {
        ChatWorld world;
        QVERIFY(world.start(_certs));
        world.ownMessage(kContact, QStringLiteral("own-read"), 21);
        world.ownMessage(kContact, QStringLiteral("own-gone"), 22);
        QVERIFY(world.openContact());
        Xmpp::Message *read = world.stored(QStringLiteral("own-read"));

        Xmpp::ReadReceiptMessage receipt(QStringLiteral("u1"), QStringLiteral("own-read"));
        world.session.server.send(fromContact(receipt, QStringLiteral("c-read")));
        QTRY_COMPARE_WITH_TIMEOUT(int(read->readState()), int(Xmpp::Message::peerRead), kWaitMs);

        Xmpp::RemoteDestroyMessage destroy(QStringLiteral("u1"), QStringLiteral("own-gone"));
        world.session.server.send(fromContact(destroy, QStringLiteral("c-gone")));
        QTRY_VERIFY_WITH_TIMEOUT(!App::histItemById(kContact, QStringLiteral("own-gone")), kWaitMs);
        QVERIFY(!world.stored(QStringLiteral("own-gone")));
        QCOMPARE(world.stored(QStringLiteral("own-read")), read);
        QVERIFY(App::histItemById(kContact, QStringLiteral("own-read")));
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
