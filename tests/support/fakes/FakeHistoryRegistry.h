#pragma once

// The history layer as a recording fake, with test histories and items standing in for its
// History and HistoryItem (handed to the registries as opaque pointers): "histories.clear",
// "histories.touch <peer>", "history.itemReplaced <peer> <old uuid> <new uuid>",
// "item.deleted <uuid>". The counts and the call state are the test's to set.
//
// A test item is what the registries read of one: uuid, history, block (here: whether it sits
// in one), type and sender. Deleting one behaves as the history's items do: it unregisters
// itself with both flags set. A test history owns the items in its blocks and deletes them
// with itself. With `runsClearing`, clear() runs the clearing in the history layer's order:
// App::historyClearMsgs, the histories deleted, App::historyClearItems, the table emptied.

#include "app/HistoryRegistry.h"
#include "app/ItemRegistry.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

#include <QMap>
#include <QSet>

#include <utility>

namespace TestSupport {

struct FakeHistory;

struct FakeHistoryItem {
    QString uuid;
    FakeHistory *history = nullptr;
    bool inBlock = false;
    int type = 0;
    QString from;
};

struct FakeHistory {
    QString peer;
    int unreadCount = 0;
    HistoryItem *lastMsg = nullptr;
    // The items in its blocks: owned.
    QList<FakeHistoryItem *> blockItems;
};

inline HistoryItem *asItem(FakeHistoryItem *item) { return reinterpret_cast<HistoryItem *>(item); }
inline FakeHistoryItem *fakeItem(const HistoryItem *item) {
    return reinterpret_cast<FakeHistoryItem *>(const_cast<HistoryItem *>(item));
}
inline History *asHistory(FakeHistory *history) { return reinterpret_cast<History *>(history); }
inline FakeHistory *fakeHistory(History *history) {
    return reinterpret_cast<FakeHistory *>(history);
}

class FakeHistoryRegistry : public App::HistoryRegistry {
public:
    explicit FakeHistoryRegistry(CallLog *log) : _log(log) {}
    ~FakeHistoryRegistry() override {
        for (FakeHistory *history : qAsConst(_histories)) deleteHistory(history);
    }

    QSet<HistoryItem *> inHistory;
    int unread = 0, unreadMutedCount = 0;
    bool ringing = false;
    bool runsClearing = false;

    // A new test item, owned by whoever holds it: its history's block, the registry, or the
    // test (then deleted with deleteItem).
    HistoryItem *makeItem(const QString &uuid, FakeHistory *history, bool inBlock, int type = 0,
                          const QString &from = QString()) {
        auto *item = new FakeHistoryItem{uuid, history, inBlock, type, from};
        if (history && inBlock) history->blockItems.append(item);
        _made.insert(asItem(item));
        return asItem(item);
    }
    // A test history of a peer, without asking the registries.
    FakeHistory *historyOf(const QString &peer) { return fakeHistory(findOrInsert(peer, 0)); }

    History *find(const QString &peer) override { return asHistory(_histories.value(peer)); }
    History *findOrInsert(const QString &peer, int unreadCount) override {
        FakeHistory *&history = _histories[peer];
        if (!history) history = new FakeHistory{peer, unreadCount, nullptr, {}};
        return asHistory(history);
    }
    void clear() override {
        _log->add(QStringLiteral("histories.clear"));
        if (!runsClearing) return;
        App::historyClearMsgs();
        for (FakeHistory *history : qAsConst(_histories)) deleteHistory(history);
        App::historyClearItems();
        _histories.clear();
    }
    void touchHistory(const QString &peer) override {
        _log->add(QStringLiteral("histories.touch ") + peer);
    }
    void itemReplaced(History *history, HistoryItem *old, HistoryItem *now) override {
        FakeHistory *fake = fakeHistory(history);
        _log->add(QStringLiteral("history.itemReplaced %1 %2 %3")
                      .arg(fake ? fake->peer : QString(), itemUuid(old), itemUuid(now)));
        if (fake && fake->lastMsg == old) fake->lastMsg = now;
    }

    QString itemUuid(const HistoryItem *item) const override { return fakeItem(item)->uuid; }
    // An item it did not make (any address) has a history when the test put it in inHistory.
    History *itemHistory(const HistoryItem *item) const override {
        HistoryItem *key = const_cast<HistoryItem *>(item);
        if (!_made.contains(key)) {
            return inHistory.contains(key) ? reinterpret_cast<History *>(key) : nullptr;
        }
        return asHistory(fakeItem(item)->history);
    }
    bool itemInBlock(const HistoryItem *item) const override { return fakeItem(item)->inBlock; }
    int itemType(const HistoryItem *item) const override { return fakeItem(item)->type; }
    QString itemFromName(const HistoryItem *item) const override { return fakeItem(item)->from; }
    void deleteItem(HistoryItem *item) override {
        FakeHistoryItem *fake = fakeItem(item);
        if (fake->history) fake->history->blockItems.removeOne(fake);
        destroy(fake);
    }

    int unreadFull() const override { return unread; }
    int unreadMuted() const override { return unreadMutedCount; }
    bool callRinging() const override { return ringing; }

private:
    // As an item's destructor: it unregisters itself, detaching.
    void destroy(FakeHistoryItem *item) {
        _log->add(QStringLiteral("item.deleted ") + item->uuid);
        if (item->history) App::historyUnregItem(item->history->peer, asItem(item), true, true);
        _made.remove(asItem(item));
        delete item;
    }
    void deleteHistory(FakeHistory *history) {
        const QList<FakeHistoryItem *> items = std::exchange(history->blockItems, {});
        for (FakeHistoryItem *item : items) destroy(item);
        delete history;
    }

    CallLog *_log;
    QMap<QString, FakeHistory *> _histories;
    QSet<HistoryItem *> _made;
};

using ScopedHistoryRegistry = ScopedInstall<App::HistoryRegistry, &App::setHistoryRegistry>;

} // namespace TestSupport
