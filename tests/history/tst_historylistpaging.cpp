// The message list's pages: which store page each kind asks for, the server pull once the
// store is exhausted, the loading gate, stale and reset results dropped, a result for a list
// that is gone; the placement arithmetic (top offset, scroll-driven loads, where the view
// goes, re-layout, the unread bar decision) with the largest int as a saved scroll top; the
// item lookups and drag selection; and
// the delayed read report.

#include "HistoryWorld.h"

#include "core/settings.h"
#include "files/DataTaskServices.h"
#include "history/HistoryInnerBase.h"
#include "history/HistoryListGeometry.h"
#include "history/HistoryListPlacement.h"
#include "history/HistoryPageLoader.h"
#include "history/HistoryReadReport.h"
#include "session/login/sessionstate.h"
#include "session/registry/Messages.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeHistoryListTraffic.h"

#include <QMutex>
#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <climits>

using namespace HistoryWorld;
using Page = HistoryPageLoader::Page;
using namespace HistoryListPlacement;

namespace {

// The store's page rule over one chain of uids (oldest first): from the start message a
// negative offset steps towards newer messages, a positive one towards older, stopping at the
// ends; from there up to `count` uids towards older, newest first.
struct ChainStore : DataTaskServices {
    void loadData() override {}
    void startFetch() override {}
    QMap<QString, Xmpp::Dialog *> lastDialogs(bool, bool) override { return {}; }
    void freeDialogs(const QMap<QString, Xmpp::Dialog *> &) override {}
    QVector<QString> loadMessages(const QString &peer, const QString &from, int offset, int count,
                                  bool) override {
        {
            QMutexLocker lock(&mutex);
            calls << QStringLiteral("load %1 %2 %3 %4").arg(peer, from).arg(offset).arg(count);
        }
        if (gate) gate->acquire();
        QVector<QString> uids;
        int at = chain.indexOf(from);
        if (at >= 0) {
            at = qBound(0, at - offset, chain.size() - 1);
            for (int i = at; i >= 0 && uids.size() < count; --i) uids << chain[i];
        }
        ++served;
        return uids;
    }
    QStringList loadGroupAttentionMsg(const QString &, const QString &, int) override { return {}; }
    QVector<QString> loadTopicMessages(const QString &, const QString &, int) override {
        return {};
    }
    QString exportTopicHistory(const QString &, const QString &, const QString &) override {
        return {};
    }
    QVector<Xmpp::Message *> searchMessages(const QString &, const QString &, const QString &, int,
                                            int &found, bool) override {
        found = 0;
        return {};
    }
    QStringList takeCalls() {
        QMutexLocker lock(&mutex);
        return std::exchange(calls, {});
    }

    QStringList chain;
    QSemaphore *gate = nullptr;
    std::atomic<int> served{0};
    QMutex mutex;
    QStringList calls;
};
using ScopedStore = TestSupport::ScopedInstall<DataTaskServices, &setDataTaskServices>;

// The list's side: each accepted page is logged and merged as the list merges it.
struct Listener : HistoryPageListener {
    Listener(History *h, TestSupport::CallLog *l) : history(h), log(l) {}
    void firstPageLoaded(const QString &peer, const QVector<QString> &uids) override {
        log->add(QStringLiteral("first %1").arg(uids.size()));
        HistoryPageLoader::mergeOlder(history, peer, uids);
    }
    void olderPageLoaded(const QString &peer, const QVector<QString> &uids) override {
        log->add(QStringLiteral("older %1").arg(uids.size()));
        HistoryPageLoader::mergeOlder(history, peer, uids);
    }
    void newerPageLoaded(const QString &peer, const QVector<QString> &uids) override {
        log->add(QStringLiteral("newer %1").arg(uids.size()));
        HistoryPageLoader::mergeNewer(history, peer, uids);
    }
    History *history;
    TestSupport::CallLog *log;
};

// Every item of the history, top to bottom.
QVector<HistoryItem *> flatten(const History *h) {
    QVector<HistoryItem *> items;
    for (const HistoryBlock *block : h->blockss()) items += block->items;
    return items;
}

struct Chat;
History *twoDays(Chat *chat);

// One chat of `count` stored messages m0 (oldest) .. m<count-1> with sequence numbers 1 ..
// count, its history laid out at 400 px, the store and the session traffic faked.
struct Chat : World {
    explicit Chat(int count, const QString &peer = QStringLiteral("u1")) : name(peer) {
        Xmpp::User *user = addUser(peer);
        for (int i = 0; i < count; ++i) {
            const QString uid = QStringLiteral("m%1").arg(i);
            Xmpp::Message *m = message(uid, peer, dayMs(0, 0) + i * 60000);
            m->setSeqNo(i + 1);
            for (auto &owned : messages) {
                if (owned.get() == m) owned.release();
            }
            Xmpp::messageData()->addMessage(peer, m);
            store.chain << uid;
        }
        if (count) user->setLastMessage(store.chain.last());
        history()->setWidth(400);
        cSetSecurityMode(true);
    }
    ~Chat() {
        cSetSecurityMode(false);
        Xmpp::messageData()->clear();
    }
    History *history() { return histories->findOrInsert(name, 0); }
    // Waits for the pending load of the kind to be answered.
    bool settle(HistoryPageLoader &loader, Page page) {
        return QTest::qWaitFor([&] { return !loader.pending(page); }, 5000);
    }

