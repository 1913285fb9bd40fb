// The item registry beside a plain QHash<QString, QHash<QString, void *>> doing the same work:
// registering 100,000 items over 1,000 peers and looking each up by peer and uuid (goal: at
// most 2x), and historyClearItems of 100,000 detached items beside deleting them from the plain
// hash (goal: at most 3x).

#include "app/HistoryRegistry.h"
#include "app/ItemRegistry.h"

#include "BenchRatio.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QVector>

namespace {

// Sets the item registry against nested QHash tables in two jobs: registering and finding items,
// and clearing them with their deletion. names() gives both sides the same keys, and makeItems()
// builds the items from them. main() installs LeanHistories before the benchmarks run; it answers
// for an item by casting the handle back to Item. The inBlock flag settles who frees the items:
// the register benchmarks pass true and delete them after their loop, the clearing ones pass false
// and leave the deletion to the timed code.
constexpr int kPeers = 1000;
constexpr int kPerPeer = 100;

// What the registry reads of an item, as lean as the history layer's own accessors.
struct Item {
    QString uuid;
    bool inBlock = false;
};

// HistoryItem serves as an opaque handle here: handle() makes one from an Item and these casts
// undo it, so nothing may use it as a real HistoryItem.
Item *item(HistoryItem *handle) { return reinterpret_cast<Item *>(handle); }
const Item *item(const HistoryItem *handle) { return reinterpret_cast<const Item *>(handle); }
HistoryItem *handle(Item *item) { return reinterpret_cast<HistoryItem *>(item); }

class LeanHistories : public App::HistoryRegistry {
public:
    // The lookups that find no history, like the zeros and empty strings below, keep history work
    // out of the measured time; uuid, block flag and deletion are the calls with a real answer.
    History *find(const QString &) override { return nullptr; }
    History *findOrInsert(const QString &, int) override { return nullptr; }
    void clear() override {}
    void touchHistory(const QString &) override {}
    void itemReplaced(History *, HistoryItem *, HistoryItem *) override {}
    QString itemUuid(const HistoryItem *i) const override { return item(i)->uuid; }
    History *itemHistory(const HistoryItem *) const override { return nullptr; }
    bool itemInBlock(const HistoryItem *i) const override { return item(i)->inBlock; }
    int itemType(const HistoryItem *) const override { return 0; }
    QString itemFromName(const HistoryItem *) const override { return QString(); }
    // Deletes through the real type, so that the Item destructor runs and releases the uuid
    // string.
    void deleteItem(HistoryItem *i) override { delete item(i); }
    int unreadFull() const override { return 0; }
    int unreadMuted() const override { return 0; }
    bool callRinging() const override { return false; }
};

struct Names {
    QVector<QString> peers;
    // The uuid of item i of peer p is at p * kPerPeer + i: peer 2, item 5 is entry 205. The item
    // vectors use the same index.
    QVector<QString> uuids; // kPerPeer per peer, peer-major
    Names() {
        for (int p = 0; p < kPeers; ++p) {
            // 7919 shares no factor with 100000, so the 1,000 names differ while their order is
            // scattered: p = 13 gives 102947 % 100000, hence "user002947".
            peers.append(QStringLiteral("user%1").arg(p * 7919 % 100000, 6, 10, QLatin1Char('0')));
            for (int i = 0; i < kPerPeer; ++i) {
                // The peer goes in the first group and the item in the last, which makes each uuid
                // unique: p = 1, i = 1 ends in 00000001991a, as 104729 + 1 is 0x1991a.
                uuids.append(QStringLiteral("2f1c%1-5b7e-4e0a-9d3c-%2")
                                 .arg(p, 4, 16, QLatin1Char('0'))
                                 .arg(i * 104729 + p, 12, 16, QLatin1Char('0')));
            }
        }
    }
};

const Names &names() {
    // Built on the first call, which falls before a loop or in a paused stretch, so it is not
    // timed.
    static const Names made;
    return made;
}

// The items of a run; in a block, so that clearing the registry between runs deletes none.
QVector<Item *> makeItems(bool inBlock) {
    QVector<Item *> items;
    items.reserve(names().uuids.size());
    for (const QString &uuid : names().uuids) items.append(new Item{uuid, inBlock});
    return items;
}

typedef QHash<QString, QHash<QString, void *>> PlainTable;

// The reference's registering: each item under its peer and uuid.
PlainTable plainTable(const QVector<Item *> &items) {
    const Names &n = names();
    PlainTable table;
    for (int p = 0; p < kPeers; ++p) {
        // The reference is used while only the inner hash grows; the outer table is touched again
        // for the next peer, when a new reference is taken.
        QHash<QString, void *> &peer = table[n.peers[p]];
        for (int i = 0; i < kPerPeer; ++i) {
            Item *it = items[p * kPerPeer + i];
            peer.insert(it->uuid, it);
        }
    }
    return table;
}

void RegistryRegisterLookup(benchmark::State &state) {
    const Names &n = names();
    const QVector<Item *> items = makeItems(true);
    for (auto _ : state) {
        for (int p = 0; p < kPeers; ++p) {
            for (int i = 0; i < kPerPeer; ++i) {
                App::historyRegItem(n.peers[p], handle(items[p * kPerPeer + i]));
            }
        }
        // The lookups start once all items are registered, so they meet the full table of 100,000.
        for (int p = 0; p < kPeers; ++p) {
            for (int i = 0; i < kPerPeer; ++i) {
                benchmark::DoNotOptimize(App::histItemById(n.peers[p], n.uuids[p * kPerPeer + i]));
            }
        }
        state.PauseTiming();
        // Empties the registry off the clock, so the next pass registers the same items from
        // nothing again.
        App::historyClearMsgs();
        state.ResumeTiming();
    }
    qDeleteAll(items);
}

void PlainHashRegisterLookup(benchmark::State &state) {
    const Names &n = names();
    const QVector<Item *> items = makeItems(true);
    for (auto _ : state) {
        PlainTable table = plainTable(items);
        for (int p = 0; p < kPeers; ++p) {
            for (int i = 0; i < kPerPeer; ++i) {
                // The peer is looked up anew for each item, because histItemById is also given the
                // peer's name on each call.
                const auto peer = table.constFind(n.peers[p]);
                benchmark::DoNotOptimize(
                    peer == table.cend() ? nullptr : peer->value(n.uuids[p * kPerPeer + i]));
            }
        }
        state.PauseTiming();
        // Cleared while paused; otherwise the table's destructor would do this work at the end of
        // the pass, on the clock.
        table.clear();
        state.ResumeTiming();
    }
    qDeleteAll(items);
}

void RegistryClearItems(benchmark::State &state) {
    const Names &n = names();
    for (auto _ : state) {
        state.PauseTiming();
        // New items are needed in each pass, since the timed call deletes them. The vector holds
        // plain pointers and frees none of them itself.
        const QVector<Item *> items = makeItems(false);
        for (int p = 0; p < kPeers; ++p) {
            for (int i = 0; i < kPerPeer; ++i) {
                App::historyRegItem(n.peers[p], handle(items[p * kPerPeer + i]));
            }
        }
        state.ResumeTiming();
        App::historyClearItems();
    }
}

void PlainHashDeleteItems(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        const QVector<Item *> items = makeItems(false);
        PlainTable table = plainTable(items);
        state.ResumeTiming();
        // Iterating as const keeps the loop from asking for mutable iterators, which could detach
        // the hash.
        for (const QHash<QString, void *> &peer : qAsConst(table)) {
            for (void *it : peer) {
                if (!static_cast<Item *>(it)->inBlock) delete static_cast<Item *>(it);
            }
        }
        // Counted in the time, because the registry's clearing has to drop its entries as well as
        // delete the items.
        table.clear();
    }
}

} // namespace

BENCHMARK(RegistryRegisterLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainHashRegisterLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(RegistryClearItems)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainHashDeleteItems)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    LeanHistories histories;
    App::setHistoryRegistry(&histories);

    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("RegistryRegisterLookup", "PlainHashRegisterLookup");
    reporter.printTimeRatio("RegistryClearItems", "PlainHashDeleteItems");

    // The registry is emptied while the histories are still installed, and the pointer is reset
    // before the local object it refers to goes away.
    App::historyClearMsgs();
    App::setHistoryRegistry(nullptr);
    return 0;
}
