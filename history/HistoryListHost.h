#pragma once

// What the message list asks of the layers above it: the main window's mark of a press that
// activated it and its inner focus, and what a press on a contact card leads to (the hint for
// a card of oneself, the lookup of the card's peer, its profile, or the box telling that a
// disbanded group is gone). The main content registers itself at start; without a host the
// press never counts as activating the window and a card press leads nowhere.
//
// User-interface thread only.

#include <QString>

namespace Xmpp {
class Peer;
}

class HistoryListHost {
public:
    enum class CardPeer { User, Group, Bot, Channel };

    virtual ~HistoryListHost();

    // Reads and clears the window's mark of a press while it was inactive.
    virtual bool takeInactivePress() = 0;
    virtual void setInnerFocus() = 0;
    virtual void showSelfCardHintLayer() = 0;
    // Asks the session manager for the card's peer (searchUsers, searchGroupsForCardMsg,
    // searchBotFromCard or searchChannelFromCard).
    virtual void searchCardPeer(CardPeer kind, const QString &name) = 0;
    // The information box "Related groups of information not found" as the window's layer.
    virtual void showGroupNotFound() = 0;
    virtual void showPeerProfile(Xmpp::Peer *peer) = 0;
};

// The registered host, or null. Not owned; the setter returns the one it replaces.
HistoryListHost *historyListHost();
HistoryListHost *setHistoryListHost(HistoryListHost *host);
