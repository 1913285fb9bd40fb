// Paging with slices, the unread count, show-from item, unread bar and read marks, item
// removal with its list upkeep, the reply texts, the parse options, the item animations and
// the animated-picture hooks. Every list case ends with the invariant checker.

#include "HistoryWorld.h"

#include "app/ItemRegistry.h"
#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "core/logs.h"
#include "history/HistoryTexts.h"
#include "history/ItemAnimations.h"
#include "media/audio/audioplayertypes.h"
#include "session/message/Attachment.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "support/ImageBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace HistoryWorld;

namespace {

// A world whose messages are also in the message registry, as the slices find them.
struct Stored : World {
    // The user comes first because the histories, items and messages of these cases hang on the
    // uid "u1", which store() and h() use without checking that it exists.
    Stored() { addUser("u1"); }
    // Runs before World's own destructor, so the messages in the process-wide registry are freed
    // while the world's histories still stand. Without it the messages of one case would still be
    // in the registry when the next case starts.
    ~Stored() { Xmpp::messageData()->clear(); }

    // Registered in the message registry, which owns it.
    Xmpp::Message *store(const QString &uid, qint64 ms,
                         Xmpp::Message::MessageDir dir = Xmpp::Message::Recv,
                         Xmpp::Message::ReadStatus read = Xmpp::Message::Read) {
        Xmpp::Message *m = message(uid, "u1", ms, dir, read);
        // message() leaves the new message in the world's own list of owners. Releasing that entry
        // hands the message over to the registry alone; otherwise both would delete it. The entry
        // stays in the list as a null pointer, which can't match a later message.
        for (auto &owned : messages) {
            if (owned.get() == m) owned.release();
        }
        Xmpp::messageData()->addMessage("u1", m);
        return m;
    }
    History *h() { return histories->findOrInsert("u1", 0); }
    HistoryItem *item(const QString &uid) { return App::histItemById("u1", uid); }
    // Newest first, as the store pages them.
    QVector<QString> slice(const QStringList &oldestFirst) {
        // Reverses the list, so callers can write uids in the order they are read: {"m0", "m1",
        // "m2"} becomes {"m2", "m1", "m0"}. The add slice calls expect the newest uid first.
        QVector<QString> uids;
        for (int i = oldestFirst.size() - 1; i >= 0; --i) uids << oldestFirst[i];
        return uids;
    }
};

// What the debug log got while f ran.
template <typename F>
QString logged(F f) {
    // The capture lasts as long as this local, so the text holds what was logged during f and
    // nothing from before it. It has to be read before the return ends the scope.
    TestSupport::LogCapture log;
    f();
    return log.text();
}

// Reduces the dump to one short entry per item, in list order and across blocks: the kind and the
// word after it, such as "date 2026-03-01" or "msg a". The block lines are dropped, so a
// comparison of kinds says nothing of how the items are split into blocks; checkInvariants and the
// direct looks at blockss() cover that.
QStringList kinds(const History *h) {
    QStringList out;
    for (const QString &line : dump(h)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith("block")) out << trimmed.section(' ', 0, 1);
    }
    return out;
}

} // namespace

