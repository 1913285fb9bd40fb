#pragma once

// The registries of histories, history items and media records (their own unit, beside the
// shell and the history layer above it): what logging out, the photo viewer, a chat opened
// from outside and the counters ask of them. Registered by their owner at start; without one there
// is nothing to clear, date or find.

#include <QString>

class HistoryItem;

namespace App {

class HistoryRegistry {
public:
    virtual ~HistoryRegistry();

    // Drops every item, history and media record, in the registries' own order.
    virtual void clear() = 0;
    // Whether the item belongs to a history (HistoryItem::history() is not null).
    virtual bool itemHasHistory(HistoryItem *item) const = 0;
    // The conversation of a peer, made when missing, moves up the chat list to now.
    virtual void touchHistory(const QString &peer) = 0;

    // The counters' sources: the unread total over all histories and over muted ones, and
    // whether an incoming call waits for an answer.
    virtual int unreadFull() const = 0;
    virtual int unreadMuted() const = 0;
    virtual bool callRinging() const = 0;
};

// The registered registries, or null. Not owned; the setter returns the ones it replaces.
HistoryRegistry *historyRegistry();
HistoryRegistry *setHistoryRegistry(HistoryRegistry *registry);

} // namespace App
