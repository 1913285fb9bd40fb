#pragma once

// The registries of histories, history items and media records (their own unit, beside the
// shell and the history layer above it): what logging out and a chat opened from outside ask
// of them. Registered by their owner at start; without one there is nothing to clear or date.

#include <QString>

namespace App {

class HistoryRegistry {
public:
    virtual ~HistoryRegistry();

    // Drops every item, history and media record, in the registries' own order.
    virtual void clear() = 0;
    // The conversation of a peer, made when missing, moves up the chat list to now.
    virtual void touchHistory(const QString &peer) = 0;
};

// The registered registries, or null. Not owned; the setter returns the ones it replaces.
HistoryRegistry *historyRegistry();
HistoryRegistry *setHistoryRegistry(HistoryRegistry *registry);

} // namespace App