// Each case builds a fresh Stored world, pages messages into the history of "u1" and compares the
// resulting list. checkInvariants returns an empty string for a sound list and a description of
// the break otherwise, so comparing it with QString() puts the reason in the failure output.
class HistoryPagingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { _env = std::make_unique<TestSupport::WidgetTestEnv>(); }
    // Ends the environment here and not with the test object, so it is gone before the temporary
    // working directory is removed.
    void cleanupTestCase() { _env.reset(); }

    // Pins the page size from both sides: a slice of 24 or fewer means that nothing older is left,
    // while 25 leaves the top open for a further request.
    void olderSliceThreshold_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("top");
        QTest::newRow("empty") << 0 << true;
        QTest::newRow("24") << 24 << true;
        QTest::newRow("25") << 25 << false;
    }
    void olderSliceThreshold() {
        QFETCH(int, count);
        QFETCH(bool, top);
        Stored w;
        QStringList uids;
        for (int i = 0; i < count; ++i) {
            // The messages are a minute apart from midnight of day 0, so even 25 of them end at
            // 00:24 of the same day. No separator gets in between, which is what lets the block
            // size below equal the count.
            uids << w.store(QString("m%1").arg(i), dayMs(0, 0) + i * 60000)->uniqueId();
        }
        w.h()->setWidth(400);
        w.h()->addOlderSlice(w.slice(uids));
        QCOMPARE(w.h()->loadedAtTop(), top);
        QCOMPARE(w.h()->isEmpty(), count == 0);
        // Block 0 is the first date block and block 1 takes the slice. An empty slice makes
        // neither, so there is nothing to index for a count of 0.
        if (count) QCOMPARE(w.h()->blockss()[1]->items.size(), count);
        QCOMPARE(checkInvariants(w.h()), QString());
    }

    // The history again starts with one first date block; a separator heads the old first
    // day only when the slice ends on another day.
    void olderSliceDays_data() {
        // Day 0 is 2026-03-01 in these worlds, so sliceDay 1 falls on the day of n1 and n2
        // (2026-03-02) and sliceDay 0 on the day before.
        QTest::addColumn<int>("sliceDay");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("same day") << 1
                                  << QStringList{"date 2026-03-02", "msg o1", "msg n1", "msg n2"};
        QTest::newRow("day before")
            << 0 << QStringList{"date 2026-03-01", "msg o1", "date 2026-03-02", "msg n1", "msg n2"};
    }
    void olderSliceDays() {
        QFETCH(int, sliceDay);
        QFETCH(QStringList, expected);
        Stored w;
        History *h = w.h();
        h->setWidth(400);
        h->addNewMessage(w.store("n1", dayMs(1, 10)), NewMessageLast);
        h->addNewMessage(w.store("n2", dayMs(1, 11)), NewMessageLast);
        // Stored but not added: the message is in the registry, and the slice call below finds it
        // there by its uid.
        w.store("o1", dayMs(sliceDay, 8));
        h->addOlderSlice({"o1"});
        QCOMPARE(kinds(h), expected);
        QCOMPARE(checkInvariants(h), QString());
        // The three messages take 90 together and each separator 20. The same day gives 4 entries,
        // so one separator and 110; the day before gives 5 entries, so two separators and 130.
        QCOMPARE(h->getHeight(), 20 * (expected.count() - 3) + 90);
    }

    // An unread bar that heads the history keeps the day of the message it was placed before;
    // once that message is gone, an older slice still heads the first day left with its own
    // separator, not the bar's old day.
    void olderSliceAfterTheBarsMessageWent() {
        Stored w;
        History *h = w.h();
        h->setWidth(400);
        h->addNewMessage(w.store("a", dayMs(1, 9)), NewMessageLast);
        h->addNewMessage(w.store("b", dayMs(5, 9)), NewMessageLast);
        h->setUnreadCount(2, false);
        // Set after the count, because setUnreadCount can settle on a show-from item by itself, as
        // unreadCountAndShowFrom shows. The explicit call must come last to put the bar before
        // "a".
        h->setShowFrom(w.item("a"));
        h->addUnreadBar();
        QVERIFY(h->getUnreadBar());
        // From here the bar is followed by the separator of 2026-03-06 and "b". Nothing of
        // 2026-03-02 is left except the day that the bar remembers.
        w.item("a")->destroy();
        w.store("o", dayMs(0, 9));
        h->addOlderSlice({"o"});
        QCOMPARE(kinds(h).first(), QString("date 2026-03-01"));
        // A separator for 2026-03-02 would head a day without messages. It would appear if the
        // slice took the day of the old first item without passing over the bar.
        QVERIFY(!kinds(h).contains(QString("date 2026-03-02")));
        QVERIFY(kinds(h).contains(QString("date 2026-03-06")));
        QCOMPARE(checkInvariants(h), QString());
    }

    // An item of the slice already shown moves into the new block; the list stays whole
    // while it leaves its old place.
    void olderSliceMovesShownItem() {
        Stored w;
        History *h = w.h();
        h->setWidth(400);
        // The factory is told of the media before the item is made. The photo gives "a" an entry
        // in the overview, so the case can also see whether the move counts it twice.
        w.factory.mediaOf.insert("a", {MediaTypePhoto, false});
        h->addNewMessage(w.store("a", dayMs(1, 9)), NewMessageLast);
        h->addNewMessage(w.store("b", dayMs(1, 10)), NewMessageLast);
        w.store("o", dayMs(0, 9));
        HistoryItem *a = w.item("a");
        // The slice spans two days and its newer uid is already on screen. "a" has to leave its
        // old block for the new one, while "b" stays and must not get a second separator for
        // 2026-03-02.
        h->addOlderSlice({"a", "o"});
        QCOMPARE(w.item("a"), a); // the same object
        QCOMPARE(kinds(h),
                 (QStringList{"date 2026-03-01", "msg o", "date 2026-03-02", "msg a", "msg b"}));
        // Still one photo: moving the item neither adds a second overview entry nor loses the
        // first.
        QCOMPARE(h->getOverviewSize(OverviewPhotos), 1);
        QCOMPARE(checkInvariants(h), QString());
    }

    void newerSlices() {
        Stored w;
        History *h = w.h();
        w.factory.mediaOf.insert("p1", {MediaTypePhoto, false});
        w.store("p1", dayMs(0, 9));
        w.store("m2", dayMs(1, 9));
        h->setNewLoaded(false);
        // The overview is told of three photos while none is loaded, as when the total is known
        // before the items. The slice then has to fill in the uid of the one it brings.
        h->setOverviewCount(OverviewPhotos, 3);
        // Clears what the setup logged, so the count of overview updates below belongs to the
        // slice alone.
        w.log.clear();
        // Into an empty history at width 0: the first date block all the same.
        h->addNewerSlice({"m2", "p1"});
        QCOMPARE(kinds(h), (QStringList{"date 2026-03-01", "msg p1", "date 2026-03-02", "msg m2"}));
        // Two uids are a short slice, which means that nothing newer is left, so the bottom counts
        // as loaded.
        QVERIFY(h->loadedAtBottom());
        QCOMPARE(w.log.count("mediaOverviewUpdated u1 0"), 1);
        QCOMPARE(h->getOverviewMsgID(OverviewPhotos, 0), QString("p1"));
        QCOMPARE(checkInvariants(h), QString());

        // A slice that yields no item marks the bottom and leaves the blocks.
        h->setNewLoaded(false);
        const QStringList before = dump(h);
        // Thirty uids are more than the 25 that leave an older slice's end open, so it can't be a
        // short length that marks the bottom here. What marks it is that none of them turns into
        // an item.
        QVector<QString> unknown(30, "nothing-stored");
        h->addNewerSlice(unknown);
        QVERIFY(h->loadedAtBottom());
        QCOMPARE(dump(h), before);

        // A laid-out history: the next day's separator ends the old last block.
        h->geomResize(400);
        w.store("m3", dayMs(2, 9));
        h->addNewerSlice({"m3"});
        // The first four entries are those of the first slice, checked above; mid(4) leaves what
        // this slice added.
        QCOMPARE(kinds(h).mid(4), (QStringList{"date 2026-03-03", "msg m3"}));
        QCOMPARE(checkInvariants(h), QString());
    }

    void readiness() {
        Stored w;
        History *h = w.h();
        h->addNewMessage(w.store("m1", dayMs(0)), NewMessageLast);
        // An empty uid asks for the bottom of the history, so the answer depends on whether the
        // bottom is loaded, while a real uid has to be among the items shown.
        QVERIFY(h->isReadyFor(""));
        QVERIFY(h->isReadyFor("m1"));
        QVERIFY(!h->isReadyFor("m9"));
        h->getReadyFor("m1"); // ready: nothing changes
        QVERIFY(!h->isEmpty());

        // A uid that isn't in the list makes the history drop what it shows, so that the caller
        // can page in around that message. The drop is logged exactly once.
        const QString missing = logged([&] { h->getReadyFor("m9"); });
        QCOMPARE(missing.count("is ready for m9 , but false"), 1);
        QVERIFY(h->isEmpty());
        QVERIFY(h->loadedAtBottom());
        // Clearing takes the item out of its block but doesn't destroy it. It can still be found
        // by its uid, and the next slice can put it back.
        QVERIFY(w.item("m1")->detached());

        h->addNewerSlice({"m1"});
        const QString empty = logged([&] { h->getReadyFor(""); });
        QVERIFY(!empty.contains("is ready for")); // the bottom is loaded
        // Opens the bottom, which turns the same empty uid from ready into not ready. Callers that
        // want a jump to the newest messages need this step first, as randomRun does.
        h->setNewLoaded(false);
        const QString jump = logged([&] { h->getReadyFor(""); });
        QCOMPARE(jump.count("is ready for  , but false"), 1);
        // After the jump both ends are open and the width is back to 0, so the next slice is
        // treated as the first one of a history that has not been laid out.
        QVERIFY(!h->loadedAtBottom());
        QVERIFY(!h->loadedAtTop());
        QCOMPARE(h->getLastWidth(), 0);
    }

    void unreadCountAndShowFrom() {
        Stored w;
        History *h = w.h();
        h->setWidth(400);
        h->addNewMessage(w.store("m1", dayMs(0, 9)), NewMessageLast);
        h->addNewMessage(w.store("m2", dayMs(0, 10)), NewMessageLast);
        h->setUnreadCount(1, false);
        // With one unread message the newest incoming one is where reading starts, and the read
        // mark moves to its time. Everything before that time counts as read.
        QCOMPARE(h->getShowFrom(), w.item("m2"));
        QCOMPARE(h->getBoxReadBefore(), dayMs(0, 10));
        QVERIFY(!w.item("m1")->unread()); // older than the read mark

        // The read mark older than the three newest incoming: the oldest of them.
        Stored v;
        History *g = v.h();
        for (int i = 0; i < 5; ++i) {
            g->addNewMessage(v.store(QString("m%1").arg(i), dayMs(0, 8 + i)), NewMessageLast);
        }
        // The messages are at 8, 9, 10, 11 and 12 o'clock. The mark at 9 leaves out "m0" and also
        // "m1", which lies exactly on it, so "m2" at 10 is the oldest one newer than the mark.
        g->setBoxReadBefore(dayMs(0, 9));
        g->updateShowFrom();
        QCOMPARE(g->getShowFrom(), v.item("m2"));
        // Forgets the former choice, so the result below has to come from the new mark. With a
        // mark of 0 all five messages are newer, and the search runs back to "m0".
        g->setShowFrom(nullptr);
        g->setBoxReadBefore(0);
        g->updateShowFrom();
        QCOMPARE(g->getShowFrom(), v.item("m0"));
        // An outgoing message is a candidate only as the newest.
        g->setShowFrom(nullptr);
        g->addNewMessage(v.store("o1", dayMs(0, 20), Xmpp::Message::Send), NewMessageLast);
        // The mark at 11 leaves "m4" at 12 and the outgoing "o1" at 20. The incoming "m4" is the
        // older of the two and is chosen; "m3" lies exactly on the mark and is left out.
        g->setBoxReadBefore(dayMs(0, 11));
        g->updateShowFrom();
        QCOMPARE(g->getShowFrom(), v.item("m4"));
    }

    void unreadBar() {
        Stored w;
        History *h = w.h();
        h->setWidth(400);
        for (int i = 0; i < 6; ++i) {
            h->addNewMessage(w.store(QString("m%1").arg(i), dayMs(0, 8 + i)), NewMessageLast);
        }
        h->setUnreadCount(5, false);
        h->setShowFrom(w.item("m1"));
        h->addUnreadBar();
        HistoryUnreadBar *bar = h->getUnreadBar();
        QVERIFY(bar);
        QCOMPARE(bar->text(), QString("5 unread messages"));
        // A reference to the block's own vector, not a copy. The bar is an ordinary entry there,
        // placed directly before the show-from item, so it takes part in indexes and heights like
        // a message.
        const QVector<HistoryItem *> &items = h->blockss()[1]->items;
        QCOMPARE(items.indexOf(bar) + 1, items.indexOf(w.item("m1")));
        QCOMPARE(checkInvariants(h), QString());
        h->addUnreadBar(); // one bar only
        QCOMPARE(h->getUnreadBar(), bar);

        // Reading to 0 freezes the bar instead of removing it. From then on its text keeps the 5
        // it was made with, even when a new count of 3 arrives, so the mark doesn't change under
        // the reader.
        h->setUnreadCount(0, false);
        QVERIFY(bar->frozen());
        h->setUnreadCount(3, false);
        QCOMPARE(bar->text(), QString("5 unread messages"));

        // An outgoing message at the bottom takes the bar away.
        h->addNewMessage(w.store("o1", dayMs(0, 20), Xmpp::Message::Send), NewMessageUnread);
        QCOMPARE(h->getUnreadBar(), nullptr);
        QCOMPARE(checkInvariants(h), QString());
    }

    void inboxRead() {
        Stored w;
        History *h = w.h();
        h->addNewMessage(w.store("m1", dayMs(0, 9)), NewMessageLast);
        h->addNewMessage(w.store("m2", dayMs(0, 10)), NewMessageLast);
        Xmpp::Peer *peer = h->getPeer();
        // The peer keeps its own last message and unread number beside the history's count. Both
        // numbers are set to 2 so that the checks can tell whether inboxRead clears them both.
        peer->setLastMessage("m2");
        h->setUnreadCount(2, false);
        peer->setUnreadNumber(2);
        w.log.clear();
        // The uid passed in is not in the registry, so the call falls back on the peer's last
        // message. It returns that uid and moves the read mark to that message's time, 10 o'clock.
        QCOMPARE(h->inboxRead("not-stored"), QString("m2"));
        QCOMPARE(h->getUnreadCount(), 0);
        QCOMPARE(peer->unreadNumber(), 0u);
        QCOMPARE(h->getBoxReadBefore(), dayMs(0, 10));
        QCOMPARE(w.log.count("historyToDown u1"), 1);
        QCOMPARE(w.log.count("notifyClear u1"), 1);

        // With no last message to fall back on either, the result is an empty uid.
        peer->setLastMessage(QString());
        QCOMPARE(h->inboxRead("not-stored"), QString());
    }

    void pagingQueries() {
        Stored w;
        History *h = w.h();
        // An empty history answers with 0 and an empty uid, which callers have to tell apart from
        // a real position.
        QCOMPARE(h->minMsgSeqNo(), 0);
        QCOMPARE(h->maxMsgUid(), QString());
        Xmpp::Message *tips = w.store("t0", dayMs(0, 8));
        // The type is set before the message is added, because the item is made from the message
        // at that point.
        tips->setType(Xmpp::Message::Tips);
        h->addNewMessage(tips, NewMessageLast);
        Xmpp::Message *first = w.store("m1", dayMs(0, 9));
        h->addNewMessage(first, NewMessageLast);
        Xmpp::Message *second = w.store("m2", dayMs(1, 9));
        second->setSeqNo(42);
        h->addNewMessage(second, NewMessageLast);
        // Neither "t0" nor "m1" has been given a number yet, and both are older than "m2". They
        // are passed over, so the smallest number is the 42 of the newest message and not a 0.
        QCOMPARE(h->minMsgSeqNo(), 42);
        // A numbered tip counts: a window of tips alone still asks below them.
        tips->setSeqNo(7);
        // The number was set after the item had been added, so the query has to look at the
        // message's present number and can't rely on one remembered from the time of adding.
        QCOMPARE(h->minMsgSeqNo(), 7);
        QCOMPARE(h->maxMsgUid(), QString("m2"));
        // The oldest and newest queries accept tips as well as messages, which is why "t0" is the
        // answer here and its time, 8 o'clock, is the oldest timestamp.
        QCOMPARE(h->oldestMsgOrTipsUUId(), QString("t0"));
        QCOMPARE(h->newestMsgOrTipsUUId(), QString("m2"));
        QCOMPARE(h->oldestMsgTimestamp(), dayMs(0, 8));
    }

    // Removal: day separators, the first date block, the bar and the heights.
    void removal_data() {
        QTest::addColumn<QStringList>("setup"); // uid@day:hour, "bar>uid" puts the bar
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QStringList>("expected");
        // The rows cover what can stand beside the removed item. In this one "b" is alone on
        // 2026-03-02, so its separator goes with it, and "c" keeps its own since its day still
        // differs from that of "a".
        QTest::newRow("only message of a day")
            << QStringList{"a@0:9", "b@1:9", "c@2:9"} << "b"
            << QStringList{"date 2026-03-01", "msg a", "date 2026-03-03", "msg c"};
        QTest::newRow("one of two keeps the separator")
            << QStringList{"a@0:9", "b@1:9", "c@1:10"} << "b"
            << QStringList{"date 2026-03-01", "msg a", "date 2026-03-02", "msg c"};
        QTest::newRow("oldest day goes, the next heads the list")
            << QStringList{"a@0:9", "b@1:9", "c@1:10"} << "a"
            << QStringList{"date 2026-03-02", "msg b", "msg c"};
        QTest::newRow("last message empties the history")
            << QStringList{"a@0:9"} << "a" << QStringList{};
        QTest::newRow("before the bar, same day after it")
            << QStringList{"a@0:9", "b@0:10", "bar>c", "c@0:11"} << "b"
            << QStringList{"date 2026-03-01", "msg a", "bar 1", "msg c"};
        // Without "b" nothing would follow the bar, and a bar with nothing unread below it has no
        // meaning, so both go.
        QTest::newRow("the bar would be last: it goes too")
            << QStringList{"a@0:9", "bar>b", "b@0:10"} << "b"
            << QStringList{"date 2026-03-01", "msg a"};
        // The separator of 2026-03-02 goes with "b" but the bar stays, since "c" still follows it.
        // The separator of 2026-03-03 then comes after the bar.
        QTest::newRow("the only message after the bar of a new day")
            << QStringList{"a@0:9", "bar>b", "b@1:9", "c@2:9"} << "b"
            << QStringList{"date 2026-03-01", "msg a", "bar 1", "date 2026-03-03", "msg c"};
    }
    void removal() {
        QFETCH(QStringList, setup);
        QFETCH(QString, remove);
        QFETCH(QStringList, expected);
        Stored w;
        History *h = w.h();
        h->setWidth(400);
        QString barBefore;
        // The bar entry is only noted here and applied after the loop, because its message must be
        // in the list first. Its place in the setup row is for the reader alone.
        for (const QString &entry : setup) {
            if (entry.startsWith("bar>")) {
                barBefore = entry.mid(4);
                continue;
            }
            // "b@1:9" splits into the uid "b", day 1 and hour 9, which is 9 o'clock on 2026-03-02.
            const QString uid = entry.section('@', 0, 0);
            const int day = entry.section('@', 1).section(':', 0, 0).toInt();
            const int hour = entry.section(':', 1).toInt();
            h->addNewMessage(w.store(uid, dayMs(day, hour)), NewMessageLast);
        }
        if (!barBefore.isEmpty()) {
            h->setUnreadCount(1, false);
            h->setShowFrom(w.item(barBefore));
            h->addUnreadBar();
            QVERIFY(h->getUnreadBar());
        }
        // Checked before the removal too, so that a fault in the setup isn't taken for one in the
        // removal.
        QCOMPARE(checkInvariants(h), QString());
        w.item(remove)->destroy();
        QCOMPARE(kinds(h), expected);
        QCOMPARE(checkInvariants(h), QString());
        // Once the last message is gone the first date block goes as well, so an empty history has
        // no height at all.
        if (expected.isEmpty()) QCOMPARE(h->getHeight(), 0);
        // Destroying also ends the lookup by uid. A pointer left there would lead to freed memory.
        QCOMPARE(w.item(remove), nullptr);
    }

    // An item deleted while in its block (not destroyed) leaves the list without a call into
    // the concrete item, which is gone by then.
    void deleteInBlock() {
        Stored w;
        History *h = w.h();
        h->setWidth(400);
        h->addNewMessage(w.store("a", dayMs(0, 9)), NewMessageLast);
        h->addNewMessage(w.store("b", dayMs(0, 10)), NewMessageLast);
        // A plain delete reaches the list from the base class destructor, where virtual calls no
        // longer get to the derived item. The list can therefore use no more than the data of the
        // base class.
        delete w.item("b");
        QCOMPARE(kinds(h), (QStringList{"date 2026-03-01", "msg a"}));
        QCOMPARE(checkInvariants(h), QString());
        // The second delete covers the other branch: the last message takes the separator with it
        // and leaves an empty history of height 0.
        delete w.item("a");
        QVERIFY(h->isEmpty());
        QCOMPARE(h->getHeight(), 0);
    }

    // A history without its first date block: logged, the item still goes.
    void removalFromBadHistory() {
        Stored w;
        History *h = w.h();
        h->setWidth(400);
        h->addNewMessage(w.store("a", dayMs(0, 9)), NewMessageLast);
        w.store("b", dayMs(0, 10));
        h->addNewerSlice({"b"});
        // The slice makes a block of its own even on the same day: the first date block, the block
        // of "a" and the block of "b".
        QCOMPARE(h->blockss().size(), 3);
        auto &blocks = const_cast<QList<HistoryBlock *> &>(h->blockss());
        // Takes the block out of the list before deleting it, so the list holds no pointer to
        // freed memory. The const_cast is needed because the history offers no way to reach this
        // state. With the list broken on purpose, the case ends without checkInvariants.
        delete blocks.takeFirst();
        h->geomResize(401);
        // The removal meets the missing date block, logs it once and still frees "b". The error
        // must not stop the item from going.
        const QString text = logged([&] { w.item("b")->destroy(); });
        QCOMPARE(text.count("App Error: Found bad history, with no first date block: 1"), 1);
        QCOMPARE(w.item("b"), nullptr);
        QCOMPARE(h->getHeight(), 0);
    }

    void removalCounts_data() {
        // The enum values travel as int, a type that Qt Test can store in a column without a
        // registered meta type, and are cast back when the messages are made.
        QTest::addColumn<int>("dir");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("left");
        QTest::newRow("unread incoming")
            << int(Xmpp::Message::Recv) << int(Xmpp::Message::Unread) << 2;
        QTest::newRow("read incoming") << int(Xmpp::Message::Recv) << int(Xmpp::Message::Read) << 3;
        QTest::newRow("outgoing") << int(Xmpp::Message::Send) << int(Xmpp::Message::Unread) << 3;
    }
    // The unread count follows a removed unread incoming message once, and the separator of
    // its day that goes with it counts nothing.
    void removalCounts() {
        QFETCH(int, dir);
        QFETCH(int, read);
        QFETCH(int, left);
        Stored w;
        History *h = w.h();
        h->addNewMessage(w.store("a", dayMs(0, 9), Xmpp::Message::Recv, Xmpp::Message::Unread),
                         NewMessageLast);
        // "x" is alone on its day, so its removal also takes that day's separator. If the
        // separator were counted as well, the first row would end at 1 and not 2.
        h->addNewMessage(w.store("x", dayMs(1, 9), Xmpp::Message::MessageDir(dir),
                                 Xmpp::Message::ReadStatus(read)),
                         NewMessageLast);
        h->addNewMessage(w.store("c", dayMs(2, 9), Xmpp::Message::Recv, Xmpp::Message::Unread),
                         NewMessageLast);
        h->getPeer()->setUnreadNumber(3);
        // The count is set to 3 by hand whatever "x" is. A read or an outgoing message must then
        // leave it at 3, while an unread incoming one lowers both the history's count and the
        // peer's number to 2.
        h->setUnreadCount(3, false);
        w.item("x")->destroy();
        QCOMPARE(h->getUnreadCount(), left);
        QCOMPARE(int(h->getPeer()->unreadNumber()), left);
    }

    void destroyEffects_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("stops");
        // Playing and paused still hold the clip and have to be stopped. A clip that is fading out
        // or has reached its end is already on its way out, so no stop is sent.
        QTest::newRow("playing") << int(AudioPlayerState::Playing) << true;
        QTest::newRow("paused") << int(AudioPlayerState::Paused) << true;
        QTest::newRow("fading out") << int(AudioPlayerState::Finishing) << false;
        QTest::newRow("stopped at end") << int(AudioPlayerState::StoppedAtEnd) << false;
    }
    void destroyEffects() {
        QFETCH(int, state);
        QFETCH(bool, stops);
        Stored w;
        History *h = w.h();
        w.factory.mediaOf.insert("v1", {MediaTypeAudio, false});
        Xmpp::Message *voice = w.store("v1", dayMs(0, 9));
        Xmpp::Attachment attachment;
        attachment.setSourceKey("key-1");
        // The attachment is set before the item is made, and its source key comes back in the
        // cancelled transfer below.
        voice->setAttachment(attachment);
        // "m0" is earlier and goes in first, so it is the message left at the bottom once "v1" is
        // gone.
        h->addNewMessage(w.store("m0", dayMs(0, 8)), NewMessageLast);
        h->addNewMessage(voice, NewMessageLast);
        QCOMPARE(h->getOverviewSize(OverviewVoiceMessages), 1);
        // Makes the player report "v1" as its current clip. The state alone then decides whether
        // removing the message stops anything.
        w.services.clipUid = "v1";
        w.services.clipState = state;
        w.log.clear();
        w.item("v1")->destroy();
        QCOMPARE(w.log.count("stopPlayer 4"), stops ? 1 : 0);
        QCOMPARE(w.log.count("stopPlayer 3"), stops ? 1 : 0);
        // The transfer is cancelled and the partial message dropped in each of the four rows,
        // unlike the stop, which depends on the player's state.
        QCOMPARE(w.log.count("cancelTransfer v1 key-1"), 1);
        QCOMPARE(w.log.count("removePartMsgByID v1"), 1);
        QCOMPARE(h->getOverviewSize(OverviewVoiceMessages), 0);
        QCOMPARE(h->getLastMsg(), w.item("m0")); // the bottom was loaded
        // With the bottom open the newest message isn't known, so removing the last item leaves no
        // last message, where the removal above could name "m0".
        h->setNotLoadedAtBottom();
        w.item("m0")->destroy();
        QCOMPARE(h->getLastMsg(), nullptr);
    }

    void replyTexts_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("out");
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("burn");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("text");
        const int image = Xmpp::Message::Image;
        // NAME stands for the sender's nickname, put in by the test. A name appears for an
        // incoming message in a group; one to one it is left out, and one's own message starts
        // with "You" in both.
        QTest::newRow("group picture") << image << false << true << false << ""
                                       << "NAME sent you a picture";
        QTest::newRow("one to one picture") << image << false << false << false << ""
                                            << "sent you a picture";
        QTest::newRow("own picture") << image << true << true << false << ""
                                     << "You sent a picture";
        // The burn mark is looked at before the type, so the preview doesn't give away that the
        // hidden message is a card.
        QTest::newRow("burn wins") << int(Xmpp::Message::Card) << false << false << true << ""
                                   << "sent you a self-destroy message";
        // Line breaks are removed without a space in their place, so "one\r\ntwo" becomes
        // "onetwo". The markup in the text is left as it is.
        QTest::newRow("text without breaks")
            << int(Xmpp::Message::Text) << false << false << false << "one\r\ntwo\nthree [b]x[/b]"
            << "onetwothree [b]x[/b]";
        QTest::newRow("card") << int(Xmpp::Message::Card) << true << false << false << ""
                              << "You sent a card";
        QTest::newRow("vote in a group")
            << int(Xmpp::Message::GroupVote) << false << true << false << ""
            << "NAME started a vote";
        // The first title stands for the whole list; the second article doesn't show.
        QTest::newRow("articles") << int(Xmpp::Message::ChannelArticle) << false << false << false
                                  << R"([{"title":"Hello"},{"title":"x"}])"
                                  << "[Channel]Hello";
        QTest::newRow("articles in a group") << int(Xmpp::Message::ChannelArticle) << false << true
                                             << false << R"([{"title":"Hello"}])"
                                             << "NAME: [Channel]Hello";
        QTest::newRow("no articles")
            << int(Xmpp::Message::ChannelArticle) << false << false << false << "[]"
            << "";
        // The title is trimmed at both ends. Without one, as in the next row, the "[Share]" label
        // stands alone.
        QTest::newRow("share") << int(Xmpp::Message::Share) << false << false << false
                               << R"({"ov_share_web_title":"  Page  "})"
                               << "[Share]Page";
        QTest::newRow("share without title")
            << int(Xmpp::Message::Share) << false << false << false << "{}"
            << "[Share]";
        QTest::newRow("tips") << int(Xmpp::Message::Tips) << false << false << false << ""
                              << "";
    }
    void replyTexts() {
        QFETCH(int, type);
        QFETCH(bool, out);
        QFETCH(bool, group);
        QFETCH(bool, burn);
        QFETCH(QString, content);
        QFETCH(QString, text);
        Stored w;
        // "u2" is the sender of the incoming rows, so NAME becomes "Ann" there. "u3" has no
        // nickname and is the sender of the outgoing rows.
        w.addUser("u2")->setNickname(QStringLiteral("Ann"));
        w.addUser("u3");
        Xmpp::Group passed("u2_7");
        Xmpp::peerData()->addGroup(&passed, false);
        Xmpp::Message *m = w.store("r1", dayMs(0));
        // The message was stored under "u1" and is moved to its chat here. The reply texts look it
        // up by its own uid, so the fields set below are what they read.
        m->setWith(group ? "u2_7" : "u2");
        m->setSrc(out ? "u3" : "u2");
        m->setDir(out ? Xmpp::Message::Send : Xmpp::Message::Recv);
        m->setType(Xmpp::Message::ChatMessageType(type));
        m->setContent(content);
        if (burn) m->setBurnType(Xmpp::Message::BurnShould);
        QCOMPARE(gInReplyText("r1"), text.replace("NAME", "Ann"));
        // The forward text is expected to match the reply text in each row, so a change to one has
        // to be made in the other.
        QCOMPARE(gFrowardText("r1"), gInReplyText("r1"));
        QCOMPARE(gInReplyText("unknown"), QString());
        QCOMPARE(gIsMedia("r1"), type == Xmpp::Message::Image);
        QVERIFY(!gHasReplyPreview("r1")); // no thumbnail
    }

    // A video's bar picture is made here from its loaded thumbnail, at the bar's height.
    void videoReplyPreview_data() {
        QTest::addColumn<QSize>("thumb");
        QTest::addColumn<QSize>("preview");
        const int bar = st::msgReplyBarSize.height();
        // The height is scaled to the bar and the width follows in proportion. With a bar of 30, a
        // thumbnail of 120 by 60 gives 60 by 30, and one of 30 by 90 gives 10 by 30.
        QTest::newRow("wide") << QSize(bar * 4, bar * 2) << QSize(bar * 2, bar);
        QTest::newRow("tall") << QSize(bar, bar * 3) << QSize(bar / 3, bar);
    }
    void videoReplyPreview() {
        QFETCH(QSize, thumb);
        QFETCH(QSize, preview);
        QPixmap pixels(thumb);
        pixels.fill(Qt::red);
        const ImagePtr image(pixels, "PNG");
        // The test takes over the image behind the pointer and deletes it at the end. It is
        // declared outside the inner scope, so the world that shows it as a thumbnail is gone
        // first.
        std::unique_ptr<Image> owned(image.get());
        {
            Stored w;
            Xmpp::Message *m = w.store("v1", dayMs(0));
            m->setType(Xmpp::Message::Video);
            QVERIFY(gIsMedia("v1"));
            QVERIFY(!gHasReplyPreview("v1"));
            // Without a thumbnail the call still returns an image that can be asked, a null one,
            // and not a pointer that would crash here.
            QVERIFY(gReplyPreview("v1")->isNull());
            App::video("v1")->thumb = image;
            QVERIFY(gHasReplyPreview("v1"));
            const ImagePtr made = gReplyPreview("v1");
            QVERIFY(!made->isNull());
            QCOMPARE(QSize(made->width(), made->height()), preview);
            // Asking again gives the same image object, so the scaling is done once and not for
            // each repaint.
            QCOMPARE(gReplyPreview("v1").get(), made.get()); // made once
        }
    }

    void options() {
        // Fills in the limits that depend on the style, so it has to run before these sets are
        // used.
        historyInit();
        const TextParseOptions *sets[] = {&_textNameOptions,          &_textDlgOptions,
                                          &_historyTextOptions,       &_historyBotOptions,
                                          &_historyTextNoMonoOptions, &_historyBotNoMonoOptions,
                                          &_webpageTitleOptions,      &_webpageDescriptionOptions,
                                          &_historySrvOptions};
        // Paired with the list above by position: the seventh value, 5, belongs to
        // _webpageTitleOptions. A new set needs an entry in both arrays and a higher bound in the
        // loop.
        const int flags[] = {0, 0, 0x57, 0x7F, 0x1F, 0x3F, 5, 7, 0x1F};
        for (int i = 0; i < 9; ++i) QCOMPARE(sets[i]->flags, flags[i]);
        const int w =
            st::msgMaxWidth - st::msgPadding.left() - st::msgPadding.right() - st::webPageLeft;
        QCOMPARE(_textNameOptions.maxw, 4096);
        QCOMPARE(_textNameOptions.maxh, 1);
        QCOMPARE(_textDlgOptions.maxw, 2 * st::dlgMaxWidth);
        QCOMPARE(_webpageTitleOptions.maxw, w);
        // The limits are in whole lines of each font: two lines for a title, three for a
        // description.
        QCOMPARE(_webpageTitleOptions.maxh, 2 * st::webPageTitleFont->height);
        QCOMPARE(_webpageDescriptionOptions.maxw, w);
        QCOMPARE(_webpageDescriptionOptions.maxh, 3 * st::webPageDescriptionFont->height);
        QCOMPARE(_historyTextOptions.dir, Qt::LayoutDirectionAuto);
        // Addresses are compared, so the function has to return the shared set itself and not a
        // copy. With no history and no author it falls back on the plain set, not the one for
        // bots.
        QCOMPARE(&itemTextOptions(nullptr, nullptr), &_historyTextOptions);
        QCOMPARE(&itemTextNoMonoOptions(nullptr, nullptr), &_historyTextNoMonoOptions);
    }

    void animations() {
        Stored w;
        History *h = w.h();
        auto *a =
            static_cast<TestItem *>(h->addNewMessage(w.store("a", dayMs(0, 9)), NewMessageLast));
        auto *b =
            static_cast<TestItem *>(h->addNewMessage(w.store("b", dayMs(0, 10)), NewMessageLast));
        a->animates = b->animates = true;
        ItemAnimations *animations = itemAnimations();
        // The first call for an item records its start and returns 0; later calls return the time
        // since then. "a" starts at 1000, so 1250 gives 250, whatever "b" does with its own start
        // at 1100.
        QCOMPARE(animations->animate(a, 1000), quint64(0));
        QVERIFY(animations->animating());
        QCOMPARE(animations->animate(b, 1100), quint64(0));
        QCOMPARE(animations->animate(a, 1250), quint64(250));
        w.log.clear();
        // A single step of the timer asks each running item for one repaint.
        _env->step(10);
        QCOMPARE(w.log.count("msgUpdated u1 a"), 1);
        QCOMPARE(w.log.count("msgUpdated u1 b"), 1);
        // An item that says it no longer animates drops out at the next step, while "b" keeps the
        // timer running.
        a->animates = false;
        _env->step(10);
        QVERIFY(animations->animating());
        b->destroy(); // leaves the map
        QVERIFY(!animations->contains(b));
        // "a" dropped out at its last step and "b" with its removal, so this step finds nothing
        // left and the timer stops.
        _env->step(10);
        QVERIFY(!animations->animating());
    }

    void gifHooks() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.gif");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(TestSupport::gifOnScreen(4, 4, 3));
        // Closed before playing, so that the bytes are on disk when the player opens the path. The
        // directory is declared first and therefore outlives the world that plays from it.
        file.close();
        Stored w;
        History *h = w.h();
        auto *a =
            static_cast<TestItem *>(h->addNewMessage(w.store("a", dayMs(0, 9)), NewMessageLast));
        auto *b =
            static_cast<TestItem *>(h->addNewMessage(w.store("b", dayMs(0, 10)), NewMessageLast));
        startGif(a, path);
        QCOMPARE(gifItem(), a);
        startGif(a, path); // again on the same item: stops
        QCOMPARE(gifItem(), nullptr);
        startGif(a, path);
        // Hands the running picture from "a" to "b" without stopping it, as when an item is
        // replaced by another in its place.
        itemReplacedGif(a, b);
        QCOMPARE(gifItem(), b);
        // Read after the hand-over, which may itself have changed the number, so that the
        // comparison below covers the removal alone.
        const int dims = b->dims;
        itemRemovedGif(b);
        QCOMPARE(gifItem(), nullptr);
        QCOMPARE(b->dims, dims); // the removed item is not touched
        // The links play through the same player.
        HistoryLinkItems links;
        QCOMPARE(links.itemPeerName(a), QString("u1"));
        links.startGif(a, path);
        QCOMPARE(gifItem(), a);
        a->destroy(); // the player lets go of a freed item
        QCOMPARE(gifItem(), nullptr);
    }

    // Random add, older and newer slices, removal, clearing and reading keep every
    // invariant, checked against a model of the days and separators in a python3 script.
    void randomRun() {
        // HISTORY_SEED repeats a failed run.
        const quint32 seed = qEnvironmentVariableIsSet("HISTORY_SEED")
                                 ? quint32(qEnvironmentVariable("HISTORY_SEED").toUInt())
                                 : QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        Stored w;
        History *h = w.h();
        h->setWidth(400);
        int next = 0;
        // shown and itemDays grow together at each snapshot, so equal indexes belong to the same
        // moment.
        QStringList log, shown, itemDays;
        // Stored messages of 40 days, a few an hour apart each; the history pages in them.
        QStringList all;
        for (int d = 0; d < 40; ++d) {
            // A day gets 0 to 3 messages, so some days are empty and the list also has to place
            // separators across gaps. The uids go into all oldest first, and the paging below
            // relies on that order.
            const int n = int(random.bounded(4));
            for (int i = 0; i < n; ++i) {
                const QString uid = QString("s%1").arg(next++);
                w.store(uid, dayMs(d, 6 + i),
                        random.bounded(3) ? Xmpp::Message::Recv : Xmpp::Message::Send,
                        random.bounded(2) ? Xmpp::Message::Read : Xmpp::Message::Unread);
                all << uid;
            }
        }
        // Start from the middle: older pages before it, newer after.
        int low = all.size() / 2, high = low;
        h->setNewLoaded(false);
        for (int op = 0; op < 10000; ++op) {
            const int kind = int(random.bounded(7));
            QString entry;
            if (kind == 0 && low > 0) {
                // Up to 30 at a time, so pages fall on both sides of the 25 that decides whether
                // the top counts as loaded.
                const int n = qMin(low, 1 + int(random.bounded(30)));
                const QStringList page = all.mid(low - n, n);
                h->addOlderSlice(w.slice(page));
                low -= n;
                entry = "older " + page.join(',');
            } else if (kind == 1 && h->loadedAtBottom() == false) {
                // Once high reaches the end n is 0, and the empty slice is what marks the bottom
                // as loaded. A short page can do so earlier, which leaves the rest unpaged until
                // the next clear.
                const int n = qMin(all.size() - high, 1 + int(random.bounded(30)));
                const QStringList page = all.mid(high, n);
                h->addNewerSlice(w.slice(page));
                high += n;
                entry = "newer " + page.join(',');
            } else if (kind == 2 && !h->isEmpty()) {
                // Messages and the bar go; separators only with them.
                const QVector<HistoryItem *> &items =
                    h->blockss()[1 + int(random.bounded(h->blockss().size() - 1))]->items;
                // Block 0 with the first date is left out of the choice. The pick needs a second
                // block and at least one item in each block, which holds as long as the invariants
                // do.
                HistoryItem *item = items[int(random.bounded(items.size()))];
                if (item->type() == HistoryItemDate) continue;
                // The uid is copied first because the item is gone after the next line.
                entry = "remove " + item->uuid();
                item->destroy();
            } else if (kind == 3 && (random.bounded(20) == 0 || h->getHeight() > 6000)) {
                // A jump to the bottom: the list pages again from the middle.
                h->setNewLoaded(false);
                h->getReadyFor("");
                low = high = all.size() / 2;
                entry = "clear";
            } else if (kind == 4) {
                // Counts from 0 to 3, so this covers freezing the bar as well as placing one.
                h->setUnreadCount(int(random.bounded(4)), false);
                h->updateShowFrom();
                h->addUnreadBar();
                entry = "read";
            } else if (kind == 5 && h->loadedAtBottom()) {
                const QString uid = QString("n%1").arg(next++);
                // Later than the 40 stored days, and a day further on for every five uids: next 63
                // gives day 52, next 65 day 53. These messages don't go into all, so after a clear
                // they don't come back by paging.
                const qint64 ms = dayMs(40 + next / 5, 6);
                h->addNewMessage(
                    w.store(uid, ms, random.bounded(2) ? Xmpp::Message::Recv : Xmpp::Message::Send),
                    NewMessageUnread);
                entry = "add " + uid;
            } else if (kind == 6) {
                h->inboxRead(QString());
                entry = "inbox";
            }
            // An empty entry means that the step's condition didn't hold and the list wasn't
            // touched, so there is nothing new to check.
            if (entry.isEmpty()) continue;
            log << entry;
            if (qEnvironmentVariableIsSet("HISTORY_TRACE")) {
                qDebug().noquote() << entry << "\n" << dump(h).join('\n');
            }
            // Checked after each step that did something, so a break is reported at the step that
            // caused it, with the seed that repeats the run.
            const QString broken = checkInvariants(h);
            if (!broken.isEmpty()) {
                QFAIL(qPrintable(
                    QString("seed %1, step %2 (%3): %4").arg(seed).arg(op).arg(entry, broken)));
            }
            // One snapshot per hundred steps, and fewer when such a step did nothing, so there are
            // at most 100.
            if (op % 100 == 0) {
                shown << modelDays(h);
                itemDays << itemDaysOf(h);
            }
        }
        // One run of the reference for all the snapshots.
        const QStringList model = runModel(itemDays);
        // Compared before the loop because the lines are matched by index. A script that failed to
        // run gives no lines and is caught here.
        QCOMPARE(model.size(), shown.size());
        for (int i = 0; i < shown.size(); ++i) {
            QVERIFY2(shown[i] == model[i], qPrintable(QString("seed %1, snapshot %2: %3 vs %4")
                                                          .arg(seed)
                                                          .arg(i)
                                                          .arg(shown[i], model[i])));
        }
    }

