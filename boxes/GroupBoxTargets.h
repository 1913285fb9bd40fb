#pragma once

// Where the group boxes (the own groups list, the owner transfer list, the read-status box)
// send the user once a row is pressed: a peer's chat at a message, a peer's profile page, one
// step back in the content's navigation, the settings page closed, and the owner transfer.
// The signed-in content and the main window answer unless another is set (tests record).
//
// User-interface thread only.

#include <QString>

namespace Xmpp {
class Peer;
}

class GroupBoxTargets {
public:
    virtual ~GroupBoxTargets();

    // MainWidget::choosePeer: the chat of `name` at `messageId` (empty: the newest).
    virtual void choosePeer(const QString &name, const QString &messageId) = 0;
    // MainWidget::showPeerProfile(peer, false, -1, false).
    virtual void showPeerProfile(Xmpp::Peer *peer) = 0;
    // Whether the content's navigation stack holds an entry.
    virtual bool hasStack() = 0;
    // MainWidget::showBackFromStack.
    virtual void showBackFromStack() = 0;
    // TWindow::hideSettings(fast).
    virtual void hideSettings(bool fast) = 0;
    // MainWidget::transerGroupOwner: sends the transfer and closes the layer.
    virtual void transferGroupOwner(Xmpp::Peer *group, const QString &newOwner) = 0;
};

// The set one, else the content's and the window's. The setter returns the one set before
// (null for the content's); null restores the content's.
GroupBoxTargets *groupBoxTargets();
GroupBoxTargets *setGroupBoxTargets(GroupBoxTargets *targets);