    QString name;
    ChainStore store;
    ScopedStore useStore{&store};
    TestSupport::CallLog pages;
    TestSupport::FakeHistoryListTraffic traffic{&log};
    TestSupport::ScopedHistoryListTraffic useTraffic{&traffic};
};

// A chat of 120 messages n0..n119 over two days in two pages (blocks and day separators),
// laid out at 400 px.
History *twoDays(Chat *chat) {
    History *h = chat->history();
    QVector<QString> newer, older;
    for (int i = 119; i >= 0; --i) {
        const QString uid = QStringLiteral("n%1").arg(i);
        Xmpp::Message *m = chat->message(uid, "u1", dayMs(i < 70 ? 0 : 1, 0) + i * 60000);
        for (auto &owned : chat->messages) {
            if (owned.get() == m) owned.release();
        }
        Xmpp::messageData()->addMessage("u1", m);
        (i >= 60 ? newer : older) << uid;
    }
    h->addOlderSlice(newer);
    h->addOlderSlice(older);
    h->geomResize(400);
    return h;
}

} // namespace

class HistoryListPagingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { _env = std::make_unique<TestSupport::WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    void lookups() {
        Chat chat(0);
        History *h = twoDays(&chat);
        QVERIFY(h->blockss().size() >= 3);
        const QVector<HistoryItem *> items = flatten(h);
        const int offset = 17;
        HistoryListGeometry::Cursor cursor;
        // Walk down, up and jump: each item's top and bottom row map to it.
        QVector<int> order;
        for (int i = 0; i < items.size(); ++i) order << i;
        for (int i = items.size() - 1; i >= 0; --i) order << i;
        order << 0 << items.size() - 1 << items.size() / 2;
        for (int i : order) {
            const HistoryItem *item = items[i];
            const int top = offset + item->block()->y + item->y();
            for (int y : {top, top + item->height() - 1}) {
                HistoryListGeometry::adjustCurrent(h, offset, y, &cursor);
                QCOMPARE(HistoryListGeometry::itemAt(h, cursor), item);
            }
            QCOMPARE(HistoryListGeometry::prevItem(h, item), i ? items[i - 1] : nullptr);
            QCOMPARE(HistoryListGeometry::nextItem(h, item),
                     i + 1 < items.size() ? items[i + 1] : nullptr);
        }
        HistoryListGeometry::adjustCurrent(h, offset, -500, &cursor);
        QCOMPARE(HistoryListGeometry::itemAt(h, cursor), items.first());
        HistoryListGeometry::adjustCurrent(h, offset, INT_MAX, &cursor);
        QCOMPARE(HistoryListGeometry::itemAt(h, cursor), items.last());
        QCOMPARE(HistoryListGeometry::prevItem(h, nullptr), nullptr);

