// Answers of history pulls, encoded by protoc: missing messages go through the live stanza
// handling in order; older history is stored here, without destroyed messages or messages
// of chats the registry refuses nor messages that take a stored message's uid in another chat,
// with delivery receipts and one announcement of the chat.

#include "MessageManagerFixture.h"
#include "session/message/Message.h"
#include "session/message/PulledHistorySink.h"
#include "session/message/XmppMessageManager.h"
#include "session/message/receivePulledSessionMsgThread.h"
#include "session/peer/Peer.h"
#include "session/registry/RegistryFixture.h"
#include "session/registry/Tips.h"
#include "storage/localdb.h"
#include "support/ChatMessageFields.h"
#include "support/LogCapture.h"
#include "support/Protoc.h"

#include <QDomDocument>
#include <QThread>
#include <QtTest/QtTest>

#include <algorithm>

using namespace Xmpp;

namespace {

class RecordingSink : public PulledHistorySink {
public:
    QStringList calls;
    void updateMsgStatusFromServer(int status, Message *m) override {
        calls << QStringLiteral("status:%1,%2").arg(status).arg(m->uniqueId());
    }
    void userMessageRecv(const QString &with, const QString &uid) override {
        calls << QStringLiteral("recv:%1,%2").arg(with, uid);
    }
    void receiveAttentionMsg(const QString &with) override { calls << "attention:" + with; }
    void receiveAtMsg(const QString &with) override { calls << "at:" + with; }
    void receiveReplayMsg(const QString &with) override { calls << "reply:" + with; }
    void historyMsgPulled(Peer *peer) override { calls << "pulled:" + peer->name(); }
    void copyPutAside(const QString &chat, const QString &key, const QString &sender,
                      int seqNo) override {
        calls << QStringLiteral("aside:%1,%2,%3").arg(chat, key, sender);
        asideNumbers << seqNo;
    }
    QList<int> asideNumbers;
    void olderPageStoredNothing(const QString &peer, quint64 lowest) override {
        calls << QStringLiteral("nothing:%1,%2").arg(peer).arg(lowest);
    }
};

QString chat(const QString &id, const QString &from, const QString &chatType = "single",
             const QString &security = "plain", const QString &destroy = "burn_after_read") {
    return TestSupport::stanza(
        QStringLiteral("type=message.prop.type.chat;im.msgtype=text;"
                       "chattype=%1;id=%2;security=%4;destroy=%5;"
                       "timestamp=1700000000000;with=%3")
            .arg(chatType, id, QStringLiteral("u1@example.org"), security, destroy),
        QStringLiteral("hello"),
        QStringLiteral("type='chat' id='%1' from='%2' to='u1@example.org'").arg(id, from));
}

// A group message of u1_1 (with "with" naming the group) from `from`.
QString groupChat(const QString &id, const QString &from) {
    return TestSupport::stanza(
        QStringLiteral("type=message.prop.type.chat;im.msgtype=text;chattype=group;id=%1;"
                       "security=plain;timestamp=1700000000000;with=u1_1@conference.example.org")
            .arg(id),
        QStringLiteral("hello"),
        QStringLiteral("type='chat' id='%1' from='%2' to='u1@example.org'").arg(id, from));
}

// The Base64 answer text of a pull holding `stanzas`, written by protoc; each message in the
// state `statuses` gives it (by its name in the schema), else Received.
QString answer(const QStringList &stanzas, int code = 0, const QStringList &statuses = {}) {
    QByteArray text =
        "result { return_code: " + QByteArray::number(code) + " description: \"\" }\n";
    int seq = 0;
    for (const QString &xml : stanzas) {
        QByteArray escaped = xml.toUtf8();
        escaped.replace('\\', "\\\\").replace('"', "\\\"");
        const QByteArray status = statuses.value(seq, QStringLiteral("Received")).toLatin1();
        text += "msgs { " + TestSupport::keptEntryFields(xml, quint64(++seq)) + " content: \"" +
                escaped + "\" status: " + status + " security: false }\n";
    }
    return QString::fromLatin1(
        TestSupport::protocEncode("ChatSessionMessageGetResponse", text).toBase64());
}

// The stanza as the service numbers it.
QString numbered(QString stanzaXml, int seq) {
    return stanzaXml.replace(QLatin1String("</properties>"),
                             QStringLiteral("<property><name>message.prop.seqNo</name><value "
                                            "type='string'>%1</value></property></properties>")
                                 .arg(seq));
}

// A group text of u1_1 from u2 through the room, with the uid, number and time its sender
// wrote (an empty one left out), and the stanza id the service filed it under.
QString groupText(const QString &uid, const QString &seq, const QString &time,
                  const QString &stanzaId, bool attention = false) {
    QString props = QStringLiteral("type=message.prop.type.chat;im.msgtype=text;chattype=group;"
                                   "id=%1;security=plain;with=u1_1@conference.example.org")
                        .arg(uid);
    if (!seq.isEmpty()) props += QStringLiteral(";seqNo=") + seq;
    if (!time.isEmpty()) props += QStringLiteral(";timestamp=") + time;
    if (attention) props += QStringLiteral(";attention=1;attentionsender=u2");
    return TestSupport::stanza(
        props, QStringLiteral("hello"),
        QStringLiteral("type='groupchat' id='%1' from='u1_1@conference.example.org/u2' "
                       "to='u1@example.org'")
            .arg(stanzaId));
}

// A page answer of entries (uid, number, time the service keeps beside each stanza).
struct Entry {
    QString xml;
    QString id;
    quint64 seq;
    quint64 time;
};
QString entriesAnswer(const QList<Entry> &entries) {
    QByteArray text = "result { return_code: 0 description: \"\" }\n";
    for (const Entry &e : entries) {
        QByteArray escaped = e.xml.toUtf8();
        escaped.replace('\\', "\\\\").replace('"', "\\\"");
        text += "msgs { id: \"" + e.id.toUtf8() + "\" seqNo: " + QByteArray::number(e.seq) +
                " timestamp: " + QByteArray::number(e.time) + " content: \"" + escaped +
                "\" status: Received security: false }\n";
    }
    return QString::fromLatin1(
        TestSupport::protocEncode("ChatSessionMessageGetResponse", text).toBase64());
}

// A screenshot notice under the stanza id its sender chose (its uid too), in the group from
// inside its room, or straight from the member.
QString screenshotNotice(const QString &id, const QString &member, bool group) {
    return TestSupport::stanza(
        QStringLiteral("type=message.prop.type.ctrl;ctrl.msgtype=screenshot;id=%1;"
                       "timestamp=1700000000000;with=%2")
            .arg(id, group ? QStringLiteral("u1_1@conference.example.org")
                           : QStringLiteral("u1@example.org")),
        group ? QStringLiteral("group_chat") : QStringLiteral("single_chat"),
        QStringLiteral("type='%1' id='%2' from='%3' to='u1@example.org'")
            .arg(group ? QStringLiteral("groupchat") : QStringLiteral("chat"), id,
                 group ? QStringLiteral("u1_1@conference.example.org/") + member
                       : member + QStringLiteral("@example.org/pc")));
}

QString seqKeyHolder(const QString &chat, const QString &seq) {
    return Local::DB::messageValueForKey(QStringLiteral("message:peer:%1:%2").arg(chat, seq))
        .toString();
}
} // namespace

