// The receive road: every chat message the message manager hands over is confirmed first,
// echoes and duplicates refresh without a second announcement, destroyed and refused
// messages are dropped without touching the registry's objects, a message taking the uid of
// another chat's message changes nothing of it, a chat without key bundle
// queues a pull, gaps pull what is missing; and the server states applied to a stored
// message, also from the loader thread of older history.

#include "BundledSession.h"

#include "core/settings.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/ChatMessage.h"
#include "session/message/PulledHistorySink.h"
#include "session/message/XmppMessageManager.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/registry/ConnectedSession.h"
#include "session/registry/Tips.h"
#include "session/traffic/DeliveryReceipts.h"
#include "support/ChatMessageFields.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/FakeClientIdentity.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <thread>

using namespace Xmpp;
using namespace TestSupport;

namespace {

constexpr int kAsyncMs = 20000; // only a bound for waiting, never a measure

class RecordingReceipts : public DeliveryReceipts {
public:
    RecordingReceipts() { m_previous = setDeliveryReceipts(this); }
    ~RecordingReceipts() override { setDeliveryReceipts(m_previous); }
    void userMessageRecv(const QString &with, const QString &uid) override {
        calls << with + QLatin1Char(',') + uid;
    }
    QStringList calls;

private:
    DeliveryReceipts *m_previous = nullptr;
};

// What the user interface hears, in order, as "signal:argument".
struct Heard : QObject {
    QStringList lines;
    explicit Heard(XmppManager *m) {
        const auto uid = [this](const char *name) {
            return [this, name](Message *msg) { lines << name + (":" + msg->uniqueId()); };
        };
        const auto peer = [this](const char *name) {
            return [this, name](const QString &p) { lines << name + (":" + p); };
        };
        const auto pair = [this](const char *name) {
            return [this, name](const QString &p, const QString &u) {
                lines << QStringLiteral("%1:%2,%3").arg(QLatin1String(name), p, u);
            };
        };
        const auto list = [this](const char *name) {
            return [this, name](const QString &p, const QStringList &u) {
                lines << QStringLiteral("%1:%2,%3").arg(QLatin1String(name), p, u.join('+'));
            };
        };
        connect(m, &XmppManager::newMessageReceived, this, uid("new"));
        connect(m, &XmppManager::onlineNewMessageReceived, this, uid("online"));
        connect(m, &XmppManager::receiveAttentionMsg, this, peer("attention"));
        connect(m, &XmppManager::receiveAtMsg, this, peer("at"));
        connect(m, &XmppManager::receiveReplayMsg, this, peer("reply"));
        connect(m, &XmppManager::recvReceiptReceived, this, pair("recv"));
        connect(m, &XmppManager::readReceiptReceived, this, pair("read"));
        connect(m, &XmppManager::groupSomeoneReadReceiptReceived, this, pair("someoneRead"));
        connect(m, &XmppManager::groupAllReadReceiptReceived, this, pair("allRead"));
        connect(m, &XmppManager::groupSomeoneBurntReceiptReceived, this, pair("someoneBurnt"));
        connect(m, &XmppManager::groupAllBurntReceiptReceived, this, pair("allBurnt"));
        connect(m, &XmppManager::burnReceiptReceived, this, list("burnt"));
        connect(m, &XmppManager::remoteDestroyReceived, this, list("destroyed"));
        connect(m, &XmppManager::peerRemoteDestroyReceived, this,
                [this](const QString &p, const QString &who, quint64) {
                    lines << QStringLiteral("peerDestroyed:%1,%2").arg(p, who);
                });
        connect(m, &XmppManager::copyPutAside, this,
                [this](const QString &chat, const QString &key, const QString &sender) {
                    lines << QStringLiteral("aside:%1,%2,%3").arg(chat, key, sender);
                });
        connect(m, &XmppManager::tipMovedAside, this,
                [this](const QString &chat, const QString &from, const QString &to) {
                    lines << QStringLiteral("moved:%1,%2,%3").arg(chat, from, to);
                });
    }
};

// Account u1 (contact u2, stored users u3 and u4, group u1_1 of u1, u2 and u3) behind a
// connected manager; bundles for u2, u1 and u1_1.
struct Road : TrafficTest::BundledSession {
    RecordingReceipts receipts;
    Heard heard{fx.manager.get()};
    // The state a pull brings with the next stanzas delivered; -1: they come live.
    int pulledStatus = -1;
    // The service's time of the entry a pull brings them with; 0: none.
    quint64 pulledTime = 0;

    Road() {
        for (const char *p : {"u2", "u1", "u1_1"}) giveBundle(QString::fromLatin1(p));
    }
    // Hands a message to the manager as the message manager does; `props` are added to
    // the usual ones of a plain text message.
    void deliver(const QString &uid, const QString &from, const QString &props = QString(),
                 const QString &chatType = QStringLiteral("single"),
                 const QString &with = QStringLiteral("u1@im.test")) {
        // The usual properties, any of them replaced by one of `props`.
        QMap<QString, QString> all{{"type", "message.prop.type.chat"},
                                   {"im.msgtype", "text"},
                                   {"chattype", chatType},
                                   {"id", uid},
                                   {"security", "plain"},
                                   {"timestamp", "1700000000000"},
                                   {"with", with}};
        for (const QString &pair : props.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            all.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        QStringList pairs;
        for (auto it = all.cbegin(); it != all.cend(); ++it) pairs << it.key() + "=" + it.value();
        QDomDocument doc;
        doc.setContent(
            stanza(pairs.join(QLatin1Char(';')), QStringLiteral("the words of %1").arg(uid),
                   QStringLiteral("type='chat' id='%1' from='%2' to='u1@im.test'").arg(uid, from)),
            true);
        ChatMessage message;
        message.parse(doc.documentElement());
        message.setPulledStatus(pulledStatus);
        message.setPulledTime(pulledTime);
        emit fx.manager->messageManager()->messageReceived(&message);
    }
    // A control message of `kind` with that body, as the message manager's worker hands it
    // over (live, or pulled with `pulledStatus`).
    // An own device's names the chat in `with`.
    void deliverControl(const QString &kind, const QString &body, const QString &from,
                        const QString &stanzaId,
                        const QString &with = QStringLiteral("u1@im.test")) {
        QDomDocument doc;
        doc.setContent(stanza(QStringLiteral("type=message.prop.type.ctrl;ctrl.msgtype=%1;id=%2;"
                                             "timestamp=1700000000000;with=%3")
                                  .arg(kind, stanzaId, with),
                              body.toHtmlEscaped(),
                              QStringLiteral("type='chat' id='%1' from='%2' to='u1@im.test'")
                                  .arg(stanzaId, from)),
                       true);
        auto message = QSharedPointer<ChatMessage>::create();
        message->parse(doc.documentElement());
        message->setPulledStatus(pulledStatus);
        fx.manager->messageManager()->onReceiveChatMessage(message);
    }
    // The control messages written, "kind body" each (the server receipts left out).
    QStringList sentControls() const {
        QStringList out;
        for (const SentStanza &s : fx.messages()) {
            QDomDocument doc;
            doc.setContent(s.xml, true);
            ChatMessage m;
            m.parse(doc.documentElement());
            if (!m.ctrlMsgType().isEmpty()) out << m.ctrlMsgType() + QLatin1Char(' ') + m.body();
        }
        return out;
    }
    void deliverGroup(const QString &uid, const QString &member, const QString &props = {}) {
        deliver(uid, QStringLiteral("u1_1@conference.im.test/") + member, props,
                QStringLiteral("group"), QStringLiteral("u1_1@conference.im.test"));
    }
    // The ids the server receipts written so far confirm.
    QStringList confirmed() const {
        QStringList out;
        for (const SentStanza &s : fx.messages()) {
            QDomDocument doc;
            doc.setContent(s.xml, true);
            const QDomElement r = doc.documentElement().firstChildElement("received");
            if (!r.isNull()) out << r.attribute("id");
        }
        return out;
    }
    int unread(const char *peer) { return peerData()->peer(QLatin1String(peer))->unreadNumber(); }
};

RegistryTest::Spec spec(const char *uid, int seq, bool received = true) {
    RegistryTest::Spec s;
    s.uid = QString::fromLatin1(uid);
    s.seqNo = seq;
    s.received = received;
    if (!received) s.src = QStringLiteral("u1");
    return s;
}

} // namespace

class TestReceiveRoad : public QObject {
    Q_OBJECT

private slots:
    void init() { cSetSecurityMode(true); }

