#include "RegistryFixture.h"

#include "session/registry/DestroyedRecords.h"
#include "session/registry/TopicServer.h"
#include "storage/dbkeys.h"
#include "support/StoredValues.h"

#include <QRandomGenerator>
#include <QtTest/QtTest>

#include <algorithm>
#include <future>
#include <thread>

using namespace Xmpp;
using RegistryTest::Spec;

namespace {

// "uid:time:seq[:r]" -> a message of u2 (r = read already, else received unread).
Spec parse(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    Spec s;
    s.uid = parts.at(0);
    s.time = parts.at(1).toULongLong();
    s.seqNo = parts.at(2).toInt();
    s.received = parts.size() < 4;
    return s;
}

// Runs the steps the chain tests share: "drop:uid" removes a message of u2, "restart" empties
// the registry as a new sign-in does; any other step goes to `other`.
template <typename Other>
void runSteps(const QStringList &steps, Other other) {
    for (const QString &step : steps) {
        if (step.startsWith("drop:")) {
            messageData()->removeMessage("u2", step.section(QLatin1Char(':'), 1));
        } else if (step == "restart") {
            messageData()->clear();
            peerData()->load();
        } else {
            other(step);
        }
    }
}

// What the ring of destroyed records holds at a place: the chat and the uid.
QVariantList ringPlace(int place) {
    return Local::DB::messageValueForKey(
               QString::fromLatin1(Local::DB::Key::DestroyedRingKey).arg(place))
        .toList();
}

} // namespace

class MessagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { _account.open(); }
    void cleanup() { _account.close(); }

    // Messages stored in order; the history newest first, the unread chain oldest first.
    void chains_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QStringList>("unread");
        QTest::newRow("time order") << QStringList{"a:100:1", "b:300:3", "c:200:2"}
                                    << QStringList{"b", "c", "a"} << QStringList{"a", "c", "b"};
        QTest::newRow("no sequence number becomes newest")
            << QStringList{"a:100:1", "b:50:0"} << QStringList{"b", "a"} << QStringList{"b", "a"};
        QTest::newRow("equal times: newer in history, older in unread")
            << QStringList{"a:100:1", "b:100:2"} << QStringList{"b", "a"} << QStringList{"b", "a"};
        QTest::newRow("older than all becomes the oldest")
            << QStringList{"a:200:2", "b:100:1"} << QStringList{"a", "b"} << QStringList{"b", "a"};
        QTest::newRow("read messages stay out of the unread chain")
            << QStringList{"a:100:1:r", "b:200:2", "c:300:3:r"} << QStringList{"c", "b", "a"}
            << QStringList{"b"};
    }
    void chains() {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, history);
        QFETCH(QStringList, unread);
        for (const QString &s : stored) RegistryTest::store(parse(s));
        QCOMPARE(RegistryTest::history("u2"), history);
        QCOMPARE(RegistryTest::unreadChain("u2"), unread);
    }

    // A backlog is linked after the unread chain's known end without walking the chain; the
    // end must follow every change of the chain, or a message is linked after one that left
    // it and drops out of the chain. Steps: "uid:time" stores a received message, "read:uid"
    // marks it read, "drop:uid" removes it, "nohead" clears the chain's head from outside,
    // "restart" empties the registry as a new sign-in does.
    void unreadEndFollowsChanges_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("unread");
        QTest::newRow("backlog in order")
            << QStringList{"a:100", "b:200", "c:300", "d:400"} << QStringList{"a", "b", "c", "d"};
        QTest::newRow("older than the end walks")
            << QStringList{"a:100", "c:300", "b:200", "d:400"} << QStringList{"a", "b", "c", "d"};
        QTest::newRow("end read") << QStringList{"a:100", "b:200", "read:b", "c:300"}
                                  << QStringList{"a", "c"};
        QTest::newRow("end removed")
            << QStringList{"a:100", "b:200", "drop:b", "c:300"} << QStringList{"a", "c"};
        QTest::newRow("head read, end kept")
            << QStringList{"a:100", "b:200", "read:a", "c:300"} << QStringList{"b", "c"};
        QTest::newRow("head cleared from outside")
            << QStringList{"a:100", "b:200", "nohead", "c:300", "d:400"} << QStringList{"c", "d"};
        QTest::newRow("after a new sign-in")
            << QStringList{"a:100", "b:200", "restart", "c:300", "d:250"}
            << QStringList{"a", "b", "d", "c"};
    }
    void unreadEndFollowsChanges() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, unread);
        runSteps(steps, [](const QString &step) {
            if (step.startsWith("read:"))
                messageData()->updateMsgToRead(messageData()->message(step.section(':', 1)));
            else if (step == "nohead") peerData()->user("u2")->setFirstUnreadMessage(QString());
            else RegistryTest::store(parse(step + ":1"));
        });
        QCOMPARE(RegistryTest::unreadChain("u2"), unread);
    }

    // Older history is linked near the old end of the chain without walking from the head;
    // the result must stay what the walk from the head gives. Steps: "uid:time:seq" stores
    // a received message, "time:uid:T" changes a stored message's timestamp, "drop:uid"
    // removes it, "nohead" clears the chain's head from outside, "restart" empties the
    // registry as a new sign-in does.
    void historyBelowHeld_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("history");
        const QStringList held{"a:1000:10", "b:1100:11", "c:1200:12"};
        QTest::newRow("page oldest first") << held + QStringList{"p:100:1", "q:200:2", "r:300:3"}
                                           << QStringList{"c", "b", "a", "r", "q", "p"};
        QTest::newRow("page newest first") << held + QStringList{"r:300:3", "q:200:2", "p:100:1"}
                                           << QStringList{"c", "b", "a", "r", "q", "p"};
        // Within one moment the numbers tell which is older, wherever a page ends.
        QTest::newRow("pages out of order, ties by number")
            << held + QStringList{"q:200:2", "p:100:1", "r:300:3", "s:150:4", "t:200:5", "u:1000:6"}
            << QStringList{"c", "b", "a", "u", "r", "t", "q", "s", "p"};
        QTest::newRow("tie with the oldest of the page above")
            << held + QStringList{"q:200:3", "r:300:4", "p:200:2"}
            << QStringList{"c", "b", "a", "r", "q", "p"};
        QTest::newRow("tie with the oldest held, no page yet")
            << held + QStringList{"restart", "p:1000:9"} << QStringList{"c", "b", "a", "p"};
        QTest::newRow("tie inside the run, walking down")
            << held + QStringList{"p:100:1", "q:200:3", "r:300:4", "s:200:2"}
            << QStringList{"c", "b", "a", "r", "q", "s", "p"};
        QTest::newRow("tie inside the run, walking up")
            << held + QStringList{"p:100:1", "r:300:4", "q:200:2", "s:200:3"}
            << QStringList{"c", "b", "a", "r", "s", "q", "p"};
        // A page of the held messages' moment: each goes below by the numbers alone, and one
        // above the oldest held number stands above it.
        QTest::newRow("a page of the oldest held moment")
            << held + QStringList{"r:1000:3", "s:1000:12", "q:1000:5", "p:1000:1"}
            << QStringList{"c", "b", "s", "a", "q", "r", "p"};
        QTest::newRow("tie with an unnumbered message goes newer")
            << held + QStringList{"x:1300:0", "p:1300:13"} << QStringList{"p", "x", "c", "b", "a"};
        QTest::newRow("page between live messages")
            << held + QStringList{"p:100:1", "d:1300:13", "q:200:2", "e:50:0", "r:300:3"}
            << QStringList{"r", "e", "d", "c", "b", "a", "q", "p"};
        // A message without a sequence number becomes the newest whatever its time, so an
        // older page message stops right after it.
        QTest::newRow("old time at the head") << held + QStringList{"x:60:0", "p:50:1", "q:70:2"}
                                              << QStringList{"q", "x", "c", "b", "a", "p"};
        QTest::newRow("timestamp lowered in the chain")
            << held + QStringList{"p:100:1", "time:b:40", "q:60:2", "r:30:3"}
            << QStringList{"c", "q", "b", "a", "p", "r"};
        QTest::newRow("timestamp raised in the run")
            << held + QStringList{"p:100:1", "q:200:2", "time:p:250", "r:150:3"}
            << QStringList{"c", "b", "a", "q", "p", "r"};
        QTest::newRow("oldest removed")
            << held + QStringList{"p:100:1", "q:200:2", "drop:p", "r:50:3", "s:150:4"}
            << QStringList{"c", "b", "a", "q", "s", "r"};
        QTest::newRow("head cleared from outside")
            << held + QStringList{"p:100:1", "nohead", "q:200:2", "r:50:3"}
            << QStringList{"q", "r"};
        QTest::newRow("after a new sign-in")
            << held + QStringList{"p:100:1", "restart", "q:200:2", "r:50:3"}
            << QStringList{"c", "b", "a", "q", "p", "r"};
    }
    void historyBelowHeld() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, history);
        runSteps(steps, [](const QString &step) {
            if (step.startsWith("time:"))
                messageData()->message(step.section(':', 1, 1))->setTimestamp(step.section(':', 2));
            else if (step == "nohead") peerData()->user("u2")->setLastMessage(QString());
            else RegistryTest::store(parse(step));
        });
        QCOMPARE(RegistryTest::history("u2"), history);
        // Both directions of the links agree.
        QStringList upward;
        const QString oldest = history.isEmpty() ? QString() : history.last();
        for (QString uid = oldest; !uid.isEmpty() && upward.size() <= history.size();
             uid = messageData()->message(uid)->next())
            upward.prepend(uid);
        QCOMPARE(upward, history);
    }

    // A long mixed run against the plain walks (lists in the test: the history from its
    // newest end, the unread chain from its oldest): live messages, pages of older history in
    // either order, messages without a sequence number, timestamps changed in place and
    // removals, compared after every step.
    void chainsMatchWalks() {
        struct Entry {
            QString uid;
            quint64 time;
        };
        QList<Entry> walk;   // newest first
        QList<Entry> unread; // oldest first
        const auto insert = [&](const QString &uid, quint64 time, int seq) {
            Spec s;
            s.uid = uid;
            s.time = time;
            s.seqNo = seq;
            RegistryTest::store(s);
            int i = 0;
            while (i < walk.size() && seq > 0 && time < walk.at(i).time) ++i;
            walk.insert(i, {uid, time});
            i = 0;
            while (i < unread.size() && time > unread.at(i).time) ++i;
            unread.insert(i, {uid, time});
        };
        const auto find = [](const QList<Entry> &list, const QString &uid) {
            for (int i = 0; i < list.size(); ++i)
                if (list.at(i).uid == uid) return i;
            return -1;
        };
        QRandomGenerator random(19);
        int serial = 0;
        quint64 live = 100000, old = 100000;
        for (int round = 0; round < 60; ++round) {
            const int kind = random.bounded(6);
            if (kind == 0 && !walk.isEmpty()) {
                const int i = random.bounded(walk.size());
                walk[i].time = random.bounded(200000);
                unread[find(unread, walk.at(i).uid)].time = walk.at(i).time;
                messageData()
                    ->message(walk.at(i).uid)
                    ->setTimestamp(QString::number(walk.at(i).time));
            } else if (kind == 1 && !walk.isEmpty()) {
                const QString uid = walk.takeAt(random.bounded(walk.size())).uid;
                unread.removeAt(find(unread, uid));
                messageData()->removeMessage("u2", uid);
            } else if (kind == 2) {
                insert(QStringLiteral("n%1").arg(++serial), random.bounded(200000), 0);
            } else if (kind == 3) {
                for (int i = 0; i < 5; ++i)
                    insert(QStringLiteral("l%1").arg(++serial), live += random.bounded(3), 1);
            } else {
                // A page below what is held, oldest or newest first, with some equal times.
                QVector<quint64> times;
                for (int i = 0; i < 8; ++i) times << (old -= random.bounded(3));
                if (kind == 4) std::reverse(times.begin(), times.end());
                for (quint64 t : qAsConst(times)) insert(QStringLiteral("p%1").arg(++serial), t, 1);
            }
            QStringList expected, expectedUnread;
            for (const Entry &e : qAsConst(walk)) expected << e.uid;
            for (const Entry &e : qAsConst(unread)) expectedUnread << e.uid;
            QCOMPARE(RegistryTest::history("u2"), expected);
            QCOMPARE(RegistryTest::unreadChain("u2"), expectedUnread);
        }
    }

    // Storing a chained message again moves it to where its time puts it, never twice.
    void reRegisterMoves() {
        Message *a = RegistryTest::store(parse("a:100:1"));
        RegistryTest::store(parse("b:200:2"));
        RegistryTest::store(parse("c:300:3"));
        a->setTimestamp(QStringLiteral("250"));
        messageData()->cacheMessage("u2", a);
        QCOMPARE(RegistryTest::history("u2"), (QStringList{"c", "a", "b"}));
        QCOMPARE(RegistryTest::unreadChain("u2"), (QStringList{"b", "a", "c"}));
        QVERIFY(messageData()->message("a")->prev() == "b");
    }

    void attentionChain() {
        Spec s;
        s.with = "u1_1";
        s.attention = true;
        for (const char *uid : {"x", "y"}) {
            s.uid = uid;
            s.time = 500;
            RegistryTest::store(s);
        }
        s.uid = "z";
        s.time = 100;
        RegistryTest::store(s);
        QCOMPARE(RegistryTest::attentionChain("u1_1"), (QStringList{"y", "x", "z"}));
        messageData()->removeFromAttention("y");
        QCOMPARE(RegistryTest::attentionChain("u1_1"), (QStringList{"x", "z"}));
        QVERIFY(!messageData()->message("y")->attention());
        messageData()->addToAttention("y");
        QCOMPARE(RegistryTest::attentionChain("u1_1"), (QStringList{"y", "x", "z"}));
        QVERIFY(messageData()->message("y")->attentioner().startsWith("u2@"));
        QCOMPARE(messageData()->loadGroupAttentionMsg("u1_1", QString(), 2),
                 (QStringList{"y", "x"}));
    }

    void removals() {
        RegistryTest::store(parse("a:100:1"));
        RegistryTest::store(parse("b:200:2"));
        messageData()->removeMessage("u2", "b");
        QCOMPARE(RegistryTest::history("u2"), QStringList{"a"});
        QCOMPARE(RegistryTest::unreadChain("u2"), QStringList{"a"});
        messageData()->removeMessage("u2", "a");
        QVERIFY(peerData()->user("u2")->lastMessage().isEmpty());
        QVERIFY(peerData()->user("u2")->firstUnreadMessage().isEmpty());

        // The first unread message whose successor cannot be loaded.
        RegistryTest::store(parse("c:300:3"));
        Message *c = messageData()->message("c");
        c->setNextUnread(QStringLiteral("gone"));
        messageData()->removePeerUnreadMsg(peerData()->user("u2"), c);
        QVERIFY(peerData()->user("u2")->firstUnreadMessage().isEmpty());
    }

    // Everything a removal clears, and the object it leaves alive for its holders.
    void removeMessageClears() {
        Spec s = parse("m:100:7");
        s.with = "u1_1";
        s.attention = true;
        Message *m = RegistryTest::store(s);
        GroupTopManager::shareInstance()->setLastTopMsg("u1_1", "m", false);
        QCOMPARE(messageData()->messageBySeqno("u1_1", 7), m);
        int total = 0;
        QCOMPARE(
            messageData()->searchMessages("text", QString(), QString(), 10, total, true).size(), 1);
        messageData()->removeMessage("u1_1", "m");
        QVERIFY(!Local::DB::messageValueForKey("message:peer:u1_1:7").isValid());
        QVERIFY(!Local::DB::messageValueForKey("message:m:content").isValid());
        QVERIFY(!messageData()->messageBySeqno("u1_1", 7));
        QVERIFY(!messageData()->message("m"));
        QVERIFY(messageData()->destoryed("u1_1", "m"));
        QVERIFY(!messageData()->destoryed("u2", "m"));
        QVERIFY(GroupTopManager::shareInstance()->getGroupTopMsgs("u1_1", QString(), 5).isEmpty());
        QVERIFY(RegistryTest::attentionChain("u1_1").isEmpty());
        total = 0;
        QVERIFY(
            messageData()->searchMessages("text", QString(), QString(), 10, total, true).isEmpty());
        QCOMPARE(m->uniqueId(), QStringLiteral("m")); // still alive for its holders
    }

    // A removal names the chat: a message of another chat, asked for by its uid under the
    // wrong name, stays whole, stored, in its own chains and under its own sequence key,
    // and the named chat's chain is not touched either.
    void removeLeavesAnotherChatsMessage() {
        for (const char *s : {"a:100:1", "b:200:2"}) RegistryTest::store(parse(s));
        Spec g = parse("g:150:5");
        g.with = "u1_1";
        g.src = "u3";
        g.attention = true;
        RegistryTest::store(g);
        for (const QString &chat : {QStringLiteral("u2"), QStringLiteral("u1")}) {
            messageData()->removeMessage(chat, "g");
            messageData()->removePeerMessages(chat, QVector<QString>{"g"});
        }
        messageData()->removeMessage("u1_1", "b");
        QVERIFY(Local::DB::messageValueForKey("message:g:content").isValid());
        QVERIFY(Local::DB::messageValueForKey("message:peer:u1_1:5").isValid());
        QCOMPARE(messageData()->messageBySeqno("u1_1", 5), messageData()->message("g"));
        QVERIFY(!messageData()->destoryed("u1_1", "g") && !messageData()->destoryed("u2", "g"));
        QVERIFY(messageData()->destoryed("u2", "b") == false);
        QCOMPARE(RegistryTest::history("u1_1"), QStringList{"g"});
        QCOMPARE(RegistryTest::attentionChain("u1_1"), QStringList{"g"});
        QCOMPARE(RegistryTest::history("u2"), (QStringList{"b", "a"}));
        QCOMPARE(RegistryTest::unreadChain("u2"), (QStringList{"a", "b"}));
    }

    // A number's key names the one message that holds the number: another message given the
    // same number (its sender wrote it) neither takes the key nor removes it with itself, and
    // a key left behind by a message numbered again names nothing and is free again.
    void numberKeysBelongToTheirMessage() {
        Message *a = RegistryTest::store(parse("a:100:5"));
        Message *b = RegistryTest::store(parse("b:200:5"));
        QCOMPARE(Local::DB::messageValueForKey("message:peer:u2:5").toString(), QString("a"));
        QCOMPARE(messageData()->messageBySeqno("u2", 5), a);
        messageData()->removeMessage("u2", "b");
        QVERIFY(!messageData()->message("b"));
        QCOMPARE(Local::DB::messageValueForKey("message:peer:u2:5").toString(), QString("a"));
        QCOMPARE(messageData()->messageBySeqno("u2", 5), a);
        QCOMPARE(RegistryTest::history("u2"), QStringList{"a"});
        (void)b;

        a->setSeqNo(8);
        QVERIFY(!messageData()->messageBySeqno("u2", 5));
        QCOMPARE(messageData()->messageBySeqno("u2", 8), a);
        Message *c = RegistryTest::store(parse("c:300:5"));
        QCOMPARE(messageData()->messageBySeqno("u2", 5), c);
        messageData()->removeMessage("u2", "a");
        QCOMPARE(messageData()->messageBySeqno("u2", 5), c);
        QVERIFY(!Local::DB::messageValueForKey("message:peer:u2:8").isValid());
    }

    void removePeerMessages() {
        for (const char *s : {"a:100:1", "b:200:2", "c:300:3"}) RegistryTest::store(parse(s));
        messageData()->removePeerMessages("u2", QVector<QString>{QString(), "b"});
        QCOMPARE(RegistryTest::history("u2"), (QStringList{"c", "a"}));
        messageData()->removePeerMessages("u2", QVector<QString>());
        QVERIFY(RegistryTest::history("u2").isEmpty());
        for (const char *s : {"d:100:4", "e:200:5"}) RegistryTest::store(parse(s));
        messageData()->removePeerMessages("u2", QStringList{"u2"}, 150);
        QCOMPARE(RegistryTest::history("u2"), QStringList{"e"});
    }

    // A message is its chat and its uid: a new message of a chat whose uid another chat's
    // message holds (or is being made under) gets no key, and is held elsewhere; a tip, and
    // what was stored before that rule, is kept under its chat's key. Then each is found only
    // in its own chat and under a key of its own, in either order of arrival and after a new
    // sign-in; removing one leaves the other whole.
    void oneUidInTwoChats_data() {
        QTest::addColumn<QStringList>("order");
        QTest::newRow("one-to-one first") << QStringList{"u2", "u1_1"};
        QTest::newRow("group first") << QStringList{"u1_1", "u2"};
    }
    void oneUidInTwoChats() {
        QFETCH(QStringList, order);
        QStringList keys;
        for (const QString &chat : order) {
            const bool second = !keys.isEmpty();
            QCOMPARE(messageData()->heldElsewhere(chat, "x"), second);
            QCOMPARE(messageData()->keyForNew(chat, "x").isEmpty(), second);
            const QString key =
                messageData()->keyForNew(chat, "x", Messages::OtherChats::KeepAside);
            QVERIFY(!key.isEmpty() && !keys.contains(key));
            keys << key;
            Spec spec = parse(key + ":100:1");
            spec.with = chat;
            spec.src = chat == "u2" ? "u2" : "u3";
            RegistryTest::store(spec);
        }
        // The first keeps the uid itself; stored files written before read as they were.
        QCOMPARE(keys.first(), QStringLiteral("x"));
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < order.size(); ++i) {
                Message *m = messageData()->messageIn(order.at(i), "x");
                QVERIFY(m);
                QCOMPARE(m->uniqueId(), keys.at(i));
                QCOMPARE(m->wireUid(), QStringLiteral("x"));
                QCOMPARE(m->content(), "text of " + keys.at(i));
                QCOMPARE(RegistryTest::history(order.at(i)), QStringList{keys.at(i)});
                QCOMPARE(messageData()->messageBySeqno(order.at(i), 1), m);
                QVERIFY(messageData()->keyForNew(order.at(i), "x").isEmpty());
                QVERIFY(messageData()
                            ->keyForNew(order.at(i), "x", Messages::OtherChats::KeepAside)
                            .isEmpty());
            }
            QVERIFY(messageData()->heldElsewhere("u3", "x"));
            QVERIFY(messageData()->keyForNew("u3", "x").isEmpty());
            QVERIFY(!messageData()->messageIn("u3", "x"));
            messageData()->clear();
            peerData()->load();
        }
        // No wire uid holds the mark of a chat's key.
        const QString forged = Message::chatKey("x", order.last());
        QVERIFY(!messageData()->messageIn(order.last(), forged));
        QVERIFY(messageData()->keyForNew("u3", forged).isEmpty());

        messageData()->removeMessage(order.first(), keys.first());
        QVERIFY(!messageData()->messageIn(order.first(), "x"));
        QVERIFY(messageData()->destoryed(order.first(), "x"));
        QVERIFY(!messageData()->destoryed(order.last(), "x"));
        Message *kept = messageData()->messageIn(order.last(), "x");
        QVERIFY(kept);
        QCOMPARE(RegistryTest::history(order.last()), QStringList{keys.last()});
        // The chat of the removed one takes the uid again under a free key: the other chat
        // holds it only under its chat's key.
        QVERIFY(!messageData()->heldElsewhere(order.first(), "x"));
        QCOMPARE(messageData()->keyForNew(order.first(), "x"), QStringLiteral("x"));
    }

    // A held record of another sender that the service never numbered gives way to a numbered
    // message of its uid, put aside as a copy is; anything the service numbered, the sender's
    // own record, an own message still on its way, or an arrival without a number, stays.
    void heldGivingWay_data() {
        QTest::addColumn<QString>("heldSrc");
        QTest::addColumn<int>("heldSeq");
        QTest::addColumn<int>("arrivingSeq"); // from u2
        QTest::addColumn<bool>("givesWay");
        QTest::newRow("another's, unnumbered") << "u3" << 0 << 12 << true;
        QTest::newRow("another's, arriving unnumbered") << "u3" << 0 << 0 << false;
        QTest::newRow("another's, numbered") << "u3" << 9 << 12 << false;
        QTest::newRow("the sender's own") << "u2" << 0 << 12 << false;
        QTest::newRow("an own message on its way") << "u1" << 0 << 12 << false;
    }
    void heldGivingWay() {
        QFETCH(QString, heldSrc);
        QFETCH(int, heldSeq);
        QFETCH(int, arrivingSeq);
        QFETCH(bool, givesWay);
        Spec held = parse(QStringLiteral("x:100:%1").arg(heldSeq));
        held.with = "u1_1";
        held.src = heldSrc;
        held.received = heldSrc != QLatin1String("u1");
        Message *m = RegistryTest::store(held);
        Message *aside = nullptr;
        Message *found = messageData()->heldGivingWay("u1_1", "x", "u2", arrivingSeq, &aside);
        QCOMPARE(found, givesWay ? nullptr : m);
        QCOMPARE(aside, givesWay ? m : nullptr);
        QCOMPARE(RegistryTest::history("u1_1").isEmpty(), givesWay);
        QCOMPARE(messageData()->keyForNew("u1_1", "x").isEmpty(), !givesWay);
        QVERIFY(!messageData()->destoryed("u1_1", "x"));
    }

    // Removed uids count as destroyed for 60 s; a record in the future of the clock never.
    void destroyedWindow() {
        quint64 now = 1000000;
        messageData()->setClock([&now] { return now; });
        messageData()->cacheDestoryed("u2", "d");
        QVERIFY(messageData()->destoryed("u2", "d"));
        // Only in its chat: another chat's message of that uid is another message.
        QVERIFY(!messageData()->destoryed("u3", "d"));
        now += 59999;
        QVERIFY(messageData()->destoryed("u2", "d"));
        now += 1;
        QVERIFY(!messageData()->destoryed("u2", "d"));
        now = 10;
        QVERIFY(!messageData()->destoryed("u2", "d"));
        QVERIFY(!messageData()->destoryed("u2", "never"));
        messageData()->setClock(nullptr);
    }

    // The record the account keeps past a restart: by chat and uid, the sender and number
    // alone; at most kDestroyedRecordsKept of them, the oldest written over, and a uid
    // recorded again keeps its place.
    void destroyedKeptBounded() {
        const auto kept = [](const char *uid) {
            return DestroyedRecords::find("u2", QString::fromLatin1(uid)).has_value();
        };
        QVERIFY(DestroyedRecords::keep("u2", "oldest", "u2", 3));
        for (int i = 1; i < kDestroyedRecordsKept; ++i)
            QVERIFY(DestroyedRecords::keep("u2", QString::number(i), "u2", i + 3));
        QVERIFY(kept("oldest"));
        QVERIFY(DestroyedRecords::keep("u2", "1", "u3", 9));
        QVERIFY(kept("oldest"));
        QCOMPARE(DestroyedRecords::find("u2", "1")->sender, QStringLiteral("u3"));
        QCOMPARE(DestroyedRecords::find("u2", "1")->seqNo, 9);
        QVERIFY(DestroyedRecords::keep("u2", "newest", "u2", 5000));
        QVERIFY(!kept("oldest"));
        QVERIFY(kept("1") && kept("2") && kept("newest"));
        QVERIFY(!DestroyedRecords::find("u3", "newest"));
        // Nothing without a sender to hold a later message to.
        QVERIFY(!DestroyedRecords::keep("u2", "nobody", QString(), 4));
        QVERIFY(!kept("nobody"));
    }

    // The account keeps the record of a message destroyed as one, not of a chat's whole
    // history removed: that takes no place of the ring from a record of a message destroyed
    // elsewhere. Either way the removed uid counts as destroyed for this run's minute.
    void destroyedKeptForSingleRemovals_data() {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("kept");
        QTest::newRow("listed message") << QStringList{"a"} << true;
        QTest::newRow("whole chat") << QStringList() << false;
    }
    void destroyedKeptForSingleRemovals() {
        QFETCH(QStringList, listed);
        QFETCH(bool, kept);
        QVERIFY(DestroyedRecords::keep("u3", "elsewhere", "u3", 7));
        RegistryTest::store(parse("a:100:1"));
        RegistryTest::store(parse("b:200:2"));
        messageData()->removePeerMessages("u2", listed.toVector());
        QVERIFY(messageData()->destoryed("u2", "a"));
        QCOMPARE(DestroyedRecords::find("u2", "a").has_value(), kept);
        QVERIFY(!DestroyedRecords::find("u2", "b"));
        QCOMPARE(Local::DB::messageValueForKey(Local::DB::Key::DestroyedNextKey).toInt(),
                 kept ? 2 : 1);
        QCOMPARE(ringPlace(0), (QVariantList{"u3", "elsewhere"}));
        QCOMPARE(DestroyedRecords::find("u3", "elsewhere")->seqNo, 7);
    }

    // Two threads keeping records at once take two places, one of them writing in a write
    // batch (a history pull) whose writes the other sees only once it lands; and another
    // account's store has a ring of its own.
    void destroyedKeptAcrossThreads() {
        QVERIFY(DestroyedRecords::keep("u2", "before", "u2", 1));
        std::promise<void> batched, live;
        std::future<void> liveKept = live.get_future();
        bool committed = false;
        std::thread puller([&] {
            Local::DB::MessageWriteBatch batch;
            const bool gathering = batch.gathering();
            const bool pulledKept = DestroyedRecords::keep("u2", "pulled", "u2", 2);
            batched.set_value();
            liveKept.wait();
            committed = gathering && pulledKept && batch.commit();
        });
        batched.get_future().wait();
        const bool liveWritten = DestroyedRecords::keep("u2", "live", "u2", 3);
        live.set_value();
        puller.join();
        QVERIFY(committed && liveWritten);
        QCOMPARE(ringPlace(0), (QVariantList{"u2", "before"}));
        QCOMPARE(ringPlace(1), (QVariantList{"u2", "pulled"}));
        QCOMPARE(ringPlace(2), (QVariantList{"u2", "live"}));
        QCOMPARE(Local::DB::messageValueForKey(Local::DB::Key::DestroyedNextKey).toInt(), 3);
        for (const char *uid : {"before", "pulled", "live"})
            QVERIFY(DestroyedRecords::find("u2", QString::fromLatin1(uid)));
        _account.close();
        _account.open();
        QVERIFY(DestroyedRecords::keep("u2", "again", "u2", 4));
        QCOMPARE(ringPlace(0), (QVariantList{"u2", "again"}));
    }

    // A stored message that did not finish comes back as failed.
    void loadedStates_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("loaded");
        QTest::newRow("in progress") << int(Message::Inprogress) << int(Message::Error);
        QTest::newRow("hidden") << int(Message::Hide) << int(Message::Error);
        QTest::newRow("downloading") << int(Message::Downloading) << int(Message::Error);
        QTest::newRow("success") << int(Message::Success) << int(Message::Success);
    }
    void loadedStates() {
        QFETCH(int, stored);
        QFETCH(int, loaded);
        {
            QScopedPointer<Message> m(RegistryTest::make(parse("s:100:1")));
            m->setState(Message::MessageStatus(stored));
        }
        Message *m = messageData()->message("s");
        QVERIFY(m);
        QCOMPARE(int(m->state()), loaded);
        QCOMPARE(Local::DB::messageValueForKey("message:s:state").toInt(), loaded);
        QVERIFY(!messageData()->message(QString()));
        QVERIFY(!messageData()->message("absent"));
    }

    // A tip of an unknown chat is cached without a chain; another message of an unknown or
    // invalid chat is not even cached.
    void unknownChats() {
        Spec tip = parse("t:100:0");
        tip.with = "u9";
        tip.type = Message::Tips;
        Message *t = RegistryTest::store(tip);
        QCOMPARE(messageData()->message("t"), t);
        Spec other = parse("o:100:0");
        other.with = "u3"; // stored, not a contact
        other.src = "u3";
        QScopedPointer<Message> o(RegistryTest::make(other));
        messageData()->cacheMessage("u3", o.data());
        QVERIFY(messageData()->message("o") != o.data());
    }

    void readMarks() {
        Message *in = RegistryTest::store(parse("in:100:1"));
        Spec sent = parse("out:200:2:r");
        sent.src = "u1";
        Message *out = RegistryTest::store(sent);
        out->setReadState(Message::Sent);
        messageData()->messageRead("u2", "out");
        QCOMPARE(out->readState(), Message::Sent);
        messageData()->messageRead("u2", "in");
        QCOMPARE(in->readState(), Message::Read);
        QVERIFY(RegistryTest::unreadChain("u2").isEmpty());
    }

    void sideTables() {
        messageData()->cacheDestoryed("u2", "x");
        messageData()->clear();
        QVERIFY(messageData()->destoryed("u2", "x"));
    }

    void nearestNumbered() {
        for (const char *s : {"a:100:4", "b:200:0", "c:300:0"}) RegistryTest::store(parse(s));
        QCOMPARE(messageData()->latestMessageIncludeSeqNo("c", true)->uniqueId(),
                 QStringLiteral("a"));
        QVERIFY(!messageData()->latestMessageIncludeSeqNo("b", false));
        QCOMPARE(messageData()->messageSeqNoByID("a"), quint64(4));
        QCOMPARE(messageData()->messagePreByID("c"), QStringLiteral("b"));
    }

    // Text messages record their topic without reordering.
    void topicsRecorded() {
        TopicServer::shareInstance()->setOwner("u1");
        Spec s = parse("h:100:1");
        s.content = "#trip plans";
        RegistryTest::store(s);
        QCOMPARE(TopicServer::shareInstance()->orderedTopics(),
                 QStringList{TopicServer::shareInstance()->addTopic("trip", false)});
        TopicServer::shareInstance()->clear();
    }

    // The chain links as stored, read by plyvel and Python's SM4.
    void storedLinks() {
        for (const char *s : {"a:100:1", "b:200:2"}) RegistryTest::store(parse(s));
        Local::DB::closeDB();
        QString error;
        const auto values = TestSupport::readStoredValues(
            Local::DB::messageDBPath(RegistryTest::account()), RegistryTest::dbKey(),
            {"message:a:next", "message:b:prev", "message:a:nextUnread", "message:b:prevUnread",
             "message:peer:u2:2"},
            &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(values.value("message:a:next").toString(), QStringLiteral("b"));
        QCOMPARE(values.value("message:b:prev").toString(), QStringLiteral("a"));
        QCOMPARE(values.value("message:a:nextUnread").toString(), QStringLiteral("b"));
        QCOMPARE(values.value("message:b:prevUnread").toString(), QStringLiteral("a"));
        QCOMPARE(values.value("message:peer:u2:2").toString(), QStringLiteral("b"));
        const auto peer = TestSupport::readStoredValues(
            Local::DB::infoDBPath(RegistryTest::account()), RegistryTest::dbKey(),
            {"user:u2:lastMessage", "user:u2:firstUnreadMessage"}, &error);
        QCOMPARE(peer.value("user:u2:lastMessage").toString(), QStringLiteral("b"));
        QCOMPARE(peer.value("user:u2:firstUnreadMessage").toString(), QStringLiteral("a"));
        QVERIFY(Local::DB::initDB(RegistryTest::account(), RegistryTest::dbKey()));
    }

private:
    RegistryTest::AccountPerTest _account;
};

QTEST_GUILESS_MAIN(MessagesTest)
#include "tst_messages.moc"