class TestPulledHistory : public QObject {
    Q_OBJECT

    MessageTest::OwnAccount m_account;

private slots:
    // Missing messages are handled as live ones, in order: a pending own message ends, and
    // takes the time of its entry.
    void missingMessages() {
        RegistryTest::Account account;
        MessageTest::Harness h;
        RegistryTest::Spec mine;
        mine.uid = QStringLiteral("mine");
        mine.src = QStringLiteral("u1");
        mine.received = false;
        mine.time = 5;
        Message *own = RegistryTest::store(mine);
        h.pendingChat(QStringLiteral("mine"), QString());
        QStringList stanzas{chat("r1", "u2@example.org/pc"), chat("mine", "u1@example.org/pc"),
                            chat("r2", "u2@example.org/pc"), chat("r3", "u2@example.org/pc")};
        h.manager.handleProtoString(answer(stanzas), 1);
        QTRY_COMPARE_WITH_TIMEOUT(h.received, (QStringList{"r1", "r2", "r3"}), 10000);
        QVERIFY(!h.manager.hasTask(QStringLiteral("mine")));
        QCOMPARE(own->timestampUint(), quint64(1700000000000));
    }

    // A first sign-in brings one answer of missing messages per chat at once. They are
    // decoded two at a time, so the messages of all of them are never held in the queues
    // together, and still every message arrives once, each answer's in its own order, also
    // when their handling takes longer than a turn gives it and they wait for later turns.
    void manyAnswersAtOnce_data() {
        QTest::addColumn<int>("handlingUs");
        QTest::newRow("handled at once") << 0;
        QTest::newRow("a millisecond each") << 1000;
    }
    void manyAnswersAtOnce() {
        QFETCH(int, handlingUs);
        RegistryTest::Account account;
        MessageTest::Harness h;
        if (handlingUs > 0)
            connect(&h.manager, &XmppMessageManager::messageReceived,
                    [handlingUs](ChatMessage *) { QThread::usleep(ulong(handlingUs)); });
        auto decoding = [&h] {
            int running = 0;
            for (auto *pull : h.manager.findChildren<receivePulledSessionMsgThread *>())
                if (!pull->isFinished()) ++running;
            return running;
        };
        int most = 0;
        connect(&h.manager, &XmppMessageManager::messageReceived,
                [&](ChatMessage *) { most = std::max(most, decoding()); });
        QStringList expected;
        for (int a = 0; a < 40; ++a) {
            QStringList stanzas;
            for (int m = 0; m < 5; ++m) {
                const QString id = QStringLiteral("a%1m%2").arg(a).arg(m);
                stanzas << chat(id, "u2@example.org/pc");
                expected << id;
            }
            h.manager.handleProtoString(answer(stanzas), 1);
        }
        // No event has run yet, so no decoder has gone: every one started is still here.
        QCOMPARE(h.manager.findChildren<receivePulledSessionMsgThread *>().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(h.received.size(), expected.size(), 20000);
        QStringList sorted = h.received;
        std::sort(sorted.begin(), sorted.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(sorted, expected);
        // Each answer's messages in order, and all of them in before the answer two later
        // starts to come.
        for (int a = 0; a < 40; ++a) {
            int last = -1;
            for (int m = 0; m < 5; ++m) {
                const int at = h.received.indexOf(QStringLiteral("a%1m%2").arg(a).arg(m));
                QVERIFY(at > last);
                last = at;
            }
            if (a + 2 < 40) QVERIFY(last < h.received.indexOf(QStringLiteral("a%1m0").arg(a + 2)));
        }
        QVERIFY2(most <= 2, qPrintable(QString::number(most)));
    }

    void olderHistory() {
        RegistryTest::Account account;
        QVERIFY(account.ok());
        messageData()->cacheDestoryed(QStringLiteral("u2"), QStringLiteral("gone"));
        XmppMessageManager manager;
        RecordingSink sink;
        manager.setPulledHistorySink(&sink);
        // An encrypted body that cannot be read: stored as it came, never receipted.
        const QString sealed = chat("h3", "u2@example.org/pc", "single", "encryption");
        manager.handleProtoString(
            answer({chat("gone", "u2@example.org/pc"), chat("h1", "u2@example.org/pc"),
                    chat("h2", "u2@example.org/pc"), sealed}),
            2);
        QTRY_VERIFY_WITH_TIMEOUT(sink.calls.contains("pulled:u2"), 10000);
        QCOMPARE(sink.calls.count("pulled:u2"), 1);
        QVERIFY(sink.calls.contains("recv:u2,h1"));
        QVERIFY(sink.calls.contains("recv:u2,h2"));
        QVERIFY(!sink.calls.contains("recv:u2,h3"));
        const Message *h3 = messageData()->message(QStringLiteral("h3"));
        QVERIFY(h3 && h3->unreadable());
        QCOMPARE(h3->content(), QStringLiteral("hello"));
        QVERIFY(!sink.calls.join(' ').contains("gone"));
        QVERIFY(messageData()->message(QStringLiteral("h1")));
        QVERIFY(!messageData()->message(QStringLiteral("gone")));
        // The page reached the message database (in one write, when the pull ended).
        for (const char *uid : {"h1", "h2", "h3"}) QVERIFY2(Message::cached(uid), uid);
        QVERIFY(!Message::cached(QStringLiteral("gone")));
    }

    // A stanza of a pulled page that its parse refuses (here a second properties element of
    // the service's namespace, marking it for attention) is stored nowhere and told to
    // nobody, as it would not be live; the page's other messages are, and one line says why.
    void refusedStanzaOfAPage() {
        RegistryTest::Account account;
        QVERIFY(account.ok());
        TestSupport::LogCapture log;
        XmppMessageManager manager;
        RecordingSink sink;
        manager.setPulledHistorySink(&sink);
        const QString from = QStringLiteral("u2@example.org/pc");
        QString forged = chat("f1", from);
        forged.replace(QLatin1String("</message>"),
                       QStringLiteral("<properties xmlns='%1'><property><name>message.prop."
                                      "attention</name><value>attention</value></property>"
                                      "</properties></message>")
                           .arg(XmppProperties::xmlns()));
        manager.handleProtoString(answer({chat("h1", from), forged, chat("h2", from)}), 2);
        QTRY_VERIFY_WITH_TIMEOUT(sink.calls.contains("pulled:u2"), 10000);
        QVERIFY(sink.calls.contains("recv:u2,h1"));
        QVERIFY(sink.calls.contains("recv:u2,h2"));
        QVERIFY2(!sink.calls.join(' ').contains("f1") &&
                     !sink.calls.join(' ').contains("attention"),
                 qPrintable(sink.calls.join(' ')));
        QVERIFY(!messageData()->message(QStringLiteral("f1")));
        QCOMPARE(log.lines()
                     .filter(QStringLiteral("refused (two properties elements) from ") + from)
                     .size(),
                 1);
    }

    // Older history the server lists as burnt after reading or destroyed remotely is not
    // stored again: a fresh copy is left out (no state, no receipt), one held here hears its
    // state, on which the views let it go; a burn state leaves a message that never burns.
    void olderHistoryGone() {
        RegistryTest::Account account;
        QVERIFY(account.ok());
        RegistryTest::Spec held;
        held.uid = QStringLiteral("held");
        held.burn = true;
        RegistryTest::store(held);
        XmppMessageManager manager;
        RecordingSink sink;
        manager.setPulledHistorySink(&sink);
        const QString u2 = QStringLiteral("u2@example.org/pc");
        manager.handleProtoString(
            answer({chat("burnt", u2), chat("allburnt", u2),
                    chat("deleted", u2, "single", "plain", "never_burn"), chat("held", u2),
                    chat("kept", u2, "single", "plain", "never_burn"), chat("h1", u2)},
                   0, {"Destroyed", "AllDestroyed", "Deleted", "Destroyed", "Destroyed", "Readed"}),
            2);
        QTRY_VERIFY_WITH_TIMEOUT(sink.calls.contains("pulled:u2"), 10000);
        QCOMPARE(sink.calls, (QStringList{"status:5,held", "status:5,kept", "recv:u2,kept",
                                          "status:2,h1", "recv:u2,h1", "pulled:u2"}));
        for (const char *uid : {"burnt", "allburnt", "deleted"}) {
            QVERIFY2(!messageData()->message(QLatin1String(uid)), uid);
            QVERIFY2(!Message::cached(QLatin1String(uid)), uid);
        }
        QStringList chain = RegistryTest::history(QStringLiteral("u2"));
        chain.sort();
        QCOMPARE(chain, (QStringList{"h1", "held", "kept"}));
    }

    // A pulled message whose uid (its sender chose it) is that of a stored message of another
    // chat: a copy can only be made of a uid already sent, so by the service's times the
    // later of the two is the copy. An arriving copy is refused, nothing of it stored or
    // told, and the stored one keeps its chat and hears no state of it; a held one that is
    // later (and numbered, so the service's) is put aside, the views hear it first, and the
    // pulled one takes the uid. The rest of the page is taken either way.
    void uidOfAnotherChat_data() {
        QTest::addColumn<quint64>("heldTime");
        QTest::addColumn<int>("heldSeq");
        QTest::addColumn<bool>("arrivalKept");
        QTest::newRow("held earlier: the arrival is the copy")
            << quint64(1600000000000) << 3 << false;
        QTest::newRow("held later: the held one is the copy")
            << quint64(1800000000000) << 3 << true;
        QTest::newRow("held later but unnumbered") << quint64(1800000000000) << 0 << false;
    }
    void uidOfAnotherChat() {
        QFETCH(quint64, heldTime);
        QFETCH(int, heldSeq);
        QFETCH(bool, arrivalKept);
        RegistryTest::Account account;
        RegistryTest::Spec held;
        held.uid = QStringLiteral("x1");
        held.with = QStringLiteral("u1_1");
        held.src = QStringLiteral("u3");
        held.seqNo = heldSeq;
        held.time = heldTime;
        RegistryTest::store(held);
        XmppMessageManager manager;
        RecordingSink sink;
        manager.setPulledHistorySink(&sink);
        const QString u2 = QStringLiteral("u2@example.org/pc");
        manager.handleProtoString(entriesAnswer({{chat("x1", u2), "x1", 1, 1700000000000},
                                                 {chat("h1", u2), "h1", 2, 1700000000000}}),
                                  2);
        QTRY_VERIFY_WITH_TIMEOUT(sink.calls.contains("pulled:u2"), 10000);
        QVERIFY2(sink.calls.contains("recv:u2,h1"), qPrintable(sink.calls.join(' ')));
        QVERIFY(!Message::cached(Message::chatKey(QStringLiteral("x1"), QStringLiteral("u2"))));
        const Message *inGroup = messageData()->messageIn(QStringLiteral("u1_1"), "x1");
        const Message *pulled = messageData()->messageIn(QStringLiteral("u2"), "x1");
        QStringList chain = RegistryTest::history(QStringLiteral("u2"));
        chain.sort();
        if (!arrivalKept) {
            QVERIFY(inGroup);
            QCOMPARE(inGroup->src(), QStringLiteral("u3"));
            QCOMPARE(RegistryTest::history(QStringLiteral("u1_1")), QStringList{"x1"});
            QVERIFY(!pulled);
            QCOMPARE(chain, QStringList{"h1"});
            QVERIFY(!sink.calls.join(' ').contains(QStringLiteral("x1")));
            return;
        }
        QVERIFY(!inGroup);
        QVERIFY(RegistryTest::history(QStringLiteral("u1_1")).isEmpty());
        QVERIFY(!messageData()->destoryed(QStringLiteral("u1_1"), "x1"));
        QVERIFY(pulled);
        QCOMPARE(pulled->uniqueId(), QStringLiteral("x1"));
        QCOMPARE(pulled->src(), QStringLiteral("u2"));
        QCOMPARE(chain, (QStringList{"h1", "x1"}));
        const int aside = sink.calls.indexOf("aside:u1_1,x1,u3");
        QVERIFY2(aside >= 0, qPrintable(sink.calls.join(' ')));
        QVERIFY(aside < sink.calls.indexOf("recv:u2,x1"));
    }

    // A tip is no message of the id its stanza came under: a screenshot notice under the uid
    // of another member's message that the chat does not hold yet (in the group, straight from
    // the member, or on the very page before it), or a tip an earlier version kept under such a
    // uid (in the group, in another chat, under the group's key of it), never keeps that
    // message out of a page of older history; the tip still stands, once.
    void tipsUnderAMessagesUid_data() {
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("tipChat");
        QTest::newRow("notice in the group") << "group"
                                             << "u1_1";
        QTest::newRow("notice from the member") << "direct"
                                                << "u3";
        QTest::newRow("notice on the page") << "page"
                                            << "u1_1";
        QTest::newRow("kept in the group") << "kept"
                                           << "u1_1";
        QTest::newRow("kept in another chat") << "kept"
                                              << "u2";
        QTest::newRow("kept under the group's key") << "chat-key"
                                                    << "u1_1";
    }
    void tipsUnderAMessagesUid() {
        QFETCH(QString, tip);
        QFETCH(QString, tipChat);
        RegistryTest::Account account;
        const QString b1 = QStringLiteral("b1");
        const quint64 t = 1700000000000;
        const QString notice = screenshotNotice(b1, "u3", tip != QLatin1String("direct"));
        if (tip == QLatin1String("group") || tip == QLatin1String("direct")) {
            QDomDocument doc;
            QVERIFY(doc.setContent(notice, true));
            ChatMessage live;
            live.parse(doc.documentElement());
            QVERIFY(XmppMessageManager::makeScreenshotTip(live));
        } else if (tip != QLatin1String("page")) {
            RegistryTest::store(RegistryTest::oldTip(
                tip == QLatin1String("kept") ? b1 : Message::chatKey(b1, tipChat), tipChat,
                t + 50));
        }
        XmppMessageManager manager;
        RecordingSink sink;
        manager.setPulledHistorySink(&sink);
        QList<Entry> page{{groupChat(b1, "u1_1@conference.example.org/u2"), b1, 12, t}};
        // The notice again with the page (it was live before): told once.
        if (tip != QLatin1String("direct")) page.prepend({notice, b1, 13, t + 50});
        manager.handleProtoString(entriesAnswer(page), 2, QStringLiteral("u1_1"));
        QTRY_VERIFY_WITH_TIMEOUT(sink.calls.contains("pulled:u1_1"), 10000);
        const Message *message = messageData()->messageIn(QStringLiteral("u1_1"), b1);
        QVERIFY2(message, qPrintable(sink.calls.join(' ')));
        QCOMPARE(message->src(), QStringLiteral("u2"));
        QCOMPARE(message->seqNo(), 12);
        const Message *told = messageData()->heldTip(
            tipChat, Messages::tipKey(Messages::TipRoad::Screenshot, tipChat, "u3", b1));
        QVERIFY(told);
        Tips shot;
        shot.load(told->content());
        QCOMPARE(int(shot.type), int(Tips::Screenshot));
        if (tipChat == QLatin1String("u1_1")) {
            QStringList chain = RegistryTest::history(tipChat);
            chain.sort();
            QCOMPARE(chain, (QStringList{b1, told->uniqueId()}));
        }
    }

    // Within a chat a uid is one message. A sender's second entry under a uid held (the
    // service keeps each stanza it took) reaches nothing of the message held, not even its
    // destroy; another member's later copy held is put aside for the earlier message the
    // page brings, and the views hear of it first.
    void entriesUnderOneUid() {
        RegistryTest::Account account;
        RegistryTest::Spec held;
        held.uid = QStringLiteral("h1");
        held.seqNo = 5;
        RegistryTest::store(held);
        RegistryTest::Spec copy;
        copy.uid = QStringLiteral("x1");
        copy.with = QStringLiteral("u1_1");
        copy.src = QStringLiteral("u3");
        copy.seqNo = 9;
        RegistryTest::store(copy);
        XmppMessageManager manager;
        RecordingSink sink;
        manager.setPulledHistorySink(&sink);
        const QString u2 = QStringLiteral("u2@example.org/pc");
        manager.handleProtoString(answer({numbered(chat("h1", u2), 8), numbered(chat("h2", u2), 9)},
                                         0, {"Deleted", "Readed"}),
                                  2);
        QTRY_VERIFY_WITH_TIMEOUT(sink.calls.contains("pulled:u2"), 10000);
        QCOMPARE(sink.calls, (QStringList{"status:2,h2", "recv:u2,h2", "pulled:u2"}));
        QVERIFY(messageData()->message(QStringLiteral("h1")));
        QStringList chain = RegistryTest::history(QStringLiteral("u2"));
        chain.sort();
        QCOMPARE(chain, (QStringList{"h1", "h2"}));

        sink.calls.clear();
        manager.handleProtoString(
            answer({numbered(groupChat("x1", "u1_1@conference.example.org/u2"), 5)}), 2);
        QTRY_VERIFY_WITH_TIMEOUT(sink.calls.contains("pulled:u1_1"), 10000);
        QCOMPARE(sink.calls.first(), QStringLiteral("aside:u1_1,x1,u3"));
        const Message *x1 = messageData()->messageIn(QStringLiteral("u1_1"), QStringLiteral("x1"));
        QVERIFY(x1);
        QCOMPARE(x1->src(), QStringLiteral("u2"));
        QCOMPARE(RegistryTest::history(QStringLiteral("u1_1")), QStringList{"x1"});
    }

    // Sync Data pulls a chat newest page first. Another member's copy of a uid, numbered and
    // stamped later by the service, is held from the newer page; the older page brings the
    // real message: the copy is put aside whole (its place, the chat's last message, its
    // number's key) and the real one stands where its number and time put it, among messages
    // stamped in the same millisecond on its page and across the pages' edge.
    void copyPulledBeforeTheReal() {
        RegistryTest::Account account;
        XmppMessageManager manager;
        RecordingSink sink;
        manager.setPulledHistorySink(&sink);
        const QString room = QStringLiteral("u1_1@conference.example.org/");
        const quint64 t = 1700000000000;
        manager.handleProtoString(entriesAnswer({{groupChat("n7", room + "u2"), "n7", 7, t + 2},
                                                 {groupChat("x1", room + "u3"), "x1", 8, t + 3}}),
                                  2);
        QTRY_VERIFY_WITH_TIMEOUT(sink.calls.contains("pulled:u1_1"), 10000);
        QCOMPARE(RegistryTest::history(QStringLiteral("u1_1")), (QStringList{"x1", "n7"}));
        sink.calls.clear();
        manager.handleProtoString(entriesAnswer({{groupChat("n4", room + "u2"), "n4", 4, t},
                                                 {groupChat("x1", room + "u2"), "x1", 5, t},
                                                 {groupChat("n6", room + "u2"), "n6", 6, t + 2}}),
                                  2);
        QTRY_VERIFY_WITH_TIMEOUT(sink.calls.contains("pulled:u1_1"), 10000);
        QVERIFY2(sink.calls.contains("aside:u1_1,x1,u3"), qPrintable(sink.calls.join(' ')));
        // The copy's number goes with it, for the count of unread entries to let it go.
        QCOMPARE(sink.asideNumbers, QList<int>{8});
        QCOMPARE(RegistryTest::history(QStringLiteral("u1_1")),
                 (QStringList{"n7", "n6", "x1", "n4"}));
        QCOMPARE(peerData()->group(QStringLiteral("u1_1"))->lastMessage(), QStringLiteral("n7"));
        const Message *x1 = messageData()->messageIn(QStringLiteral("u1_1"), QStringLiteral("x1"));
        QVERIFY(x1);
        QCOMPARE(x1->src(), QStringLiteral("u2"));
        QCOMPARE(x1->seqNo(), 5);
        QCOMPARE(x1->timestampUint(), t);
        QCOMPARE(messageData()->messageBySeqno(QStringLiteral("u1_1"), 5), x1);
        QVERIFY(seqKeyHolder(QStringLiteral("u1_1"), QStringLiteral("8")).isEmpty());
        // As stored: a new sign-in reads the same chain.
        messageData()->clear();
        peerData()->load();
        QCOMPARE(RegistryTest::history(QStringLiteral("u1_1")),
                 (QStringList{"n7", "n6", "x1", "n4"}));
        QCOMPARE(messageData()->message(QStringLiteral("x1"))->src(), QStringLiteral("u2"));
    }

    // An older page is read by what the service keeps beside each stanza: its uid, number
    // and time. A stanza that names another uid, or carries another number, is refused; the
    // number and time its sender wrote never file, order or number a message. Nothing held
    // (another member's message of the chat, a message of another chat under the uid) is
    // replaced, moved or loses its number's key.
    void entryFieldsRule_data() {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("seq");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("stored");
        const QString t = QStringLiteral("1700000001100");
        QTest::newRow("honest") << "n1"
                                << "11" << t << true;
        QTest::newRow("number left out") << "n1" << QString() << t << true;
        QTest::newRow("time left out") << "n1"
                                       << "11" << QString() << true;
        QTest::newRow("forged low number") << "n1"
                                           << "1" << t << false;
        QTest::newRow("forged high number") << "n1"
                                            << "99999" << t << false;
        QTest::newRow("forged number 0") << "n1"
                                         << "0" << t << false;
        QTest::newRow("forged past time") << "n1"
                                          << "11"
                                          << "1000" << true;
        QTest::newRow("forged future time") << "n1"
                                            << "11"
                                            << "9999999999999" << true;
        QTest::newRow("uid of a held message of the chat, lower number") << "k1"
                                                                         << "11" << t << false;
        QTest::newRow("uid of a message of another chat") << "o1"
                                                          << "11" << t << false;
    }
    void entryFieldsRule() {
        QFETCH(QString, uid);
        QFETCH(QString, seq);
        QFETCH(QString, time);
        QFETCH(bool, stored);
        RegistryTest::Account account;
        RegistryTest::Spec k1;
        k1.uid = QStringLiteral("k1");
        k1.with = QStringLiteral("u1_1");
        k1.src = QStringLiteral("u3");
        k1.seqNo = 12;
        k1.time = 1700000001200;
        RegistryTest::store(k1);
        RegistryTest::Spec o1;
        o1.uid = QStringLiteral("o1");
        o1.seqNo = 4;
        o1.time = 1700000000400;
        RegistryTest::store(o1);
        XmppMessageManager manager;
        RecordingSink sink;
        manager.setPulledHistorySink(&sink);
        // The service filed the entry under the stanza's id, number 11 (below k1's 12), at its
        // own time; an honest entry after it ends the page.
        const quint64 serviceTime = 1700000001100;
        const QString honest = groupText("n2", "10", "1700000001000", "n2");
        manager.handleProtoString(
            entriesAnswer({{groupText(uid, seq, time, "n1"), "n1", 11, serviceTime},
                           {honest, "n2", 10, 1700000001000}}),
            2);
        QTRY_VERIFY_WITH_TIMEOUT(sink.calls.contains("pulled:u1_1"), 10000);
        QVERIFY2(!sink.calls.join(' ').contains("aside:"), qPrintable(sink.calls.join(' ')));
        // What was held stays whole, with its number's key.
        const Message *held = messageData()->messageIn(QStringLiteral("u1_1"), "k1");
        QVERIFY(held);
        QCOMPARE(held->src(), QStringLiteral("u3"));
        QCOMPARE(held->seqNo(), 12);
        QCOMPARE(seqKeyHolder("u1_1", "12"), QStringLiteral("k1"));
        const Message *other = messageData()->messageIn(QStringLiteral("u2"), "o1");
        QVERIFY(other);
        QCOMPARE(other->seqNo(), 4);
        QCOMPARE(seqKeyHolder("u2", "4"), QStringLiteral("o1"));
        QCOMPARE(RegistryTest::history("u2"), QStringList{"o1"});
        QStringList expected{"k1", "n2"};
        if (stored) expected = QStringList{"k1", "n1", "n2"};
        // In the service's order: k1 (12, newest), the message (11), n2 (10).
        QCOMPARE(RegistryTest::history("u1_1"), expected);
        const Message *n1 = messageData()->messageIn(QStringLiteral("u1_1"), "n1");
        QCOMPARE(n1 != nullptr, stored);
        if (stored) {
            QCOMPARE(n1->seqNo(), 11);
            QCOMPARE(n1->timestampUint(), serviceTime);
            QCOMPARE(seqKeyHolder("u1_1", "11"), QStringLiteral("n1"));
        }
        if (!seq.isEmpty() && seq != QLatin1String("11") && seq != QLatin1String("12"))
            QVERIFY(seqKeyHolder("u1_1", seq).isEmpty());
    }

    // Missing messages (a sign-in's pull) are held to their entries as an older page is: a
    // stanza naming another uid or carrying another number never reaches the session; one
    // that came reaches it with the entry's number and time, whatever its sender wrote.
    void missingEntryFieldsRule_data() {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("seq");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("taken");
        const QString t = QStringLiteral("1700000001100");
        QTest::newRow("honest") << "n1"
                                << "11" << t << true;
        QTest::newRow("number left out") << "n1" << QString() << t << true;
        QTest::newRow("forged low number") << "n1"
                                           << "1" << t << false;
        QTest::newRow("forged high number") << "n1"
                                            << "99999" << t << false;
        QTest::newRow("forged past time") << "n1"
                                          << "11"
                                          << "1000" << true;
        QTest::newRow("forged future time") << "n1"
                                            << "11"
                                            << "9999999999999" << true;
        QTest::newRow("uid of another message") << "k1"
                                                << "11" << t << false;
    }
    void missingEntryFieldsRule() {
        QFETCH(QString, uid);
        QFETCH(QString, seq);
        QFETCH(QString, time);
        QFETCH(bool, taken);
        RegistryTest::Account account;
        MessageTest::Harness h;
        QStringList seen;
        connect(&h.manager, &XmppMessageManager::messageReceived, [&](ChatMessage *m) {
            seen << QStringLiteral("%1:%2:%3").arg(m->uniqueId(), m->seqNo(), m->timestamp());
        });
        const QString honest = groupText("n2", "12", "1700000001200", "n2");
        h.manager.handleProtoString(
            entriesAnswer({{groupText(uid, seq, time, "n1"), "n1", 11, 1700000001100},
                           {honest, "n2", 12, 1700000001200}}),
            1);
        h.drain(taken ? 2 : 1);
        QStringList expected{"n2:12:1700000001200"};
        if (taken) expected.prepend(QStringLiteral("n1:11:1700000001100"));
        QCOMPARE(seen, expected);
    }

    // A pulled page is held to the live road's rule of attention marks: a plain member marks
    // its message only while the group lets members pin.
    void pulledAttentionRight_data() {
        QTest::addColumn<bool>("membersMayPin");
        QTest::newRow("members may pin") << true;
        QTest::newRow("members may not pin") << false;
    }
    void pulledAttentionRight() {
        QFETCH(bool, membersMayPin);
        RegistryTest::Account account;
        peerData()->group(QStringLiteral("u1_1"))->setMemberSendTopMessage(membersMayPin);
        XmppMessageManager manager;
        RecordingSink sink;
        manager.setPulledHistorySink(&sink);
        manager.handleProtoString(entriesAnswer({{groupText("a1", "3", "1700000000300", "a1", true),
                                                  "a1", 3, 1700000000300}}),
                                  2);
        QTRY_VERIFY_WITH_TIMEOUT(sink.calls.contains("pulled:u1_1"), 10000);
        const Message *a1 = messageData()->messageIn(QStringLiteral("u1_1"), "a1");
        QVERIFY(a1);
        QCOMPARE(a1->attention(), membersMayPin);
        QCOMPARE(sink.calls.contains("attention:u1_1"), membersMayPin);
        QCOMPARE(RegistryTest::attentionChain("u1_1").contains("a1"), membersMayPin);
    }

    // The server keeps what reached this account as it came: in older history, as live, a
    // message is taken only from an address that can have sent it. The group's own members
    // through its room, the own messages among them, are stored; a user's account in a
    // member's or the own name, another group's room and the own name at another domain are
    // refused and logged, and nothing of them is stored or answered.
    void olderHistorySenders() {
        RegistryTest::Account account;
        XmppMessageManager manager;
        RecordingSink sink;
        manager.setPulledHistorySink(&sink);
        TestSupport::LogCapture log;
        QString ownClaim = chat("f4", "u1@evil.org/pc");
        ownClaim.replace(QLatin1String("u1@example.org</value>"), "u2@example.org</value>");
        manager.handleProtoString(
            answer({groupChat("g1", "u1_1@conference.example.org/u2"),
                    groupChat("f1", "u3@example.org/u2"), groupChat("f2", "u3@example.org/u1"),
                    groupChat("f3", "u1_2@conference.example.org/u2"), ownClaim,
                    groupChat("g2", "u1_1@conference.example.org/u1")}),
            2);
        QTRY_VERIFY_WITH_TIMEOUT(sink.calls.contains("pulled:u1_1"), 10000);
        QStringList kept = RegistryTest::history(QStringLiteral("u1_1"));
        kept.sort();
        QCOMPARE(kept, (QStringList{"g1", "g2"}));
        QVERIFY(RegistryTest::history(QStringLiteral("u2")).isEmpty());
        const Message *g1 = messageData()->message(QStringLiteral("g1"));
        const Message *g2 = messageData()->message(QStringLiteral("g2"));
        QVERIFY(g1 && g2);
        QCOMPARE(g1->src(), QStringLiteral("u2"));
        QCOMPARE(g2->src(), QStringLiteral("u1"));
        QCOMPARE(g2->dir(), Message::Send);
        for (const char *uid : {"f1", "f2", "f3", "f4"}) {
            QVERIFY2(!messageData()->message(QString::fromLatin1(uid)), uid);
            QVERIFY2(!sink.calls.join(' ').contains(QLatin1String(uid)), uid);
            QVERIFY2(log.contains(QStringLiteral("recv msg %1 refused").arg(uid)), uid);
        }
    }

    void failedOrEmptyAnswers() {
        TestSupport::TempWorkingDir dir;
        XmppMessageManager manager;
        RecordingSink sink;
        manager.setPulledHistorySink(&sink);
        TestSupport::LogCapture log;
        manager.handleProtoString(QString(), 2);
        manager.handleProtoString(answer({}, 3), 2);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("fetch session failed. result:3"), 10000);
        QVERIFY(sink.calls.isEmpty());
    }

    // A manager destroyed while a pull is still decoding waits for it; the missing
    // messages it had already handed over, still queued to the manager, are freed with it
    // (the leak checker of the sanitizer build sees any that are not).
    void destroyedWhilePulling_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("older history, stored on the pulling thread") << 2;
        QTest::newRow("missing messages, queued to the manager") << 1;
    }
    void destroyedWhilePulling() {
        QFETCH(int, type);
        RegistryTest::Account account;
        QStringList stanzas;
        for (int i = 0; i < 200; ++i)
            stanzas << chat(QStringLiteral("p%1").arg(i), "u2@example.org");
        const QString text = answer(stanzas);
        auto manager = std::make_unique<XmppMessageManager>();
        QStringList received;
        connect(manager.get(), &XmppMessageManager::messageReceived,
                [&](ChatMessage *m) { received << m->uniqueId(); });
        manager->handleProtoString(text, type);
        manager.reset();
        QVERIFY(received.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPulledHistory)
#include "tst_pulledhistory.moc"