    // A plain message from a contact: confirmed first, stored, counted, answered with a
    // delivery receipt and announced both ways.
    void newMessage() {
        Road h;
        LogCapture log;
        QSignalSpy rows(h.fx.manager.get(), &XmppManager::updateDialog);
        h.deliver(QStringLiteral("m1"), QStringLiteral("u2@im.test/pc"), QStringLiteral("seqNo=1"));
        QCOMPARE(h.fx.sent.size(), 1);
        QCOMPARE(h.confirmed(), QStringList{"m1"});
        Message *m = messageData()->message(QStringLiteral("m1"));
        QVERIFY(m);
        QCOMPARE(RegistryTest::history(QStringLiteral("u2")), QStringList{"m1"});
        QCOMPARE(h.unread("u2"), 1);
        QCOMPARE(h.receipts.calls, QStringList{"u2,m1"});
        QCOMPARE(h.heard.lines, (QStringList{"new:m1", "online:m1"}));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), QStringLiteral("u2"));
        // Ids reach the log, the words of the message do not.
        QVERIFY(log.contains(QStringLiteral("message received: m1")));
        QVERIFY(!log.contains(QStringLiteral("the words of")));
    }

    // Every message is confirmed before anything else happens, those dropped included.
    void confirmedFirst_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("dropped: destroyed") << "destroyed";
        QTest::newRow("dropped: no bundle") << "nobundle";
        QTest::newRow("dropped: no valid peer") << "invalid";
        QTest::newRow("duplicate") << "duplicate";
    }
    void confirmedFirst() {
        QFETCH(QString, how);
        Road h;
        if (how == QLatin1String("destroyed"))
            messageData()->cacheDestoryed(QStringLiteral("u2"), QStringLiteral("x1"));
        if (how == QLatin1String("duplicate")) RegistryTest::store(spec("x1", 0));
        QString from = QStringLiteral("u2@im.test/pc");
        if (how == QLatin1String("nobundle")) from = QStringLiteral("u4@im.test/pc");
        if (how == QLatin1String("invalid")) from = QStringLiteral("u3@im.test/pc");
        // u4 is a contact whose bundle is missing; u3 has a bundle but is no contact.
        if (how == QLatin1String("nobundle")) peerData()->setContacts({"u2", "u4"}, false);
        if (how == QLatin1String("invalid")) h.giveBundle(QStringLiteral("u3"));
        h.deliver(QStringLiteral("x1"), from);
        QVERIFY(!h.fx.sent.isEmpty());
        QCOMPARE(h.confirmed(), QStringList{"x1"});
        QCOMPARE(h.fx.sent.first().kind, QStringLiteral("message"));
        QVERIFY(h.heard.lines.isEmpty());
        if (how != QLatin1String("duplicate"))
            QVERIFY(!messageData()->cached(QStringLiteral("x1")));
    }

    // The server's echo of an own message already in its chat takes the echo's time,
    // number and a waiting state, and is not announced again. A number beyond the stored
    // 32 bits is none: cut, it would name another message. A group's echo comes from the
    // room in the own name.
    void ownEcho_data() {
        QTest::addColumn<QString>("seqNo");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("chat");
        QTest::newRow("number") << "42" << 42 << "u2";
        QTest::newRow("beyond 32 bits") << "4294967338" << 0 << "u2";
        QTest::newRow("group") << "42" << 42 << "u1_1";
    }
    void ownEcho() {
        QFETCH(QString, seqNo);
        QFETCH(int, stored);
        QFETCH(QString, chat);
        Road h;
        RegistryTest::Spec s = spec("e1", 0, false);
        s.with = chat;
        Message *own = RegistryTest::store(s);
        own->setState(Message::Inprogress);
        own->setReadState(Message::Sent);
        h.pulledStatus = 1;
        const QString props = QStringLiteral("seqNo=%1;timestamp=1700000000999").arg(seqNo);
        if (Peer::checkNameIsGroup(chat))
            h.deliverGroup(QStringLiteral("e1"), QStringLiteral("u1"), props);
        else
            h.deliver(QStringLiteral("e1"), QStringLiteral("u1@im.test/phone"), props,
                      QStringLiteral("single"), QStringLiteral("u2@im.test"));
        QCOMPARE(own->timestamp(), QStringLiteral("1700000000999"));
        QCOMPARE(own->seqNo(), stored);
        QCOMPARE(own->state(), Message::Success);
        QCOMPARE(own->readState(), Message::peerReceived);
        QCOMPARE(h.heard.lines, QStringList{"recv:" + chat + ",e1"});
        QCOMPARE(h.unread(qPrintable(chat)), 0);
        QVERIFY(h.receipts.calls.isEmpty());
        QVERIFY(h.pulls().isEmpty());
    }

    // Only the address the service stamps says who wrote a message, and so whose chat it is:
    // a message its "from" cannot have sent, whatever sender and chat it names, is confirmed
    // and logged, then neither stored, shown, counted, answered nor followed by a pull (its
    // number is above the group's). The honest form of each chat type still shows.
    void senders_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("chatType");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("chat"); // where it shows; empty when it is refused
        QTest::addColumn<QString>("src");
        const QString room = QStringLiteral("u1_1@conference.im.test");
        const QString single = QStringLiteral("single");
        const QString group = QStringLiteral("group");
        QTest::newRow("group: a user's account in a member's name")
            << "u3@im.test/u2" << group << room << ""
            << "";
        QTest::newRow("group: a user's account in the own name")
            << "u3@im.test/u1" << group << room << ""
            << "";
        QTest::newRow("group: another group's room")
            << "u1_2@conference.im.test/u2" << group << room << ""
            << "";
        QTest::newRow("group: the room's name at another domain")
            << "u1_1@conference.evil.test/u2" << group << room << ""
            << "";
        QTest::newRow("one-to-one: the own name at another domain")
            << "u1@evil.test/pc" << single << "u2@im.test"
            << ""
            << "";
        QTest::newRow("one-to-one: the peer's name at another domain")
            << "u2@evil.test/pc" << single << "u1@im.test"
            << ""
            << "";
        QTest::newRow("channel: its name at another host") << "news@evil.test"
                                                           << "channel"
                                                           << "news@channel.im.test"
                                                           << ""
                                                           << "";
        QTest::newRow("bot: its name at the channels' host") << "bot_help@channel.im.test"
                                                             << "bot"
                                                             << "bot_help@bot.im.test"
                                                             << ""
                                                             << "";
        QTest::newRow("group: a member through the room") << room + "/u2" << group << room << "u1_1"
                                                          << "u2";
        QTest::newRow("group: the own message through the room")
            << room + "/u1" << group << room << "u1_1"
            << "u1";
        QTest::newRow("one-to-one: the peer") << "u2@im.test/pc" << single << "u1@im.test"
                                              << "u2"
                                              << "u2";
        QTest::newRow("one-to-one: an own device") << "u1@im.test/phone" << single << "u2@im.test"
                                                   << "u2"
                                                   << "u1";
        QTest::newRow("channel: its own address") << "news@channel.im.test"
                                                  << "channel"
                                                  << "news@channel.im.test"
                                                  << "news"
                                                  << "news";
        QTest::newRow("bot: its own address") << "bot_help@bot.im.test"
                                              << "bot"
                                              << "bot_help@bot.im.test"
                                              << "bot_help"
                                              << "bot_help";
    }
    void senders() {
        QFETCH(QString, from);
        QFETCH(QString, chatType);
        QFETCH(QString, with);
        QFETCH(QString, chat);
        QFETCH(QString, src);
        Road h;
        Channel news(QStringLiteral("news"));
        news.setAutoSave(false);
        peerData()->addChannel(&news, false);
        peerData()->setSubscribedChannels({"news"}, false);
        Bot help(QStringLiteral("bot_help"));
        help.setAutoSave(false);
        peerData()->addBot(&help, false);
        peerData()->setSubscribedBots({"bot_help"}, false);
        for (const char *p : {"news", "bot_help"}) h.giveBundle(QString::fromLatin1(p));
        RegistryTest::Spec prev = spec("prev", 3);
        prev.with = QStringLiteral("u1_1");
        RegistryTest::store(prev);
        LogCapture log;
        h.deliver(QStringLiteral("f1"), from, QStringLiteral("seqNo=5"), chatType, with);
        QCOMPARE(h.confirmed(), QStringList{"f1"});
        Message *m = messageData()->message(QStringLiteral("f1"));
        if (chat.isEmpty()) {
            QVERIFY(!m);
            QVERIFY(h.heard.lines.isEmpty());
            QVERIFY(h.receipts.calls.isEmpty());
            QVERIFY(h.pulls().isEmpty());
            QCOMPARE(RegistryTest::history(QStringLiteral("u1_1")), QStringList{"prev"});
            QVERIFY(RegistryTest::history(QStringLiteral("u2")).isEmpty());
            QCOMPARE(h.unread("u1_1"), 0);
            QCOMPARE(h.unread("u2"), 0);
            // By chat type, uid and sender; never by its words.
            QVERIFY(log.contains(QStringLiteral("recv msg f1 refused: %1 message").arg(chatType)));
            QVERIFY(log.contains(from));
            QVERIFY(!log.contains(QStringLiteral("the words of")));
            return;
        }
        QVERIFY(m);
        QCOMPARE(m->with(), chat);
        QCOMPARE(m->src(), src);
        QCOMPARE(m->dir(), src == QLatin1String("u1") ? Message::Send : Message::Recv);
        QVERIFY(h.heard.lines.contains(QStringLiteral("new:f1")));
    }

    // A copy of an own message from anywhere but the own account or the group's room in the
    // own name is no echo of it: the stored message keeps its time, number and state.
    void forgedEchoChangesNothing_data() {
        QTest::addColumn<QString>("from");
        QTest::newRow("a user's account in the own name") << "u3@im.test/u1";
        QTest::newRow("another group's room in the own name") << "u1_2@conference.im.test/u1";
    }
    void forgedEchoChangesNothing() {
        QFETCH(QString, from);
        Road h;
        RegistryTest::Spec s = spec("e1", 3, false);
        s.with = QStringLiteral("u1_1");
        s.time = 1600000000000;
        Message *own = RegistryTest::store(s);
        own->setState(Message::Inprogress);
        h.deliver(QStringLiteral("e1"), from, QStringLiteral("seqNo=9;timestamp=1700000000999"),
                  QStringLiteral("group"), QStringLiteral("u1_1@conference.im.test"));
        QCOMPARE(own->timestamp(), QStringLiteral("1600000000000"));
        QCOMPARE(own->seqNo(), 3);
        QCOMPARE(own->state(), Message::Inprogress);
        QVERIFY(h.heard.lines.isEmpty());
        QVERIFY(h.pulls().isEmpty());
    }

    // A second copy of a received message already in its chat is neither counted nor
    // announced a second time.
    void knownMessageNotCountedTwice() {
        Road h;
        h.deliver(QStringLiteral("k1"), QStringLiteral("u2@im.test/pc"));
        h.deliver(QStringLiteral("k1"), QStringLiteral("u2@im.test/pc"));
        QCOMPARE(h.confirmed(), (QStringList{"k1", "k1"}));
        QCOMPARE(h.unread("u2"), 1);
        QCOMPARE(h.heard.lines, (QStringList{"new:k1", "online:k1"}));
        QCOMPARE(RegistryTest::history(QStringLiteral("u2")), QStringList{"k1"});
    }

    // A message whose uid (its sender chose it) is that of a stored message of another chat
    // is a copy made to stand beside it: it is confirmed (the service stops resending it) and
    // refused, nothing of it stored, counted or told, and the stored one keeps its time,
    // number, states and chat; the state the pull brought with the copy reaches nothing. Live
    // the held one was there first; a pull comes in any order, and there only an entry the
    // service filed earlier than the held one proves the held one the copy: it is put aside
    // (the views hear it first) and the arriving message takes the uid.
    void uidOfAnotherChat_data() {
        QTest::addColumn<QString>("storedIn");
        QTest::addColumn<QString>("sender"); // "" for a member of the group u1_1
        QTest::addColumn<QString>("arrivesIn");
        QTest::addColumn<int>("pulledStatus");
        QTest::addColumn<quint64>("pulledTime");
        QTest::addColumn<bool>("heldPutAside");
        const QString peer = QStringLiteral("u2@im.test/pc");
        const quint64 later = 1700000000999, earlier = 1500000000000;
        QTest::newRow("live, the peer's message taking a group message's uid")
            << "u1_1" << peer << "u2" << -1 << quint64(0) << false;
        QTest::newRow("live, a member's message taking a one-to-one message's uid")
            << "u2"
            << ""
            << "u1_1" << -1 << quint64(0) << false;
        QTest::newRow("pulled, filed later than the held one")
            << "u1_1" << peer << "u2" << 2 << later << false;
        QTest::newRow("pulled at the held one's time")
            << "u2"
            << ""
            << "u1_1" << 2 << quint64(1600000000000) << false;
        QTest::newRow("pulled without the entry's time")
            << "u1_1" << peer << "u2" << 2 << quint64(0) << false;
        QTest::newRow("pulled, filed earlier: the held one is the copy")
            << "u1_1" << peer << "u2" << 2 << earlier << true;
        QTest::newRow("pulled into the group, filed earlier") << "u2"
                                                              << ""
                                                              << "u1_1" << 2 << earlier << true;
    }
    void uidOfAnotherChat() {
        QFETCH(QString, storedIn);
        QFETCH(QString, sender);
        QFETCH(QString, arrivesIn);
        QFETCH(int, pulledStatus);
        QFETCH(quint64, pulledTime);
        QFETCH(bool, heldPutAside);
        Road h;
        RegistryTest::Spec s = spec("x1", 3, false);
        s.with = storedIn;
        s.time = 1600000000000;
        Message *own = RegistryTest::store(s);
        own->setState(Message::Error);
        own->setReadState(Message::Sent);
        // Read: a state the stored message would take.
        h.pulledStatus = pulledStatus;
        h.pulledTime = pulledTime;
        const QString time = QString::number(pulledTime ? pulledTime : 1700000000999);
        const QString props = QStringLiteral("seqNo=9;timestamp=") + time;
        if (sender.isEmpty()) h.deliverGroup(QStringLiteral("x1"), QStringLiteral("u3"), props);
        else h.deliver(QStringLiteral("x1"), sender, props);
        QCOMPARE(h.confirmed(), QStringList{"x1"});
        if (heldPutAside) {
            QVERIFY(!messageData()->messageIn(storedIn, QStringLiteral("x1")));
            QVERIFY(RegistryTest::history(storedIn).isEmpty());
            QVERIFY(!messageData()->destoryed(storedIn, QStringLiteral("x1")));
            Message *arrived = messageData()->messageIn(arrivesIn, QStringLiteral("x1"));
            QVERIFY(arrived && arrived != own);
            QCOMPARE(arrived->uniqueId(), QStringLiteral("x1"));
            QCOMPARE(arrived->seqNo(), 9);
            QCOMPARE(RegistryTest::history(arrivesIn), QStringList{"x1"});
            QVERIFY2(!h.heard.lines.isEmpty() &&
                         h.heard.lines.first() == QStringLiteral("aside:%1,x1,u1").arg(storedIn),
                     qPrintable(h.heard.lines.join(' ')));
            return;
        }
        Message *kept = messageData()->messageIn(storedIn, QStringLiteral("x1"));
        QCOMPARE(kept, own);
        QCOMPARE(kept->uniqueId(), QStringLiteral("x1"));
        QCOMPARE(kept->src(), QStringLiteral("u1"));
        QCOMPARE(kept->timestamp(), QStringLiteral("1600000000000"));
        QCOMPARE(kept->seqNo(), 3);
        QCOMPARE(kept->state(), Message::Error);
        QCOMPARE(kept->readState(), Message::Sent);
        QCOMPARE(RegistryTest::history(storedIn), QStringList{"x1"});
        QVERIFY(!messageData()->messageIn(arrivesIn, QStringLiteral("x1")));
        QVERIFY(!Message::cached(Message::chatKey(QStringLiteral("x1"), arrivesIn)));
        QVERIFY(RegistryTest::history(arrivesIn).isEmpty());
        QVERIFY(h.heard.lines.isEmpty());
        QVERIFY(h.receipts.calls.isEmpty());
        QCOMPARE(h.unread(qPrintable(arrivesIn)), 0);
    }

    // A tip is no message of the id its stanza came under: a screenshot notice whose id is the
    // uid of another member's message not held yet (after Sync Data, on a new device), in the
    // group or straight from the member, or a tip an earlier version kept under such a uid (in
    // the group, in another chat, under the group's key of it), never keeps that message out,
    // live or pulled: it is stored, counted and told, and the tip still stands, once.
    void tipsUnderAMessagesUid_data() {
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("tipChat");
        QTest::addColumn<int>("pulledStatus");
        for (const int status : {-1, 0}) {
            const char *road = status < 0 ? "live" : "pulled";
            QTest::addRow("notice in the group, %s", road) << "group"
                                                           << "u1_1" << status;
            QTest::addRow("notice from the member, %s", road) << "direct"
                                                              << "u3" << status;
            QTest::addRow("kept in the group, %s", road) << "kept"
                                                         << "u1_1" << status;
            QTest::addRow("kept in another chat, %s", road) << "kept"
                                                            << "u2" << status;
            QTest::addRow("kept under the group's key, %s", road) << "chat-key"
                                                                  << "u1_1" << status;
        }
    }
    void tipsUnderAMessagesUid() {
        QFETCH(QString, tip);
        QFETCH(QString, tipChat);
        QFETCH(int, pulledStatus);
        Road h;
        const QString b1 = QStringLiteral("b1");
        if (tip == QLatin1String("group") || tip == QLatin1String("direct")) {
            const bool group = tip == QLatin1String("group");
            // Told twice (live, then with a pull): one tip.
            for (int i = 0; i < 2; ++i)
                h.deliverControl(QStringLiteral("screenshot"),
                                 group ? QStringLiteral("group_chat")
                                       : QStringLiteral("single_chat"),
                                 group ? QStringLiteral("u1_1@conference.im.test/u3")
                                       : QStringLiteral("u3@im.test/pc"),
                                 b1,
                                 group ? QStringLiteral("u1_1@conference.im.test")
                                       : QStringLiteral("u1@im.test"));
            QCOMPARE(h.heard.lines.filter(QRegularExpression("^new:")).size(), 1);
        } else {
            RegistryTest::store(RegistryTest::oldTip(
                tip == QLatin1String("kept") ? b1 : Message::chatKey(b1, tipChat), tipChat,
                1600000000000));
        }
        h.heard.lines.clear();
        h.pulledStatus = pulledStatus;
        h.deliverGroup(b1, QStringLiteral("u2"), QStringLiteral("seqNo=12"));
        const Message *message = messageData()->messageIn(QStringLiteral("u1_1"), b1);
        QVERIFY(message);
        QCOMPARE(message->src(), QStringLiteral("u2"));
        QCOMPARE(message->seqNo(), 12);
        QVERIFY2(h.heard.lines.contains(QStringLiteral("new:b1")),
                 qPrintable(h.heard.lines.join(' ')));
        if (pulledStatus < 0) QCOMPARE(h.unread("u1_1"), 1);
        const Message *told = messageData()->heldTip(
            tipChat, Messages::tipKey(Messages::TipRoad::Screenshot, tipChat, "u3", b1));
        QVERIFY(told);
        // A tip kept under the uid was moved aside: the views hear it before the message.
        const QStringList moved = h.heard.lines.filter(QRegularExpression("^moved:"));
        if (tip == QLatin1String("kept") || tip == QLatin1String("chat-key")) {
            const QString from = tip == QLatin1String("kept") ? b1 : Message::chatKey(b1, tipChat);
            const QString line =
                QStringLiteral("moved:%1,%2,%3").arg(tipChat, from, told->uniqueId());
            QCOMPARE(moved, QStringList{line});
            QVERIFY(h.heard.lines.indexOf(line) < h.heard.lines.indexOf("new:b1"));
        } else {
            QVERIFY(moved.isEmpty());
        }
        Tips t;
        t.load(told->content());
        QCOMPARE(int(t.type), int(Tips::Screenshot));
        QCOMPARE(t.source, QStringLiteral("u3"));
        if (tipChat == QLatin1String("u1_1"))
            QCOMPARE(RegistryTest::history(tipChat), (QStringList{b1, told->uniqueId()}));
    }

    // Within a chat a uid is one message: another member's message under a uid the group
    // holds is a copy, and the earlier of the two by the service's numbers keeps it, in
    // either order of arrival (a fresh pull brings the newest page first); a copy held
    // first is put aside, and the views hear it before the earlier message comes. A held one
    // the service never numbered gives way to a numbered one; without a number on the one
    // arriving, the one held stays.
    void copyInTheSameChat_data() {
        QTest::addColumn<QString>("first"); // "member:seq" delivered first
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("kept"); // the sender whose message the group holds
        QTest::addColumn<QStringList>("heardAfterFirst");
        QTest::newRow("the copy comes after") << "u2:5"
                                              << "u3:9"
                                              << "u2" << QStringList();
        QTest::newRow("the copy came first") << "u3:9"
                                             << "u2:5"
                                             << "u2" << QStringList{"aside:u1_1,x1,u3", "new:x1"};
        QTest::newRow("no number on the second") << "u2:5"
                                                 << "u3:"
                                                 << "u2" << QStringList();
        QTest::newRow("no number on the first")
            << "u3:"
            << "u2:5"
            << "u2" << QStringList{"aside:u1_1,x1,u3", "new:x1"};
    }
    void copyInTheSameChat() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, kept);
        QFETCH(QStringList, heardAfterFirst);
        Road h;
        // Pulled both (no pull follows a gap they show, nothing is counted).
        h.pulledStatus = 0;
        for (const QString &arrival : {first, second}) {
            const QString seq = arrival.section(':', 1);
            h.heard.lines.clear();
            h.deliverGroup(QStringLiteral("x1"), arrival.section(':', 0, 0),
                           seq.isEmpty() ? QString() : QStringLiteral("seqNo=") + seq);
        }
        QCOMPARE(h.heard.lines, heardAfterFirst);
        QCOMPARE(h.confirmed(), (QStringList{"x1", "x1"}));
        const Message *held =
            messageData()->messageIn(QStringLiteral("u1_1"), QStringLiteral("x1"));
        QVERIFY(held);
        QCOMPARE(held->src(), kept);
        QCOMPARE(held->uniqueId(), QStringLiteral("x1"));
        QCOMPARE(RegistryTest::history(QStringLiteral("u1_1")), QStringList{"x1"});
        QVERIFY(!messageData()->destoryed(QStringLiteral("u1_1"), QStringLiteral("x1")));
    }

    // A sender's second entry under a uid its chat holds (a service keeps each stanza it
    // took, and the uid is the sender's to choose) is not the message held: neither the state
    // a pull brings with it, a destroy among them, nor its number or time reach that
    // message. The message's own entry still brings its state.
    void entryOfAnotherNumber_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<int>("seq"); // the pulled entry's; the held message is entry 5
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("another entry destroyed, one to one") << "u2" << 9 << 8 << QStringList();
        QTest::newRow("another entry destroyed, in a group") << "u1_1" << 9 << 8 << QStringList();
        QTest::newRow("another entry read") << "u2" << 9 << 2 << QStringList();
        QTest::newRow("its own entry destroyed")
            << "u1_1" << 5 << 8 << QStringList{"destroyed:u1_1,x1"};
    }
    void entryOfAnotherNumber() {
        QFETCH(QString, chat);
        QFETCH(int, seq);
        QFETCH(int, status);
        QFETCH(QStringList, heard);
        Road h;
        const auto deliver = [&](int number, const QString &time) {
            const QString props = QStringLiteral("seqNo=%1;timestamp=%2").arg(number).arg(time);
            if (chat == QLatin1String("u2"))
                h.deliver(QStringLiteral("x1"), QStringLiteral("u2@im.test/pc"), props);
            else h.deliverGroup(QStringLiteral("x1"), QStringLiteral("u2"), props);
        };
        h.pulledStatus = 0;
        deliver(5, QStringLiteral("1700000000000"));
        Message *held = messageData()->messageIn(chat, QStringLiteral("x1"));
        QVERIFY(held);
        h.heard.lines.clear();
        h.pulledStatus = status;
        deliver(seq, QStringLiteral("1700000000999"));
        QCOMPARE(h.heard.lines, heard);
        QCOMPARE(messageData()->messageIn(chat, QStringLiteral("x1")), held);
        QCOMPARE(held->seqNo(), 5);
        QCOMPARE(held->timestamp(), QStringLiteral("1700000000000"));
        QCOMPARE(held->readState(), Message::Unread);
        QCOMPARE(RegistryTest::history(chat), QStringList{"x1"});
    }

    // Destroyed ids are refused for a minute by the registry's clock.
    void destroyedRecently_data() {
        QTest::addColumn<int>("agoMs");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("59 s ago") << 59000 << false;
        QTest::newRow("60 s ago") << 60000 << true;
    }
    void destroyedRecently() {
        QFETCH(int, agoMs);
        QFETCH(bool, accepted);
        Road h;
        quint64 now = 1000000;
        messageData()->setClock([&now] { return now; });
        messageData()->cacheDestoryed(QStringLiteral("u2"), QStringLiteral("d1"));
        now += quint64(agoMs);
        LogCapture log;
        h.deliver(QStringLiteral("d1"), QStringLiteral("u2@im.test/pc"));
        messageData()->setClock(nullptr);
        QCOMPARE(messageData()->cached(QStringLiteral("d1")), accepted);
        QCOMPARE(log.contains(QStringLiteral("message d1 has been deleted")), !accepted);
    }

    // Without the chat's bundle the message is dropped and a pull from the local number
    // waits for the bundle; a chat without peer object queues nothing. The registry's own
    // object of a held-back message stays valid and stored.
    void heldBackWithoutBundle() {
        Road h;
        peerData()->setContacts({"u2", "u4"}, false);
        {
            RegistryTest::Spec s = spec("old4", 7);
            s.with = s.src = QStringLiteral("u4");
            RegistryTest::store(s);
        }
        Message *registered = RegistryTest::make(spec("reg4", 0));
        registered->setWith(QStringLiteral("u4"));
        registered->setSrc(QStringLiteral("u4"));
        messageData()->addMessage(QStringLiteral("u4"), registered);

        h.deliver(QStringLiteral("n4"), QStringLiteral("u4@im.test/pc"),
                  QStringLiteral("seqNo=12"));
        h.deliver(QStringLiteral("reg4"), QStringLiteral("u4@im.test/pc"));
        h.deliver(QStringLiteral("n5"), QStringLiteral("u5@im.test/pc"));
        QVERIFY(!messageData()->cached(QStringLiteral("n4")));
        QVERIFY(!messageData()->cached(QStringLiteral("n5")));
        QCOMPARE(messageData()->message(QStringLiteral("reg4")), registered);
        QCOMPARE(registered->uniqueId(), QStringLiteral("reg4"));
        QVERIFY(messageData()->cached(QStringLiteral("reg4")));
        QVERIFY(h.heard.lines.isEmpty());
        QVERIFY(h.pulls().isEmpty());
        // Only u4's bundle was asked; its arrival runs the pull.
        const auto queued = h.m().takeInfoAfterKeyBundle(QStringLiteral("u4"));
        QCOMPARE(queued.size(), 2);
        for (auto *e : queued) {
            QCOMPARE(e->kind, int(QueryKeyBundleInfo::RequestChatMsg));
            QCOMPARE(e->start, 7);
            QCOMPARE(e->count, 10);
            h.m().insertInfoAfterKeyBundle(e);
        }
        QVERIFY(h.m().takeInfoAfterKeyBundle(QStringLiteral("u5")).isEmpty());
        h.giveBundle(QStringLiteral("u4"));
        emit h.m().peerBundleKeyQueried(true, QStringLiteral("u4"));
        QCOMPARE(h.pulls(), (QStringList{"u1_u4,7,10", "u1_u4,7,10"}));
    }

    // The default assistant name is stored under the configured assistant account.
    void assistantRenamed() {
        Road h;
        setCustomerServer(QStringLiteral("u9"));
        h.deliver(QStringLiteral("a1"), QStringLiteral("customerservice@im.test/srv"));
        setCustomerServer(QString());
        Message *m = messageData()->message(QStringLiteral("a1"));
        QVERIFY(m);
        QCOMPARE(m->src(), QStringLiteral("u9"));
        QCOMPARE(m->with(), QStringLiteral("u9"));
        QCOMPARE(h.heard.lines, (QStringList{"new:a1", "online:a1"}));
    }

    // Chats the registry does not accept are logged and dropped, nothing left stored.
    void refusedChats_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("group");
        QTest::newRow("single, not a contact") << "u3@im.test/pc" << false;
        QTest::newRow("group, not a member") << "u4" << true;
    }
    void refusedChats() {
        QFETCH(QString, from);
        QFETCH(bool, group);
        Road h;
        h.giveBundle(QStringLiteral("u3"));
        LogCapture log;
        if (group) h.deliverGroup(QStringLiteral("r1"), from);
        else h.deliver(QStringLiteral("r1"), from);
        QVERIFY(log.contains(QStringLiteral("recv msg r1 has no valid peer or from info")));
        QVERIFY(!messageData()->cached(QStringLiteral("r1")));
        QVERIFY(h.heard.lines.isEmpty());
        QVERIFY(h.receipts.calls.isEmpty());
    }

    // A gap between the chat's newest number and the message's pulls what lies between.
    void gaps_data() {
        QTest::addColumn<int>("local"); // 0: nothing numbered stored
        QTest::addColumn<QString>("seq");
        QTest::addColumn<QString>("pull");
        QTest::newRow("first message, 57") << 0 << "57"
                                           << "u1_u2,57,-20";
        QTest::newRow("10 then 12") << 10 << "12"
                                    << "u1_u2,10,2";
        QTest::newRow("11 then 12") << 11 << "12"
                                    << "";
        QTest::newRow("no number") << 0 << ""
                                   << "";
        QTest::newRow("number 0") << 5 << "0"
                                  << "";
        // More missing than a page: the page just before the new message.
        QTest::newRow("10 then 100") << 10 << "100"
                                     << "u1_u2,100,-20";
        QTest::newRow("beyond 32 bits") << 10 << "4294967297"
                                        << "";
    }
    void gaps() {
        QFETCH(int, local);
        QFETCH(QString, seq);
        QFETCH(QString, pull);
        Road h;
        if (local) RegistryTest::store(spec("prev", local));
        LogCapture log;
        h.deliver(QStringLiteral("g1"), QStringLiteral("u2@im.test/pc"),
                  seq.isEmpty() ? QString() : QStringLiteral("seqNo=") + seq);
        QCOMPARE(h.pulls(), pull.isEmpty() ? QStringList() : QStringList{pull});
        if (!pull.isEmpty())
            QVERIFY(log.contains(QStringLiteral("new message received, request seq: %1, local "
                                                "seqno: %2")
                                     .arg(seq)
                                     .arg(local)));
    }

    // The other side of a chat destroys its own messages of that chat only, and confirms
    // the destroys of the own messages this account asked for ("a1", asked through the
    // manager) and nothing else: each form, straight from the peer and through the destroy
    // service, live and pulled, is confirmed; one naming what is not its sender's to touch
    // (the own "o1" never asked about, the peer's "p1" in a receipt) is refused: nothing
    // announced, no receipt sent, the marks as they were.
    void destroysReachWhatTheirSenderMayTouch_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("pulled");
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<QStringList>("sent"); // the receipts sent back
        const QString list = QStringLiteral("{\"destroy_msgs_id_list_key\":[%1]}");
        const struct {
            const char *name, *kind;
            QString body, heard, sent;
        } forms[] = {
            {"destroy of an own message", "remote_destroy", "o1", "", ""},
            {"destroy of an own message asked about", "remote_destroy", "a1", "", ""},
            {"destroy of the peer's message", "remote_destroy", "p1", "destroyed:u2,p1",
             "remote_destroy_receipts p1"},
            {"bulk destroy of own messages", "bulk_remote_destroy", list.arg("\"o1\",\"a1\""), "",
             ""},
            {"bulk destroy with the peer's message", "bulk_remote_destroy",
             list.arg("\"o1\",\"p1\""), "destroyed:u2,p1", "remote_destroy_receipts p1"},
            {"whole chat destroy", "jid_remote_destroy", "u2@im.test", "peerDestroyed:u2,u2",
             "bulk_remote_destroy_receipts " + list.arg(QString())},
            {"receipt never asked for", "remote_destroy_receipts", "o1", "", ""},
            {"receipt of the peer's message", "remote_destroy_receipts", "p1", "", ""},
            {"receipt asked for", "remote_destroy_receipts", "a1", "destroyed:u2,a1", ""},
            {"bulk receipts never asked for", "bulk_remote_destroy_receipts",
             list.arg("\"o1\",\"p1\""), "", ""},
            {"bulk receipts with one asked for", "bulk_remote_destroy_receipts",
             list.arg("\"o1\",\"a1\""), "destroyed:u2,a1", ""},
            // The whole chat was never asked for, only "a1".
            {"bulk receipts of the whole chat", "bulk_remote_destroy_receipts", list.arg(QString()),
             "", ""},
            {"whole chat receipt", "jid_destroy_all_receipts", "u2@im.test", "", ""},
        };
        const QStringList senders{"u2@im.test/pc", "u2@remotedestroy.im.test"};
        for (const auto &form : forms) {
            for (const QString &from : senders) {
                for (const int pulled : {-1, 0}) {
                    const QString name =
                        QStringLiteral("%1, %2, %3")
                            .arg(QLatin1String(form.name),
                                 from.contains(QLatin1String("remotedestroy")) ? "service"
                                                                               : "straight",
                                 pulled < 0 ? "live" : "pulled");
                    const QString &heard = form.heard;
                    const QString &sent = form.sent;
                    QTest::newRow(qPrintable(name))
                        << form.kind << form.body << from << pulled
                        << (heard.isEmpty() ? QStringList() : QStringList{heard})
                        << (sent.isEmpty() ? QStringList() : QStringList{sent});
                }
            }
        }
    }
    void destroysReachWhatTheirSenderMayTouch() {
        QFETCH(QString, kind);
        QFETCH(QString, body);
        QFETCH(QString, from);
        QFETCH(int, pulled);
        QFETCH(QStringList, heard);
        QFETCH(QStringList, sent);
        Road h;
        for (const char *uid : {"o1", "a1"}) RegistryTest::store(spec(uid, 0, false));
        RegistryTest::store(spec("p1", 0));
        QVERIFY(h.m().remoteDestroyMessages(QStringLiteral("u2"), {"a1"}));
        const QStringList asking = h.sentControls();
        QCOMPARE(asking, QStringList{"remote_destroy a1"});
        h.heard.lines.clear();
        h.pulledStatus = pulled;
        LogCapture log;
        h.deliverControl(kind, body, from, QStringLiteral("s-1"));
        QCOMPARE(h.confirmed(), QStringList{"s-1"});
        QCOMPARE(h.heard.lines, heard);
        QCOMPARE(h.sentControls().mid(asking.size()), sent);
        QVERIFY(messageData()->message(QStringLiteral("a1"))->remoteDestroyAsked());
        QVERIFY(!messageData()->message(QStringLiteral("o1"))->remoteDestroyAsked());
        // Refused in one line, by kind and sender.
        if (heard.isEmpty()) {
            const QStringList refusals = log.lines().filter(QStringLiteral("refused"));
            QCOMPARE(refusals.size(), 1);
            QVERIFY(refusals.first().contains(kind + QStringLiteral(" s-1 ")));
            QVERIFY(refusals.first().contains(from));
        }
    }

    // A destroy another device of the own account asked (straight from it, or passed on by
    // the destroy service in the own name) acts here on the own messages it names as if this
    // device had asked: they are destroyed and await the peer's receipt, nobody is sent a
    // receipt, and the peer's receipt that follows is taken. The peer's messages it names
    // are left alone (one line); a receipt of those is refused.
    void ownDeviceDestroys_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<QStringList>("asked"); // of "o1", "o2", "p1"
        QTest::addColumn<QString>("receiptKind");
        QTest::addColumn<QString>("receiptBody");
        QTest::addColumn<QStringList>("heardAfter");
        const QString list = QStringLiteral("{\"destroy_msgs_id_list_key\":[%1]}");
        const struct {
            const char *name, *kind;
            QString body;
            QStringList heard, asked;
            const char *receiptKind;
            QString receiptBody;
            QStringList heardAfter;
        } forms[] = {
            {"one",
             "remote_destroy",
             "o1",
             {"destroyed:u2,o1"},
             {"o1"},
             "remote_destroy_receipts",
             "o1",
             {"destroyed:u2,o1"}},
            {"several with the peer's",
             "bulk_remote_destroy",
             list.arg("\"o1\",\"p1\",\"o2\""),
             {"destroyed:u2,o1+o2"},
             {"o1", "o2"},
             "bulk_remote_destroy_receipts",
             list.arg("\"o1\",\"o2\""),
             {"destroyed:u2,o1+o2"}},
            {"the whole chat",
             "jid_remote_destroy",
             "u1@im.test",
             {"peerDestroyed:u2,u1"},
             {"o1", "o2"},
             "jid_destroy_all_receipts",
             "u2@im.test",
             {"peerDestroyed:u2,u1"}},
            {"the whole chat, bulk receipt",
             "jid_remote_destroy",
             "u1@im.test",
             {"peerDestroyed:u2,u1"},
             {"o1", "o2"},
             "bulk_remote_destroy_receipts",
             list.arg(QString()),
             {"peerDestroyed:u2,u1"}},
            {"the peer's message",
             "remote_destroy",
             "p1",
             {},
             {},
             "remote_destroy_receipts",
             "o1",
             {}},
            {"the peer's messages only",
             "bulk_remote_destroy",
             list.arg("\"p1\""),
             {},
             {},
             "bulk_remote_destroy_receipts",
             list.arg("\"o1\""),
             {}},
        };
        for (const auto &form : forms) {
            for (const char *from : {"u1@im.test/phone", "u1@remotedestroy.im.test"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, from %2").arg(form.name, from)))
                    << form.kind << form.body << from << form.heard << form.asked
                    << form.receiptKind << form.receiptBody << form.heardAfter;
            }
        }
    }
    void ownDeviceDestroys() {
        QFETCH(QString, kind);
        QFETCH(QString, body);
        QFETCH(QString, from);
        QFETCH(QStringList, heard);
        QFETCH(QStringList, asked);
        QFETCH(QString, receiptKind);
        QFETCH(QString, receiptBody);
        QFETCH(QStringList, heardAfter);
        Road h;
        for (const char *uid : {"o1", "o2"}) RegistryTest::store(spec(uid, 0, false));
        RegistryTest::store(spec("p1", 0));
        // Written after the request: no whole chat's request covers it.
        RegistryTest::Spec later = spec("o3", 0, false);
        later.time = 1700000009000;
        RegistryTest::store(later);
        LogCapture log;
        h.deliverControl(kind, body, from, QStringLiteral("s-1"), QStringLiteral("u2@im.test"));
        QCOMPARE(h.heard.lines, heard);
        QCOMPARE(h.sentControls(), QStringList());
        QStringList marked;
        for (const char *uid : {"o1", "o2", "o3", "p1"}) {
            if (messageData()->message(QString::fromLatin1(uid))->remoteDestroyAsked())
                marked << QString::fromLatin1(uid);
        }
        QCOMPARE(marked, asked);
        if (heard.isEmpty()) {
            const QStringList refusals = log.lines().filter(QStringLiteral("refused"));
            QCOMPARE(refusals.size(), 1);
            QVERIFY(refusals.first().contains(from));
        }
        h.heard.lines.clear();
        h.deliverControl(receiptKind, receiptBody, QStringLiteral("u2@remotedestroy.im.test"),
                         QStringLiteral("s-2"));
        QCOMPARE(h.heard.lines, heardAfter);
        QCOMPARE(h.confirmed(), (QStringList{"s-1", "s-2"}));
        const QStringList refusals = log.lines().filter(QStringLiteral("s-2 refused"));
        QCOMPARE(refusals.size(), heardAfter.isEmpty() ? 1 : 0);
    }

    // The request is kept with the message: after a restart (the databases closed and opened
    // again) the peer's receipt still removes the own messages asked for, the whole chat's as
    // they stood when it was asked, and none written since or never asked about.
    void destroyAskedSurvivesRestart() {
        Road h;
        FakeClientIdentity identity; // each request an id of its own
        ScopedClientIdentity installIdentity(&identity);
        RegistryTest::Spec a = spec("a1", 0, false);
        a.time = 1600000000000;
        RegistryTest::store(a);
        RegistryTest::Spec w = spec("w1", 0, false);
        w.time = 1600000001000;
        RegistryTest::store(w);
        QVERIFY(h.m().remoteDestroyMessages(QStringLiteral("u2"), {"a1"}));
        // The whole chat with u3: its own message then, and one written after.
        peerData()->setContacts({"u2", "u3"}, false);
        h.giveBundle(QStringLiteral("u3"));
        RegistryTest::Spec c = spec("c1", 0, false);
        c.with = QStringLiteral("u3");
        c.time = 1600000000000;
        RegistryTest::store(c);
        QVERIFY(h.m().remoteDestroyMessages(QStringLiteral("u3"), {}));
        c.uid = QStringLiteral("c2");
        c.time = 1600000002000;
        RegistryTest::store(c);

        messageData()->clear();
        peerData()->clear();
        Local::DB::closeDB();
        QVERIFY(Local::DB::initDB(RegistryTest::account(), RegistryTest::dbKey()));
        peerData()->load();
        h.heard.lines.clear();
        const QString all = QStringLiteral("{\"destroy_msgs_id_list_key\":[]}");
        h.deliverControl("bulk_remote_destroy_receipts", all, "u2@remotedestroy.im.test", "s-1");
        h.deliverControl("jid_destroy_all_receipts", "u3@im.test", "u3@remotedestroy.im.test",
                         "s-2");
        // The whole chat's receipt removes the own messages up to its newest when asked.
        // The chat with u2 was never asked for as a whole: its receipt of "a1" alone removes it.
        QCOMPARE(h.heard.lines, (QStringList{"peerDestroyed:u3,u1"}));
        h.deliverControl("remote_destroy_receipts", "a1", "u2@remotedestroy.im.test", "s-3");
        QCOMPARE(h.heard.lines, (QStringList{"peerDestroyed:u3,u1", "destroyed:u2,a1"}));
        QVERIFY(messageData()->message(QStringLiteral("c1"))->remoteDestroyAsked());
        QVERIFY(!messageData()->message(QStringLiteral("c2"))->remoteDestroyAsked());
    }

    // A pulled message (its state waiting) gets the state once, is not counted and not
    // announced as arrived live.
    void pulledMessage() {
        Road h;
        h.pulledStatus = 2;
        h.deliver(QStringLiteral("p1"), QStringLiteral("u2@im.test/pc"));
        Message *m = messageData()->message(QStringLiteral("p1"));
        QVERIFY(m);
        QCOMPARE(m->readState(), Message::Read);
        QVERIFY(m->mediaIsRead());
        QVERIFY(m->requestedStatusTimestamp() > 0);
        QCOMPARE(h.unread("u2"), 0);
        QCOMPARE(h.heard.lines, QStringList{"new:p1"});
        // The delivery receipt is still the receipts' business.
        QCOMPARE(h.receipts.calls, QStringList{"u2,p1"});
    }

    // A pulled message the server lists as burnt after reading (by its reader, or in a group
    // by every other member) or destroyed remotely does not come back: a fresh copy (a first
    // pull, Sync Data) is neither stored nor linked, counted, receipted or announced; a copy
    // held in its chat hears the state, on which the views let it go. A burn state leaves a
    // message that never burns in place, and a burn by only some members too.
    void pulledGone_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("destroy"); // the message's burn property
        QTest::addColumn<QString>("chat");    // u2 (from u2), u1_1 (the own group message)
        QTest::addColumn<bool>("held");
        QTest::addColumn<QStringList>("heard");
        const QString burns = QStringLiteral("burn_after_read"), never = "never_burn";
        QTest::newRow("burnt, fresh") << 5 << burns << "u2" << false << QStringList();
        QTest::newRow("burnt by all members, fresh")
            << 7 << burns << "u1_1" << false << QStringList();
        QTest::newRow("deleted, fresh") << 8 << never << "u2" << false << QStringList();
        QTest::newRow("burnt, held") << 5 << burns << "u2" << true << QStringList{"burnt:u2,g"};
        QTest::newRow("deleted, held")
            << 8 << never << "u1_1" << true << QStringList{"destroyed:u1_1,g"};
        QTest::newRow("burnt, but it never burns")
            << 5 << never << "u2" << false << QStringList{"burnt:u2,g", "new:g"};
        QTest::newRow("burnt by some members")
            << 6 << burns << "u1_1" << false << QStringList{"someoneBurnt:u1_1,g", "new:g"};
    }
    void pulledGone() {
        QFETCH(int, status);
        QFETCH(QString, destroy);
        QFETCH(QString, chat);
        QFETCH(bool, held);
        QFETCH(QStringList, heard);
        Road h;
        const QString uid = QStringLiteral("g");
        const QString props = QStringLiteral("seqNo=1;destroy=") + destroy;
        const auto deliver = [&] {
            if (chat == QLatin1String("u2")) h.deliver(uid, QStringLiteral("u2@im.test/pc"), props);
            else h.deliverGroup(uid, QStringLiteral("u1"), props);
        };
        if (held) {
            deliver();
            QVERIFY(!h.heard.lines.isEmpty());
            h.heard.lines.clear();
            h.receipts.calls.clear();
        }
        h.pulledStatus = status;
        deliver();
        QCOMPARE(h.heard.lines, heard);
        const bool kept = held || heard.contains(QStringLiteral("new:g"));
        QCOMPARE(RegistryTest::history(chat), kept ? QStringList{uid} : QStringList());
        QCOMPARE(messageData()->cached(uid), kept);
        if (!held) QCOMPARE(h.receipts.calls.isEmpty(), !kept || chat != QLatin1String("u2"));
        QCOMPARE(h.unread(qPrintable(chat)), held && chat == QLatin1String("u2") ? 1 : 0);
    }

    // Outside security mode an encrypted message is stored and counted but not shown.
    void securityMode_data() {
        QTest::addColumn<bool>("mode");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("mode on, encrypted") << true << true << QStringList{"new:c1", "online:c1"};
        QTest::newRow("mode off, encrypted") << false << true << QStringList{"online:c1"};
        QTest::newRow("mode off, plain") << false << false << QStringList{"new:c1", "online:c1"};
    }
    void securityMode() {
        QFETCH(bool, mode);
        QFETCH(bool, encrypted);
        QFETCH(QStringList, heard);
        Road h;
        cSetSecurityMode(mode);
        h.deliver(QStringLiteral("c1"), QStringLiteral("u2@im.test/pc"),
                  encrypted ? QStringLiteral("security=encryption") : QString());
        QCOMPARE(h.heard.lines, heard);
        QCOMPARE(h.unread("u2"), 1);
        QVERIFY(messageData()->cached(QStringLiteral("c1")));
    }

    // An encrypted message that cannot be read is confirmed to the server, stored with its
    // encrypted body and marked unreadable, counted and shown (as a message that could not
    // be read), but never receipted as delivered; its id, not its body, is logged.
    void unreadable_data() {
        QTest::addColumn<QString>("props");
        QTest::newRow("legacy body that does not decrypt") << "security=encryption";
        QTest::newRow("no envelope") << "security=encryption;encryptVer=1";
    }
    void unreadable() {
        QFETCH(QString, props);
        Road h;
        LogCapture log;
        h.deliver(QStringLiteral("x1"), QStringLiteral("u2@im.test/pc"), props);
        QCOMPARE(h.confirmed(), QStringList{"x1"});
        Message *m = messageData()->message(QStringLiteral("x1"));
        QVERIFY(m);
        QVERIFY(m->unreadable());
        QCOMPARE(m->content(), QStringLiteral("the words of x1"));
        QVERIFY(h.receipts.calls.isEmpty());
        QCOMPARE(h.unread("u2"), 1);
        QCOMPARE(h.heard.lines, (QStringList{"new:x1", "online:x1"}));
        QVERIFY(log.contains(QStringLiteral("message x1 could not be read")));
        QVERIFY(!log.contains(QStringLiteral("the words of")));
        // Stored that way: a fresh load reads the mark and the encrypted body back.
        Message loaded(QStringLiteral("x1"));
        loaded.setAutoSave(false);
        QVERIFY(loaded.load());
        QVERIFY(loaded.unreadable());
        QCOMPARE(loaded.content(), QStringLiteral("the words of x1"));
        // A receipt asked for later is refused as well.
        QVERIFY(h.fx.manager
                    ->userMessageRecv(QStringLiteral("u2"), QStringLiteral("x1"),
                                      XmppCallBack::noCallback())
                    .isEmpty());
    }

    // Attention, a mention of the own account and a quote of an own message are told;
    // a quote of someone else's message is not.
    void attentionMentionQuote() {
        Road h;
        RegistryTest::Spec mine = spec("own1", 0, false);
        mine.with = QStringLiteral("u1_1");
        RegistryTest::store(mine);
        RegistryTest::Spec theirs = spec("their1", 0);
        theirs.with = QStringLiteral("u1_1");
        theirs.src = QStringLiteral("u3");
        RegistryTest::store(theirs);
        h.deliverGroup(QStringLiteral("q1"), QStringLiteral("u2"),
                       QStringLiteral("attention=attention;at=[\"u1\"];ref_uid=own1;ref_src=u1"));
        h.deliverGroup(QStringLiteral("q2"), QStringLiteral("u2"),
                       QStringLiteral("at=[\"u3\"];ref_uid=their1;ref_src=u3"));
        QCOMPARE(h.heard.lines, (QStringList{"attention:u1_1", "at:u1_1", "reply:u1_1", "new:q1",
                                             "online:q1", "new:q2", "online:q2"}));
        // Group messages get no delivery receipt.
        QVERIFY(h.receipts.calls.isEmpty());
    }

    // A group message that asks for attention is pinned only as the group lets its sender pin
    // now: a plain member's while members may pin and the group is not muted, a manager's
    // always. What a pull brings is held to the same rule: nothing refused live is taken after
    // Sync Data.
    void attentionAsTheGroupLets_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("switchOff"); // pin, muted or none
        QTest::addColumn<bool>("pulled");
        QTest::addColumn<bool>("pinned");
        QTest::newRow("a member, members may pin") << "u2"
                                                   << "none" << false << true;
        QTest::newRow("a member, members may not") << "u2"
                                                   << "pin" << false << false;
        QTest::newRow("a member, muted") << "u2"
                                         << "muted" << false << false;
        QTest::newRow("a manager, members may not") << "u3"
                                                    << "pin" << false << true;
        QTest::newRow("a member's pulled, members may not") << "u2"
                                                            << "pin" << true << false;
        QTest::newRow("a manager's pulled, members may not") << "u3"
                                                             << "pin" << true << true;
    }
    void attentionAsTheGroupLets() {
        QFETCH(QString, member);
        QFETCH(QString, switchOff);
        QFETCH(bool, pulled);
        QFETCH(bool, pinned);
        Road h;
        Group *group = peerData()->group(QStringLiteral("u1_1"));
        QVERIFY(group);
        group->setManagers({{QStringLiteral("u3"), QStringLiteral("u3")}});
        group->setMemberSendTopMessage(switchOff != QLatin1String("pin"));
        group->setForbiddenState(switchOff == QLatin1String("muted"));
        if (pulled) h.pulledStatus = 0;
        h.deliverGroup(QStringLiteral("a1"), member, QStringLiteral("attention=attention"));
        const Message *m = messageData()->messageIn(QStringLiteral("u1_1"), QStringLiteral("a1"));
        QVERIFY(m);
        QCOMPARE(m->attention(), pinned);
        QCOMPARE(h.heard.lines.contains(QStringLiteral("attention:u1_1")), pinned);
        QCOMPARE(RegistryTest::attentionChain(QStringLiteral("u1_1")),
                 pinned ? QStringList{"a1"} : QStringList());
    }

    // ---- server states ----

    void serverStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("own");
        QTest::addColumn<int>("before"); // read state before
        QTest::addColumn<int>("state");  // delivery state after (from Inprogress)
        QTest::addColumn<int>("after");  // read state after
        QTest::addColumn<QString>("heard");
        const int S = Message::Success, I = Message::Inprogress;
        QTest::newRow("0 sent") << 0 << true << int(Message::Sent) << S << int(Message::Sent) << "";
        QTest::newRow("1 received")
            << 1 << true << int(Message::Sent) << S << int(Message::peerReceived) << "recv:u2,s";
        QTest::newRow("1 after read: refused")
            << 1 << true << int(Message::peerRead) << S << int(Message::peerRead) << "";
        QTest::newRow("2 own read") << 2 << true << int(Message::peerReceived) << S
                                    << int(Message::peerRead) << "read:u2,s";
        QTest::newRow("2 received message")
            << 2 << false << int(Message::Unread) << S << int(Message::Read) << "";
        QTest::newRow("3 someone read") << 3 << true << int(Message::groupUnread) << S
                                        << int(Message::groupSomeoneRead) << "someoneRead:u2,s";
        QTest::newRow("4 all read") << 4 << true << int(Message::groupSomeoneRead) << S
                                    << int(Message::groupAllRead) << "allRead:u2,s";
        QTest::newRow("4 on a received message: refused")
            << 4 << false << int(Message::Unread) << S << int(Message::Unread) << "";
        QTest::newRow("5 burnt") << 5 << true << int(Message::peerRead) << S
                                 << int(Message::peerDestroyed) << "burnt:u2,s";
        QTest::newRow("6 someone burnt") << 6 << true << int(Message::groupAllRead) << S
                                         << int(Message::groupSomeoneBurnt) << "someoneBurnt:u2,s";
        QTest::newRow("6 after all burnt: refused")
            << 6 << true << int(Message::groupAllBurnt) << S << int(Message::groupAllBurnt) << "";
        QTest::newRow("7 all burnt, no test") << 7 << false << int(Message::Unread) << S
                                              << int(Message::groupAllBurnt) << "allBurnt:u2,s";
        QTest::newRow("8 deleted")
            << 8 << true << int(Message::Sent) << I << int(Message::Sent) << "destroyed:u2,s";
        QTest::newRow("9 confirmed")
            << 9 << true << int(Message::Sent) << I << int(Message::Sent) << "";
        QTest::newRow("-1") << -1 << true << int(Message::Sent) << I << int(Message::Sent) << "";
        QTest::newRow("10") << 10 << false << int(Message::Unread) << I << int(Message::Unread)
                            << "";
    }
    void serverStatus() {
        QFETCH(int, status);
        QFETCH(bool, own);
        QFETCH(int, before);
        QFETCH(int, state);
        QFETCH(int, after);
        QFETCH(QString, heard);
        Road h;
        Message *m = RegistryTest::store(spec("s", 3, !own));
        m->setState(Message::Inprogress);
        m->setReadState(Message::ReadStatus(before));
        m->setMediaIsRead(false);
        m->setRequestedStatusTimestamp(0);
        h.m().updateMsgStatusFromServer(status, m);
        QCOMPARE(int(m->state()), state);
        QCOMPARE(int(m->readState()), after);
        QCOMPARE(m->mediaIsRead(), status == 2 && !own);
        QVERIFY(m->requestedStatusTimestamp() > 0);
        QCOMPARE(h.heard.lines, heard.isEmpty() ? QStringList() : QStringList{heard});
    }

    // From the loader thread of older history the state is applied there, but receivers
    // (connected directly) run on the manager's thread; the same for the sink's notices and
    // for a tip the pull moves aside there.
    void statusFromLoaderThread() {
        Road h;
        Message *m = RegistryTest::store(spec("t1", 3, false));
        m->setReadState(Message::Sent);
        QThread *const mainThread = QThread::currentThread();
        QList<QThread *> ranOn;
        connect(
            h.fx.manager.get(), &XmppManager::recvReceiptReceived, &h.heard,
            [&](const QString &, const QString &) { ranOn << QThread::currentThread(); },
            Qt::DirectConnection);
        connect(
            h.fx.manager.get(), &XmppManager::receiveAtMsg, &h.heard,
            [&](const QString &) { ranOn << QThread::currentThread(); }, Qt::DirectConnection);
        connect(
            h.fx.manager.get(), &XmppManager::tipMovedAside, &h.heard,
            [&](const QString &, const QString &, const QString &) {
                ranOn << QThread::currentThread();
            },
            Qt::DirectConnection);
        // A tip an earlier version kept under a uid, which the pull meets.
        RegistryTest::store(
            RegistryTest::oldTip(QStringLiteral("b1"), QStringLiteral("u2"), 1600000000000));
        PulledHistorySink *sink = h.m().pulledHistorySink();
        QVERIFY(sink);
        std::thread loader([&] {
            sink->updateMsgStatusFromServer(1, m);
            sink->receiveAtMsg(QStringLiteral("u2"));
            sink->userMessageRecv(QStringLiteral("u2"), QStringLiteral("t1"));
            bool copy = true;
            (void)messageData()->heldFor(QStringLiteral("u1_1"), QStringLiteral("b1"),
                                         QStringLiteral("u2"), 12, &copy);
        });
        loader.join();
        QCOMPARE(m->readState(), Message::peerReceived);
        QTRY_COMPARE_WITH_TIMEOUT(ranOn.size(), 3, kAsyncMs);
        QCOMPARE(ranOn.count(mainThread), 3);
        const QString keptNow =
            messageData()
                ->heldTip("u2", Messages::tipKey(Messages::TipRoad::Screenshot, "u2", "u3", "b1"))
                ->uniqueId();
        QCOMPARE(h.heard.lines, (QStringList{"recv:u2,t1", "at:u2", "moved:u2,b1," + keptNow}));
        QCOMPARE(h.receipts.calls, QStringList{"u2,t1"});
    }

    // The message manager's older history reaches the manager through its sink.
    void sinkInstalled() {
        Road h;
        qRegisterMetaType<Xmpp::Peer *>("Xmpp::Peer*");
        QSignalSpy pulled(h.fx.manager.get(), &XmppManager::historyMsgPulled);
        std::thread loader(
            [&] { h.m().pulledHistorySink()->historyMsgPulled(peerData()->peer("u2")); });
        loader.join();
        QTRY_COMPARE_WITH_TIMEOUT(pulled.size(), 1, kAsyncMs);
    }
};

QTEST_GUILESS_MAIN(TestReceiveRoad)
#include "tst_receiveroad.moc"