        // In item coordinates: the list is history + padding 10 + offset high.
        const HistoryItem *item = items[5];
        const int listH = h->getHeight() + 10 + offset;
        QCOMPARE(
            HistoryListGeometry::mapToItem(QPoint(33, offset + item->block()->y + item->y() + 4),
                                           item, listH, h->getHeight(), 10),
            QPoint(33, 4));
        QCOMPARE(HistoryListGeometry::mapToItem(QPoint(33, 40), nullptr, listH, h->getHeight(), 10),
                 QPoint());

        // A drag over all 120 messages keeps the first 100 from the start, none of the day
        // separators; a text selection goes first; a deselecting drag removes its range.
        QMap<HistoryItem *, uint32> map;
        map.insert(items[3], 0x00010004);
        HistoryListGeometry::applyDragSelection(h, items.first(), items.last(), true, &map);
        QCOMPARE(map.size(), kMaxSelectedItems);
        int messages = 0;
        for (HistoryItem *it : items) {
            if (!HistoryInnerBase::isSelectableMessage(it)) {
                QVERIFY(!map.contains(it));
                continue;
            }
            QCOMPARE(map.contains(it), messages < kMaxSelectedItems);
            if (map.contains(it)) QCOMPARE(map.value(it), FullItemSel);
            ++messages;
        }
        QCOMPARE(messages, 120);
        HistoryListGeometry::applyDragSelection(h, items[10], items[30], false, &map);
        for (int i = 0; i < items.size(); ++i) {
            if (i >= 10 && i <= 30) QVERIFY(!map.contains(items[i]));
        }
        QVERIFY(!map.isEmpty());
        QCOMPARE(checkInvariants(h), QString());
    }

    // Only the rows the damaged rectangle meets are drawn, each at its top with its selection
    // value (the running drag over the map); the stored messages among them bound the window
    // whose delivery state is asked.
    void paintWalk() {
        Chat chat(0);
        History *h = twoDays(&chat);
        const QVector<HistoryItem *> items = flatten(h);
        const int offset = 5;
        QMap<HistoryItem *, uint32> map{{items[12], FullItemSel}, {items[40], FullItemSel}};
        HistoryListGeometry::Cursor cursor;
        for (int pass = 0; pass < 2; ++pass) {
            // A rectangle from the middle of item 10 to the middle of item 20.
            const int top = offset + items[10]->block()->y + items[10]->y() + 7;
            const int bottom = offset + items[20]->block()->y + items[20]->y() + 7;
            QStringList drawn;
            const auto walk = HistoryListGeometry::paintWalk(
                h, offset, QRect(0, top, 400, bottom - top), &cursor, map, items[15], items[17],
                pass == 0, [&](HistoryItem *item, uint32 sel, int y) {
                    QCOMPARE(y, offset + item->block()->y + item->y());
                    drawn << QStringLiteral("%1 %2").arg(items.indexOf(item)).arg(sel, 0, 16);
                });
            QStringList expected;
            for (int i = 10; i <= 20; ++i) {
                uint32 sel = map.value(items[i], 0);
                if (i >= 15 && i <= 17) {
                    sel = pass == 0 && HistoryInnerBase::isSelectableMessage(items[i]) ? FullItemSel
                                                                                       : 0;
                }
                expected << QStringLiteral("%1 %2").arg(i).arg(sel, 0, 16);
            }
            QCOMPARE(drawn, expected);
            QCOMPARE(walk.drawn, 11);
            int firstMessage = 10, lastMessage = 20;
            while (!items[firstMessage]->message()) ++firstMessage;
            while (!items[lastMessage]->message()) --lastMessage;
            QCOMPARE(walk.topUid, items[firstMessage]->uuid());
            QCOMPARE(walk.bottomUid, items[lastMessage]->uuid());
        }
        HistoryListGeometry::Cursor fresh;
        QCOMPARE(HistoryListGeometry::paintWalk(chat.histories->findOrInsert("u2", 0), 0,
                                                QRect(0, 0, 400, 400), &fresh, {}, nullptr, nullptr,
                                                true, [](HistoryItem *, uint32, int) {})
                     .drawn,
                 0);
        QCOMPARE(HistoryListGeometry::emptyPicturePosition(QSize(401, 500), QSize(100, 50)),
                 QPoint(150, 200));
        QCOMPARE(HistoryListGeometry::emptyPicturePosition(QSize(50, 20), QSize(100, 50)),
                 QPoint(-25, -13));
    }

