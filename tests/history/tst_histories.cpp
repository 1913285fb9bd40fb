// The registry of histories and one conversation's history: unread totals and mute, the
// chat-list key, the last message, the overview indexes, item intake at the bottom with day
// separators, layout and clearing. Every case ends with the invariant checker.

#include "HistoryWorld.h"

#include "app/ItemRegistry.h"
#include "session/login/sessionstate.h"
#include "session/registry/Messages.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

using namespace HistoryWorld;

namespace {
DialogRow *const kRow = reinterpret_cast<DialogRow *>(quintptr(0x10));

// The totals the window's counter would read each time it is told.
class CounterHost : public RecordingHost {
public:
    CounterHost() : RecordingHost(&_log) {}
    void updateCounter() override { told << App::historyRegistry()->unreadFull(); }
    QList<int> told;

private:
    TestSupport::CallLog _log;
};
} // namespace

class HistoriesTest : public QObject {
    Q_OBJECT

private slots:
    // First: the process-wide sequence is fresh only once per run.
    void sortKeyFirstSequence() {
        const QDateTime date = QDateTime::fromSecsSinceEpoch(1000);
        const quint64 key = dialogPosFromDate(date, 0);
        QCOMPARE(key & 0xFFFF, quint64(0x8001));
        QCOMPARE((key >> 16) & 0xFFFFFFFFULL, quint64(1000));
    }