private:
    // The list as "D" for a separator's day and "m" for an item, skipping the bar.
    static QString modelDays(const History *h) {
        // Two messages on March 1 and one on March 3 give "D2026-03-01 2026-03-01 2026-03-01
        // D2026-03-03 2026-03-03": a separator has its day after the D, an item its day alone.
        QStringList out;
        for (const HistoryBlock *block : h->blockss()) {
            for (const HistoryItem *item : block->items) {
                if (item->type() == HistoryItemDate) {
                    out << "D" + item->date().date().toString(Qt::ISODate);
                } else if (item->type() != HistoryItemUnreadBar) {
                    out << item->date().date().toString(Qt::ISODate);
                }
            }
        }
        return out.join(' ');
    }
    // The days of the message and tips items, oldest first.
    static QString itemDaysOf(const History *h) {
        // The same list gives "2026-03-01 2026-03-01 2026-03-03". Separators are left out, since
        // working them out again is the script's task.
        QStringList days;
        for (const HistoryBlock *block : h->blockss()) {
            for (const HistoryItem *item : block->items) {
                if (item->type() == HistoryItemMessage || item->type() == HistoryItemTips) {
                    days << item->date().date().toString(Qt::ISODate);
                }
            }
        }
        return days.join(' ');
    }
    // The lists the reference script builds from the items' days, one per snapshot.
    static QStringList runModel(const QStringList &itemDays) {
        QProcess python;
        python.start("python3", {TESSALY_DAY_MODEL});
        python.waitForStarted();
        // One line per snapshot, where an empty history is an empty line. The newline at the end
        // closes the last one.
        python.write(itemDays.join('\n').toUtf8() + "\n");
        // Gives the script the end of its input; one that reads up to there would otherwise wait
        // until waitForFinished times out.
        python.closeWriteChannel();
        python.waitForFinished();
        QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n');
        // Takes away just the empty piece after the final newline. "a\n\n" splits into "a", "" and
        // "", and one empty line has to stay, as it stands for an empty history.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        for (QString &line : lines) line = line.trimmed();
        return lines;
    }

    // Null until initTestCase. By then _workingDir has been constructed, so the environment starts
    // inside the temporary directory.
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    TestSupport::TempWorkingDir _workingDir;
};

// Supplies main(). Because the Q_OBJECT class is defined in a source file, its moc output has to
// be included below, or the link would fail for want of the meta object.
QTEST_MAIN(HistoryPagingTest)

#include "tst_historypaging.moc"