    // Older and newer pages start from a first page already shown (m<n-50> .. m<n-1>).
    void pages_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("topReached");
        QTest::addColumn<bool>("bottomReached");
        QTest::addColumn<QString>("asked");   // the store's or the server's call
        QTest::addColumn<QString>("arrived"); // what the list got
        QTest::addColumn<bool>("topAfter");
        QTest::addColumn<bool>("bottomAfter");
        const int first = int(Page::First), older = int(Page::Older), newer = int(Page::Newer);
        QTest::newRow("first") << first << 300 << true << true << "load u1 m299 0 50"
                               << "first 50" << false << true;
        QTest::newRow("first, short chat") << first << 10 << false << true << "load u1 m9 0 50"
                                           << "first 10" << true << true;
        QTest::newRow("older") << older << 300 << false << true << "load u1 m250 0 50"
                               << "older 50" << false << true;
        // The page holds the boundary message again: 25 uids are not the top yet, 24 are.
        QTest::newRow("older, 25 back") << older << 74 << false << true << "load u1 m24 0 50"
                                        << "older 25" << false << true;
        QTest::newRow("older, 24 back") << older << 73 << false << true << "load u1 m23 0 50"
                                        << "older 24" << true << true;
        QTest::newRow("older from the server")
            << older << 300 << true << true << "fetchOlder u1 251 20"
            << "" << true << true;
        QTest::newRow("newer") << newer << 300 << false << false << "load u1 m299 -50 50"
                               << "newer 50" << false << true;
        // The first page ended at m149 (the chat was opened in the middle).
        QTest::newRow("newer, more below")
            << newer << -150 << false << false << "load u1 m149 -50 50"
            << "newer 50" << false << false;
        QTest::newRow("newer at the bottom") << newer << 300 << false << true << ""
                                             << "" << false << true;
    }
    void pages() {
        QFETCH(int, page);
        QFETCH(int, stored);
        QFETCH(bool, topReached);
        QFETCH(bool, bottomReached);
        QFETCH(QString, asked);
        QFETCH(QString, arrived);
        QFETCH(bool, topAfter);
        QFETCH(bool, bottomAfter);
        // A negative count: 300 stored, the peer's last message the (-count)th.
        Chat chat(stored < 0 ? 300 : stored);
        History *h = chat.history();
        if (stored < 0) {
            static_cast<Xmpp::User *>(h->getPeer())->setLastMessage(chat.store.chain[-stored - 1]);
        }
        Listener listener(h, &chat.pages);
        HistoryPageLoader loader(h, &listener);
        const Page kind = Page(page);
        if (kind != Page::First) {
            QVERIFY(loader.loadFirst());
            QVERIFY(chat.settle(loader, Page::First));
            chat.store.takeCalls();
            chat.pages.clear();
        }
        h->setOldLoaded(topReached);
        h->setNewLoaded(bottomReached);

        const bool started = kind == Page::First   ? loader.loadFirst()
                             : kind == Page::Older ? loader.loadOlder()
                                                   : loader.loadNewer();
        QCOMPARE(started, !asked.isEmpty());
        const bool stored_ = asked.startsWith("load");
        // The server pull sets no task id: a later scroll may ask again.
        QCOMPARE(loader.pending(kind) != nullptr, stored_);
        QVERIFY(chat.settle(loader, kind));
        QCOMPARE(chat.store.takeCalls(), stored_ ? QStringList{asked} : QStringList());
        QCOMPARE(chat.log.calls("fetchOlder"),
                 stored_ || asked.isEmpty() ? QStringList() : QStringList{asked});
        QCOMPARE(chat.pages.calls(), arrived.isEmpty() ? QStringList() : QStringList{arrived});
        QCOMPARE(h->loadedAtTop(), topAfter);
        QCOMPARE(h->loadedAtBottom(), bottomAfter);
        QCOMPARE(checkInvariants(h), QString());
    }

    // A first page restarted while older and newer pages are on their way: theirs arrive
    // first and are dropped with their ids cleared; a result with another id changes nothing.
    void resetDropsPagesOnTheirWay() {
        Chat chat(300);
        History *h = chat.history();
        Listener listener(h, &chat.pages);
        HistoryPageLoader loader(h, &listener);
        QVERIFY(loader.loadFirst());
        QVERIFY(chat.settle(loader, Page::First));
        h->setNotLoadedAtBottom();
        chat.pages.clear();

        QVERIFY(loader.loadOlder());
        QVERIFY(loader.loadNewer());
        QVERIFY(!loader.loadOlder()); // one of a kind at a time
        QVERIFY(loader.loadFirst());
        QVERIFY(!loader.isActive());
        int bogus = 0;
        loader.firstLoadedMessages("u1", {"m1"}, &bogus);
        QVERIFY(loader.pending(Page::First));
        QVERIFY(chat.settle(loader, Page::First));
        QCOMPARE(chat.pages.calls(), QStringList{"first 50"});
        QVERIFY(!loader.pending(Page::Older));
        QVERIFY(!loader.pending(Page::Newer));
        QVERIFY(loader.isActive());
        QVERIFY(loader.canLoad(Page::Older));
        QCOMPARE(checkInvariants(h), QString());
    }

    // A page of another peer is not merged.
    void foreignPageNotMerged() {
        Chat chat(30);
        History *h = chat.history();
        QVERIFY(!HistoryPageLoader::mergeOlder(h, "u2", {"m1"}));
        QVERIFY(!HistoryPageLoader::mergeNewer(nullptr, "u1", {"m1"}));
        QVERIFY(h->isEmpty());
    }

    void gate_data() {
        QTest::addColumn<bool>("security");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("inRegistry");
        QTest::addColumn<bool>("loads");
        QTest::newRow("security mode") << true << "u1" << true << true;
        QTest::newRow("outside security mode") << false << "u1" << true << false;
        QTest::newRow("customer service outside security mode")
            << false << Xmpp::customerServer() << true << true;
        QTest::newRow("no peer") << true << "u1" << false << false;
    }
    void gate() {
        QFETCH(bool, security);
        QFETCH(QString, peer);
        QFETCH(bool, inRegistry);
        QFETCH(bool, loads);
        Chat chat(60, peer);
        cSetSecurityMode(security);
        History *h = chat.history();
        if (!inRegistry) h->setPeer(nullptr);
        h->setNotLoadedAtBottom();
        Listener listener(h, &chat.pages);
        HistoryPageLoader loader(h, &listener);
        QCOMPARE(loader.loadFirst(), loads);
        QCOMPARE(loader.loadOlder(), loads);
        QCOMPARE(loader.loadNewer(), loads);
        QVERIFY(chat.settle(loader, Page::First));
        QVERIFY(chat.settle(loader, Page::Older));
        QVERIFY(chat.settle(loader, Page::Newer));
        QCOMPARE(chat.store.takeCalls().size(), loads ? 3 : 0);
        QCOMPARE(chat.pages.calls().size(), loads ? 3 : 0);
    }

    // The chat is closed while its first page is read: the result never reaches the list.
    void closedListGetsNoResult() {
        Chat chat(300);
        QSemaphore gate;
        chat.store.gate = &gate;
        History *h = chat.history();
        {
            Listener listener(h, &chat.pages);
            auto loader = std::make_unique<HistoryPageLoader>(h, &listener);
            QVERIFY(loader->loadFirst());
            gate.release();
            // The store answers on the worker; the answer waits for this thread's event loop.
            for (int i = 0; i < 500 && chat.store.served.load() == 0; ++i) QThread::msleep(10);
            QCOMPARE(chat.store.served.load(), 1);
            QThread::msleep(50);
            loader.reset();
        }
        QTest::qWait(50);
        QCoreApplication::processEvents();
        QCOMPARE(chat.pages.calls(), QStringList());
        QVERIFY(h->isEmpty());
    }

    void geometry_data() {
        QTest::addColumn<int>("viewport");
        QTest::addColumn<int>("history");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("height");
        // Padding 10 throughout.
        QTest::newRow("short history") << 500 << 300 << 190 << 500;
        QTest::newRow("exact fit") << 500 << 490 << 0 << 500;
        QTest::newRow("long history") << 500 << 3000 << 0 << 3010;
        QTest::newRow("empty") << 500 << 0 << 490 << 500;
    }
    void geometry() {
        QFETCH(int, viewport);
        QFETCH(int, history);
        QFETCH(int, offset);
        QFETCH(int, height);
        QCOMPARE(topOffset(viewport, history, 10), offset);
        QCOMPARE(listHeight(history, 10, offset), height);
    }

    void scrollDrivenLoads_data() {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("viewport");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<bool>("older");
        QTest::newRow("middle of a long chat") << 5000 << 10000 << 500 << false << false;
        QTest::newRow("just above 3h from the end") << 8499 << 10000 << 500 << false << false;
        QTest::newRow("within 3h of the end") << 8501 << 10000 << 500 << true << false;
        QTest::newRow("3h from the top") << 1500 << 10000 << 500 << false << false;
        QTest::newRow("within 3h of the top") << 1499 << 10000 << 500 << false << true;
        QTest::newRow("short chat asks both") << 0 << 800 << 500 << true << true;
        QTest::newRow("no overflow") << INT_MAX - 1 << INT_MAX << INT_MAX / 2 << true << true;
    }
    void scrollDrivenLoads() {
        QFETCH(int, top);
        QFETCH(int, max);
        QFETCH(int, viewport);
        QFETCH(bool, newer);
        QFETCH(bool, older);
        const ScrollLoads loads = scrollLoads(top, max, viewport);
        QCOMPARE(loads.newer, newer);
        QCOMPARE(loads.older, older);
    }

    // Where the view goes; H = 3000 and the scroll area clamps (the largest int is the end).
    void placing_data() {
        QTest::addColumn<int>("flags"); // 1 keepDistance, 2 restore, 4 atBottom, 8 toUnreadBar
        QTest::addColumn<qint64>("distance");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("y");
        const int scroll = ViewTarget::ScrollTo, stay = ViewTarget::Stay;
        QTest::newRow("keep distance") << 1 << qint64(700) << false << scroll << 2300;
        QTest::newRow("keep distance, never scrolled (saved top INT_MAX)")
            << (1 | 2 | 4) << savedDistance(2990, INT_MAX) << false << scroll << INT_MAX;
        QTest::newRow("keep distance, saved top 0")
            << (1 | 2) << savedDistance(2990, 0) << false << scroll << 10;
        QTest::newRow("older page at the bottom keeps the end")
            << (2 | 4) << qint64(700) << false << scroll << INT_MAX;
        QTest::newRow("older page in the middle keeps the rows")
            << 2 << qint64(700) << false << scroll << 2300;
        QTest::newRow("older page, distance beyond the list")
            << 2 << qint64(4000) << false << scroll << 0;
        QTest::newRow("newer page below the view") << 0 << qint64(700) << false << stay << 0;
        QTest::newRow("newer page at the bottom follows")
            << 4 << qint64(700) << false << scroll << INT_MAX;
        QTest::newRow("update at the bottom to the bar")
            << (4 | 8) << qint64(0) << true << int(ViewTarget::ToUnreadBar) << 0;
        QTest::newRow("update at the bottom without a bar")
            << (4 | 8) << qint64(0) << false << scroll << INT_MAX;
        QTest::newRow("update higher up") << 8 << qint64(900) << true << stay << 0;
    }
    void placing() {
        QFETCH(int, flags);
        QFETCH(qint64, distance);
        QFETCH(bool, bar);
        QFETCH(int, kind);
        QFETCH(int, y);
        PlaceFlags f;
        f.keepDistance = flags & 1;
        f.restore = flags & 2;
        f.atBottom = flags & 4;
        f.toUnreadBar = flags & 8;
        const ViewTarget t = placeView(f, 3000, distance, bar);
        QCOMPARE(int(t.kind), kind);
        QCOMPARE(t.y, y);
    }

    // s + o2 - o1 after a re-layout; the never-scrolled INT_MAX stays the end.
    void relayout_data() {
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("o1");
        QTest::addColumn<int>("o2");
        QTest::addColumn<int>("result");
        QTest::newRow("offset shrank") << 500 << 40 << 10 << 470;
        QTest::newRow("offset grew") << 500 << 0 << 30 << 530;
        QTest::newRow("INT_MAX, offset grew") << INT_MAX << 0 << 100 << INT_MAX;
        QTest::newRow("INT_MAX, offset shrank") << INT_MAX << 100 << 0 << INT_MAX - 100;
    }
    void relayout() {
        QFETCH(int, s);
        QFETCH(int, o1);
        QFETCH(int, o2);
        QFETCH(int, result);
        QCOMPARE(relaidScrollTop(s, o1, o2), result);
    }

    void bottom() {
        QVERIFY(atBottom(1000, 1000));
        QVERIFY(!atBottom(999, 1000));
        QVERIFY(atBottom(INT_MAX, INT_MAX));
        QVERIFY(atBottom(0, 0));
    }

    // List 3010 high, history 3000, padding 10, viewport 500: scroll top maximum 2510. The
    // bar goes in when the first unread item starts above 2510 + 40.
    void unreadBar_data() {
        QTest::addColumn<int>("itemY");
        QTest::addColumn<bool>("bar");
        QTest::newRow("above the view") << 1000 << true;
        QTest::newRow("at the view's top") << 2510 << true;
        QTest::newRow("within a bar's height") << 2549 << true;
        QTest::newRow("a bar's height below") << 2550 << false;
        QTest::newRow("near the end") << 2900 << false;
    }
    void unreadBar() {
        QFETCH(int, itemY);
        QFETCH(bool, bar);
        const qint64 top = itemTopAtEnd(3010, 3000, 10, itemY - 200, 200);
        QCOMPARE(top, qint64(itemY));
        QCOMPARE(wantsUnreadBar(top, 3010 - 500, 40), bar);
    }

    // One report 5 s after the start, read events meanwhile folded in; the peer comes from
    // the timer; none for an empty or unknown peer.
    void readReport_data() {
        QTest::addColumn<QString>("overwrite"); // "" keeps the peer the timer got
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("open chat") << "" << QStringList{"cleanUnread u1"};
        // A chat deleted meanwhile is no longer known to the peer registry.
        QTest::newRow("timer names an unknown chat") << "u9" << QStringList();
        QTest::newRow("empty peer on the timer") << "-" << QStringList();
    }
    void readReport() {
        QFETCH(QString, overwrite);
        QFETCH(QStringList, sent);
        Chat chat(3);
        HistoryReadReport report;
        QCOMPARE(report.timer()->interval(), 5000);
        QVERIFY(report.timer()->isSingleShot());
        report.cleanUnread(chat.history());
        QVERIFY(report.timer()->isActive());
        const int left = report.timer()->remainingTime();
        report.cleanUnread(chat.history()); // folded in: the delay does not start again
        QVERIFY(report.timer()->remainingTime() <= left);
        if (!overwrite.isEmpty()) {
            report.timer()->setProperty(HistoryReadReport::kPeerProperty,
                                        overwrite == "-" ? QString() : overwrite);
        }
        report.timer()->stop();
        QVERIFY(QMetaObject::invokeMethod(report.timer(), "timeout"));
        QCOMPARE(chat.log.calls("cleanUnread"), sent);
    }

    void readReportNeedsAPeer() {
        Chat chat(3);
        HistoryReadReport report;
        report.cleanUnread(nullptr);
        QVERIFY(!report.timer()->isActive());
        chat.history()->setPeer(nullptr);
        report.cleanUnread(chat.history());
        QVERIFY(!report.timer()->isActive());
    }

private:
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

QTEST_MAIN(HistoryListPagingTest)
#include "tst_historylistpaging.moc"