    void sortKeyOrder() {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000);
        const quint64 first = dialogPosFromDate(now, 0);
        const quint64 second = dialogPosFromDate(now, 0);
        QVERIFY(second > first); // the later placed sorts higher
        const quint64 self = dialogPosFromDate(QDateTime::fromSecsSinceEpoch(0), 0xFFFF);
        const quint64 pinned = dialogPosFromDate(QDateTime::fromSecsSinceEpoch(0xFFFFFFFFLL), 10);
        const quint64 plain = dialogPosFromDate(QDateTime::fromSecsSinceEpoch(0xFFFFFFFFLL), 0);
        QVERIFY(self > pinned);
        QVERIFY(pinned > plain);
        QCOMPARE(self >> 48, quint64(0xFFFF));
        // Out of range dates are clamped, never negative or wrapped.
        const quint64 before = dialogPosFromDate(QDateTime::fromSecsSinceEpoch(-5), 0);
        QCOMPARE((before >> 16) & 0xFFFFFFFFULL, quint64(0));
        const quint64 after = dialogPosFromDate(QDateTime::fromSecsSinceEpoch(1LL << 40), 0);
        QCOMPARE((after >> 16) & 0xFFFFFFFFULL, quint64(0xFFFFFFFFULL));
        QCOMPARE(after >> 48, quint64(0));
    }

    // 1,000 random dates (some before 1970 or after 2106) with all three top orders: the
    // order of the keys agrees with the reference's.
    void sortKeyAgainstReference() {
        QRandomGenerator random(69);
        QStringList rows;
        std::vector<std::pair<quint64, int>> keys;
        const int tops[] = {0, 10, 0xFFFF};
        for (int i = 0; i < 1000; ++i) {
            const int top = tops[random.bounded(3)];
            // Many share a second, so the sequence decides among them.
            const qint64 seconds = random.bounded(10) == 0
                                       ? qint64(random.bounded(2)) * (1LL << 33) - 5
                                       : 1700000000 + random.bounded(50);
            const quint64 key = dialogPosFromDate(QDateTime::fromSecsSinceEpoch(seconds), top);
            keys.emplace_back(key, i);
            rows << QStringLiteral("%1 %2 %3 %4").arg(i).arg(top).arg(seconds).arg(key & 0xFFFF);
        }
        std::sort(keys.begin(), keys.end(), [](auto a, auto b) { return a.first > b.first; });
        QStringList ours;
        for (const auto &key : keys) ours << QString::number(key.second);

        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral(TESSALY_DIALOG_KEYS)});
        QVERIFY(python.waitForStarted());
        python.write(rows.join('\n').toUtf8());
        python.closeWriteChannel();
        QVERIFY(python.waitForFinished());
        QCOMPARE(python.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), ours.join(' '));
    }

    void registryTotals() {
        World world;
        world.addUser("u1", 3, true);
        world.addUser("u2", 0, false);
        History *h1 = world.histories->findOrInsert("u1", 0);
        QCOMPARE(h1->getUnreadCount(), 0);
        QCOMPARE(world.histories->unreadTotal, 0);
        QCOMPARE(world.histories->findOrInsert("u1", 7), h1); // an existing one is unchanged
        QCOMPARE(h1->getUnreadCount(), 0);

        History *h2 = world.histories->findOrInsert("u2", 4);
        QCOMPARE(h2->getUnreadCount(), 4);
        QCOMPARE(world.histories->unreadTotal, 4);
        QCOMPARE(world.histories->unreadMutedTotal, 4);

        h1->setUnreadCount(2, false);
        h1->setMute(true);
        h1->setMute(true);
        QCOMPARE(world.histories->unreadMutedTotal, 6);
        h1->setMute(false);
        QCOMPARE(world.histories->unreadMutedTotal, 4);

        // A removed history takes its detached items with it: none is left to reach back.
        h1->addNewMessage(world.message("x", "u1", dayMs(0)), NewMessageExisting);
        QVERIFY(App::histItemById("u1", "x"));

        world.histories->remove("nobody");
        QCOMPARE(world.histories->find("nobody"), nullptr);
        world.histories->remove("u1");
        QCOMPARE(world.histories->find("u1"), nullptr);
        QCOMPARE(App::histItemById("u1", "x"), nullptr);
        // The removed history's count went with it.
        QCOMPARE(world.histories->unreadTotal, 4);

        // Without a peer: an empty list whose count never changes.
        History *none = world.histories->findOrInsert("u99", 5);
        QCOMPARE(none->getPeer(), nullptr);
        QCOMPARE(none->getUnreadCount(), 0);
    }

    // The window's counter reads the totals when it is told, so it is told once the count a
    // new history starts with is the caller's: a history asked for again for a group
    // disbanded with an unread message started from the group's stored count and dropped it
    // unannounced, leaving "Tessaly (1)" in the title with no unread row.
    void counterToldTheSettledCount_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("given");
        QTest::newRow("stored count dropped") << 1 << 0;
        QTest::newRow("stored count replaced") << 3 << 5;
        QTest::newRow("stored count kept") << 2 << 2;
        QTest::newRow("nothing stored") << 0 << 4;
    }
    void counterToldTheSettledCount() {
        QFETCH(int, stored);
        QFETCH(int, given);
        World world;
        world.addUser("u1", stored, true);
        CounterHost counter;
        ScopedHost useCounter(&counter);
        world.histories->findOrInsert("u1", given);
        QCOMPARE(world.histories->unreadTotal, given);
        QCOMPARE(counter.told.isEmpty() ? 0 : counter.told.last(), given);
    }

    void positionAndLastMessage() {
        World world;
        world.addUser("u1");
        History *h = world.histories->findOrInsert("u1", 0);
        h->setNotLoadedAtBottom();
        HistoryItem *newer =
            h->addNewMessage(world.message("m2", "u1", dayMs(0, 12)), NewMessageLast);
        const quint64 key = h->getPosInDialogs();
        QVERIFY(key);
        QCOMPARE(h->getLastMsg(), newer);

        HistoryItem *older =
            h->addNewMessage(world.message("m1", "u1", dayMs(0, 10)), NewMessageLast);
        QCOMPARE(h->getLastMsg(), newer); // older kept out
        HistoryItem *equal =
            h->addNewMessage(world.message("m3", "u1", dayMs(0, 12)), NewMessageLast);
        QCOMPARE(h->getLastMsg(), newer); // equal kept out
        h->setLastMessage(older, true);
        QCOMPARE(h->getLastMsg(), older); // forced
        Q_UNUSED(equal);

        // With a row, an older date keeps the key but still asks for the row.
        h->setPosInDialogsDate(QDateTime::fromMSecsSinceEpoch(dayMs(5)), true);
        const quint64 placed = h->getPosInDialogs();
        h->getDialogs().insert(QChar(0), kRow);
        world.log.clear();
        h->setPosInDialogsDate(QDateTime::fromMSecsSinceEpoch(dayMs(1)), false);
        QCOMPARE(h->getPosInDialogs(), placed);
        QCOMPARE(world.log.count("createDialog u1"), 1);
        QCOMPARE(checkInvariants(h), QString());
    }

    void overview() {
        World world;
        world.addUser("u1");
        History *h = world.histories->findOrInsert("u1", 0);
        HistoryItem *item =
            h->addNewMessage(world.message("m1", "u1", dayMs(0)), NewMessageExisting);
        QVERIFY(item);
        world.log.clear();
        h->addToOverview(item, OverviewPhotos);
        h->addToOverview(item, OverviewPhotos);
        QCOMPARE(h->getOverviewSize(OverviewPhotos), 1);
        QCOMPARE(world.log.count("mediaOverviewUpdated u1 0"), 1);

        world.log.clear();
        h->eraseFromOverview(OverviewVideos, "m1");
        QVERIFY(world.log.calls().isEmpty());

        h->setOverviewCount(OverviewPhotos, 1);
        h->eraseFromOverview(OverviewPhotos, "m1");
        QCOMPARE(h->getOverviewCount(OverviewPhotos), -1);
        QCOMPARE(h->getOverviewSize(OverviewPhotos), 0);

        QCOMPARE(mediaToOverviewType(MediaTypePhoto), OverviewPhotos);
        QCOMPARE(mediaToOverviewType(MediaTypeVideo), OverviewVideos);
        QCOMPARE(mediaToOverviewType(MediaTypeAudio), OverviewVoiceMessages);
        QCOMPARE(mediaToOverviewType(MediaTypeDocument), OverviewFiles);
        for (int other : {3, 8, 9, 10, 11, 12, 13})
            QCOMPARE(mediaToOverviewType(other), OverviewCount);
    }

    // Items of each media kind reach their overview index when they join the bottom.
    void intakeOverview() {
        World world;
        world.addUser("u1");
        const QList<QPair<int, bool>> kinds = {
            {MediaTypePhoto, false},    {MediaTypeVideo, false},   {MediaTypeAudio, false},
            {MediaTypeDocument, false}, {MediaTypeDocument, true}, {MediaTypeVote, false}};
        for (int i = 0; i < kinds.size(); ++i)
            world.factory.mediaOf.insert(QString::number(i), kinds[i]);
        History *h = world.histories->findOrInsert("u1", 0);
        for (int i = 0; i < kinds.size(); ++i) {
            h->addNewMessage(world.message(QString::number(i), "u1", dayMs(0, 8 + i)),
                             NewMessageLast);
        }
        QCOMPARE(h->getOverviewMsgID(OverviewPhotos, 0), QString("0"));
        QCOMPARE(h->getOverviewMsgID(OverviewVideos, 0), QString("1"));
        QCOMPARE(h->getOverviewMsgID(OverviewVoiceMessages, 0), QString("2"));
        QCOMPARE(h->getOverviewMsgID(OverviewFiles, 0), QString("3"));
        QCOMPARE(h->getOverviewMsgID(OverviewSongs, 0), QString("4"));
        int entries = 0;
        for (int kind = 0; kind < OverviewCount; ++kind) entries += h->getOverviewSize(kind);
        QCOMPARE(entries, 5); // the poll goes nowhere
        QCOMPARE(checkInvariants(h), QString());
    }

    // Stored messages of three days at widths 0 and 400, and five conversations in chat-list
    // order: the self chat, the pinned one, then the plain ones newest first, two of them in
    // the same second in the order they were placed.
    void threeDaysAndFiveConversations() {
        World world;
        Xmpp::setSelf("u10");
        for (const char *name : {"u10", "u11", "u12", "u13", "u14"}) world.addUser(name);
        Xmpp::peerData()->addDialogToTop("u11", false);
        History *h = world.histories->findOrInsert("u12", 0);
        const qint64 times[] = {dayMs(0, 9), dayMs(0, 18), dayMs(1, 7), dayMs(2, 6), dayMs(2, 23)};
        for (int i = 0; i < 5; ++i) {
            h->addNewMessage(world.message(QString("s%1").arg(i), "u12", times[i],
                                           Xmpp::Message::Recv, Xmpp::Message::Read),
                             NewMessageLast);
        }
        QCOMPARE(h->getHeight(), 0);
        QCOMPARE(checkInvariants(h), QString());
        h->geomResize(400);
        QCOMPARE(dump(h), QStringList({"block y=0 h=20", "  date 2026-03-01 y=0 h=20",
                                       "block y=20 h=190", "  msg s0 y=0 h=30",
                                       "  msg s1 y=30 h=30", "  date 2026-03-02 y=60 h=20",
                                       "  msg s2 y=80 h=30", "  date 2026-03-03 y=110 h=20",
                                       "  msg s3 y=130 h=30", "  msg s4 y=160 h=30"}));
        QCOMPARE(checkInvariants(h), QString());
        h->geomResize(0);
        QCOMPARE(h->getHeight(), 0);
        QCOMPARE(checkInvariants(h), QString());

        // The pinned and self chats have older messages than the plain ones.
        world.histories->findOrInsert("u13", 0)->setPosInDialogsDate(
            QDateTime::fromMSecsSinceEpoch(dayMs(3)), false);
        world.histories->findOrInsert("u14", 0)->setPosInDialogsDate(
            QDateTime::fromMSecsSinceEpoch(dayMs(3)), false);
        world.histories->findOrInsert("u11", 0)->setPosInDialogsDate(
            QDateTime::fromMSecsSinceEpoch(dayMs(-5)), false);
        world.histories->findOrInsert("u10", 0)->setPosInDialogsDate(
            QDateTime::fromMSecsSinceEpoch(dayMs(-9)), false);
        QStringList order = {"u10", "u11", "u12", "u13", "u14"};
        std::sort(order.begin(), order.end(), [&](const QString &a, const QString &b) {
            return world.histories->find(a)->getPosInDialogs() >
                   world.histories->find(b)->getPosInDialogs();
        });
        QCOMPARE(order, QStringList({"u10", "u11", "u14", "u13", "u12"}));
        Xmpp::peerData()->removeDialogFromTop("u11", false);
        Xmpp::setSelf(QString());
    }

    void intakeDays() {
        World world;
        world.addUser("u1");
        History *h = world.histories->findOrInsert("u1", 0);
        h->addNewMessage(world.message("a", "u1", dayMs(0, 9)), NewMessageUnread);
        h->addNewMessage(world.message("b", "u1", dayMs(0, 10)), NewMessageUnread);
        QCOMPARE(h->blockss().size(), 2);
        QCOMPARE(h->blockss()[0]->items.size(), 1);
        QCOMPARE(h->blockss()[1]->items.size(), 2);
        QCOMPARE(checkInvariants(h), QString());

        h->addNewMessage(world.message("c", "u1", dayMs(1, 8)), NewMessageUnread);
        h->addNewMessage(world.message("d", "u1", dayMs(2, 8)), NewMessageUnread);
        QCOMPARE(h->blockss().size(), 2);
        QCOMPARE(dump(h),
                 QStringList({"block y=0 h=0", "  date 2026-03-01 y=0 h=0", "block y=0 h=0",
                              "  msg a y=0 h=0", "  msg b y=0 h=0", "  date 2026-03-02 y=0 h=0",
                              "  msg c y=0 h=0", "  date 2026-03-03 y=0 h=0", "  msg d y=0 h=0"}));
        QCOMPARE(checkInvariants(h), QString());

        QCOMPARE(h->geomResize(400), 20 + 30 + 30 + 20 + 30 + 20 + 30);
        QCOMPARE(dump(h), QStringList({"block y=0 h=20", "  date 2026-03-01 y=0 h=20",
                                       "block y=20 h=160", "  msg a y=0 h=30", "  msg b y=30 h=30",
                                       "  date 2026-03-02 y=60 h=20", "  msg c y=80 h=30",
                                       "  date 2026-03-03 y=110 h=20", "  msg d y=130 h=30"}));
        QCOMPARE(checkInvariants(h), QString());

        // Laid out: a new day adds a separator and the item with their heights.
        h->addNewMessage(world.message("e", "u1", dayMs(3, 8)), NewMessageUnread);
        QCOMPARE(h->getHeight(), 180 + 50);
        QCOMPARE(h->getLastMsg()->uuid(), QString("e"));
        QCOMPARE(world.log.count("newUnreadMsg u1 e"), 1);
        QCOMPARE(checkInvariants(h), QString());
    }

    // A message the service numbered below a loaded one (pulled to fill a gap, or a page
    // before the newest) stands in the order of its time and number, with the day separators
    // its day asks for, laid out in place; or, older than every loaded item, first of them
    // once the top is loaded, else nowhere until an older page brings it. A new message and
    // one not numbered yet still go at the bottom. Loaded: a (2, day 0 9h), b (4, day 0 10h),
    // c (7, day 2 8h).
    void intakeInOrder_data() {
        QTest::addColumn<int>("seq");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("hour");
        QTest::addColumn<bool>("topLoaded");
        QTest::addColumn<QString>("order"); // the separators' days and the messages
        QTest::newRow("between, the day before it") << 5 << 0 << 11 << false << "0 a b x 2 c";
        QTest::newRow("between, a day of its own") << 5 << 1 << 8 << false << "0 a b 1 x 2 c";
        QTest::newRow("between, the next message's day") << 6 << 2 << 7 << false << "0 a b 2 x c";
        QTest::newRow("the same time, a lower number") << 3 << 0 << 10 << false << "0 a x b 2 c";
        QTest::newRow("the oldest, its day") << 1 << 0 << 8 << true << "0 x a b 2 c";
        QTest::newRow("the oldest, an earlier day") << 1 << -1 << 8 << true << "-1 x 0 a b 2 c";
        QTest::newRow("the oldest, more above") << 1 << -1 << 8 << false << "0 a b 2 c";
        QTest::newRow("newer than all") << 8 << 3 << 8 << false << "0 a b 2 c 3 x";
        QTest::newRow("numbered after all, earlier") << 8 << 1 << 8 << false << "0 a b 2 c 1 x";
        QTest::newRow("not numbered") << 0 << 0 << 11 << false << "0 a b 2 c 0 x";
    }
    void intakeInOrder() {
        QFETCH(int, seq);
        QFETCH(int, day);
        QFETCH(int, hour);
        QFETCH(bool, topLoaded);
        QFETCH(QString, order);
        World world;
        world.addUser("u1");
        History *h = world.histories->findOrInsert("u1", 0);
        const struct {
            const char *uid;
            int seq, day, hour;
        } loaded[] = {{"a", 2, 0, 9}, {"b", 4, 0, 10}, {"c", 7, 2, 8}};
        for (const auto &l : loaded) {
            Xmpp::Message *m = world.message(l.uid, "u1", dayMs(l.day, l.hour));
            m->setSeqNo(l.seq);
            h->addNewMessage(m, NewMessageLast);
        }
        h->setOldLoaded(topLoaded);
        h->geomResize(400);
        world.log.clear();
        Xmpp::Message *x = world.message("x", "u1", dayMs(day, hour));
        x->setSeqNo(seq);
        HistoryItem *item = h->addNewMessage(x, NewMessageUnread);
        QVERIFY(item);
        QCOMPARE(App::histItemById("u1", "x"), item);
        QStringList shown;
        for (const HistoryBlock *block : h->blockss()) {
            for (const HistoryItem *i : block->items) {
                shown << (i->type() == HistoryItemDate
                              ? QString::number(QDate(2026, 3, 1).daysTo(i->date().date()))
                              : i->uuid());
            }
        }
        QCOMPARE(shown.join(' '), order);
        QCOMPARE(item->detached(), !order.contains('x'));
        QCOMPARE(checkInvariants(h), QString());
        // Laid out where it stands: the heights are those of a fresh layout.
        const QStringList placed = dump(h);
        h->geomResize(300);
        h->geomResize(400);
        QCOMPARE(dump(h), placed);
        // The row's last message moves only to a newer one.
        QCOMPARE(h->getLastMsg()->uuid(), QString(dayMs(day, hour) > dayMs(2, 8) ? "x" : "c"));
        QCOMPARE(world.log.count("newUnreadMsg u1 x"), 1);
    }

    void intakeDuplicatesAndTypes() {
        World world;
        world.addUser("u1");
        History *h = world.histories->findOrInsert("u1", 0);
        Xmpp::Message *a = world.message("a", "u1", dayMs(0));
        HistoryItem *shown = h->addNewMessage(a, NewMessageUnread);
        const QStringList before = dump(h);
        QCOMPARE(h->addNewMessage(a, NewMessageUnread), shown);
        QCOMPARE(dump(h), before);

        // Existing: registered only.
        world.log.clear();
        HistoryItem *found =
            h->addNewMessage(world.message("x", "u1", dayMs(5)), NewMessageExisting);
        QVERIFY(found && found->detached());
        QCOMPARE(App::histItemById("u1", "x"), found);
        QCOMPARE(h->getLastMsg(), shown);
        QCOMPARE(dump(h), before);
        QVERIFY(world.log.calls("newUnreadMsg").isEmpty());

        // The detached item of x gives way to a new one at the bottom, which replaces it
        // everywhere; the old one is freed (the leak checker watches).
        App::hoveredItem("x");
        HistoryItem *placed = h->addNewMessage(world.messages.back().get(), NewMessageUnread);
        QVERIFY(placed && !placed->detached());
        QCOMPARE(App::histItemById("u1", "x"), placed);
        QCOMPARE(h->getLastMsg(), placed);
        QCOMPARE(App::hoveredItem(), QString()); // the old item was detached and unregistered
        QCOMPARE(checkInvariants(h), QString());

        // A duplicate item of a registered uid loses to the one in a block: the survivor is
        // returned, the loser is freed without touching the references to the survivor.
        App::hoveredItem("x");
        auto *dup = new TestItem(h, nullptr, world.messages.back().get(), HistoryItemMessage);
        QCOMPARE(regItem("u1", dup, true), placed);
        QCOMPARE(App::histItemById("u1", "x"), placed);
        QCOMPARE(App::hoveredItem(), QString("x"));
        App::hoveredItem(QString());
    }

    void intakeBottomNotLoaded() {
        World world;
        world.addUser("u1");
        History *h = world.histories->findOrInsert("u1", 0);
        h->addNewMessage(world.message("a", "u1", dayMs(2)), NewMessageLast);
        h->setNotLoadedAtBottom();
        world.log.clear();
        HistoryItem *old = h->addNewMessage(world.message("o", "u1", dayMs(1)), NewMessageUnread);
        QVERIFY(old->detached());
        QCOMPARE(h->getLastMsg()->uuid(), QString("a"));
        QCOMPARE(world.log.count("newUnreadMsg u1 o"), 1);
        HistoryItem *fresh = h->addNewMessage(world.message("n", "u1", dayMs(3)), NewMessageUnread);
        QVERIFY(fresh->detached());
        QCOMPARE(h->getLastMsg(), fresh);
        QCOMPARE(h->blockss()[1]->items.size(), 1);
        QCOMPARE(checkInvariants(h), QString());
    }

    // A chat no screen shows keeps only its last message: the other items (messages, tips,
    // day separators, the unread bar) are freed and unregistered, whoever pointed at them is
    // told, and the unread count, read mark and the row's last message stay. The rest pages
    // in from the store again, in order, as after a restart.
    void unloadAllButLast() {
        World world;
        world.addUser("u1");
        History *h = world.histories->findOrInsert("u1", 0);
        QVector<QString> older;
        for (int i = 0; i < 6; ++i) {
            const QString uid = QStringLiteral("m%1").arg(i);
            Xmpp::Message *m = world.message(uid, "u1", dayMs(i / 3, 9 + i));
            if (i == 2) m->setType(Xmpp::Message::Tips);
            world.messages.back().release();
            Xmpp::messageData()->addMessage("u1", m);
            if (i < 5) older.prepend(uid);
            h->addNewMessage(m, NewMessageUnread);
        }
        h->setBoxReadBefore(dayMs(0, 8));
        h->setUnreadCount(6, false);
        h->updateShowFrom();
        h->addUnreadBar();
        QVERIFY(h->getUnreadBar());
        h->geomResize(400);
        HistoryItem *last = h->getLastMsg();
        QCOMPARE(last->uuid(), QString("m5"));
        App::hoveredItem("m1");
        world.log.clear();

        h->unloadAllButLast();
        const QStringList alone{"block y=0 h=20", "  date 2026-03-02 y=0 h=20", "block y=20 h=30",
                                "  msg m5 y=0 h=30"};
        QCOMPARE(dump(h), alone);
        QCOMPARE(h->getLastMsg(), last);
        QCOMPARE(h->getUnreadCount(), 6);
        QCOMPARE(h->getBoxReadBefore(), dayMs(0, 8));
        QVERIFY(!h->loadedAtTop());
        QVERIFY(h->loadedAtBottom());
        QCOMPARE(h->getUnreadBar(), nullptr);
        for (const char *uid : {"m0", "m1", "m2", "m3", "m4"})
            QCOMPARE(App::histItemById("u1", uid), nullptr);
        // The last message and its day separator are all that is registered.
        QCOMPARE(App::fetchMsgsData("u1", false)->size(), 2);
        QCOMPARE(App::hoveredItem(), QString());
        QCOMPARE(checkInvariants(h), QString());
        h->unloadAllButLast();
        QCOMPARE(dump(h), alone);

        h->addOlderSlice(older);
        h->geomResize(400);
        QStringList order;
        for (const HistoryBlock *block : h->blockss())
            for (const HistoryItem *item : block->items)
                if (item->type() != HistoryItemDate) order << item->uuid();
        QCOMPARE(order, QStringList({"m0", "m1", "m2", "m3", "m4", "m5"}));
        QCOMPARE(checkInvariants(h), QString());
        Xmpp::messageData()->clear();
    }

    void layoutAndClear() {
        World world;
        world.addUser("u1");
        History *h = world.histories->findOrInsert("u1", 0);
        for (int i = 0; i < 3; ++i) {
            h->addNewMessage(world.message(QString("m%1").arg(i), "u1", dayMs(0, 9 + i)),
                             NewMessageUnread);
        }
        const int height = h->geomResize(400);
        QCOMPARE(height, 20 + 90);
        auto *m1 = static_cast<TestItem *>(App::histItemById("u1", "m1"));
        auto *m2 = static_cast<TestItem *>(App::histItemById("u1", "m2"));
        const int layouts = m2->layouts;
        QCOMPARE(h->geomResize(400), height);
        QCOMPARE(m2->layouts, layouts); // nothing laid out

        h->geomResize(400, nullptr, m1);
        QCOMPARE(m2->layouts, layouts); // only the resized item
        QCOMPARE(m1->layouts, 2);

        // A narrower list wraps m0 onto two lines: the point 5 px into m1 follows m1 down.
        static_cast<TestItem *>(App::histItemById("u1", "m0"))->wrapBelow = 300;
        int y = 20 + 30 + 5; // inside m1
        QCOMPARE(h->geomResize(200, &y), 20 + 60 + 30 + 30);
        QCOMPARE(m1->y(), 60);
        QCOMPARE(y, 20 + 60 + 5);
        QCOMPARE(checkInvariants(h), QString());

        h->setUnreadCount(2, false);
        HistoryItem *last = h->getLastMsg();
        world.log.clear();
        h->clear(true);
        QVERIFY(h->isEmpty());
        QCOMPARE(h->getHeight(), 0);
        QCOMPARE(h->getUnreadCount(), 2);
        QCOMPARE(h->getLastMsg(), last);
        QCOMPARE(App::histItemById("u1", "m1"), m1);
        QVERIFY(m1->detached());
        QCOMPARE(world.log.count("historyCleared u1"), 1);
        QCOMPARE(checkInvariants(h), QString());

        h->clear(false);
        QCOMPARE(h->getUnreadCount(), 0);
        QCOMPARE(h->getLastMsg(), nullptr);
    }
};

QTEST_GUILESS_MAIN(HistoriesTest)

#include "tst_histories.moc"
