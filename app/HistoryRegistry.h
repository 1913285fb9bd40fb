#pragma once

// The history layer as the shell and the registries of items and media see it: the
// conversations (Histories, one History per peer name), what the registries must know of a
// history item (its uuid, history, block, type and sender) and the counters' sources.
// Histories, History and HistoryItem are the history layer's classes, above the shell: here
// they are opaque, and this interface, implemented by that layer and registered at start,
// answers for them. Without one there are no histories and no items: nothing to clear, date
// or find, and the counters count nothing unread.
//
// User-interface thread only.

#include <QString>

class History;
class HistoryItem;

namespace App {

class HistoryRegistry {
public:
    virtual ~HistoryRegistry();

    // Histories::find: the peer's history, or null.
    virtual History *find(const QString &peer) = 0;
    // Histories::findOrInsert: the peer's history, made when missing and then given that
    // unread count; an existing one is returned unchanged.
    virtual History *findOrInsert(const QString &peer, int unreadCount) = 0;
    // Histories::clear: App::historyClearMsgs(), every history deleted (with the items in its
    // blocks), App::historyClearItems(), then the table emptied.
    virtual void clear() = 0;
    // The conversation of a peer, made when missing, moves up the chat list to now.
    virtual void touchHistory(const QString &peer) = 0;
    // History::itemReplaced: `now` becomes the history's last message when `old` was.
    virtual void itemReplaced(History *history, HistoryItem *old, HistoryItem *now) = 0;

    // What the item registry reads of an item: HistoryItem::uuid() (the key it is registered
    // under), history(), whether block() is set, the virtual type() (0: a message item) and
    // the name of from() (empty without a sender).
    virtual QString itemUuid(const HistoryItem *item) const = 0;
    virtual History *itemHistory(const HistoryItem *item) const = 0;
    virtual bool itemInBlock(const HistoryItem *item) const = 0;
    virtual int itemType(const HistoryItem *item) const = 0;
    virtual QString itemFromName(const HistoryItem *item) const = 0;
    // Deletes an item the registry owns (a registered, detached one) through its virtual
    // destructor.
    virtual void deleteItem(HistoryItem *item) = 0;

    // The counters' sources: the unread total over all histories and over muted ones, and
    // whether an incoming call waits for an answer.
    virtual int unreadFull() const = 0;
    virtual int unreadMuted() const = 0;
    virtual bool callRinging() const = 0;
};

// The registered history layer, or null. Not owned; the setter returns the one it replaces.
HistoryRegistry *historyRegistry();
HistoryRegistry *setHistoryRegistry(HistoryRegistry *registry);

} // namespace App
