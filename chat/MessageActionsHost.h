#pragma once

// What the chat screen's actions on messages (deleting, remote destroy, forwarding, the contact
// card, the attention panel) need of the main content and the window: the questions asked
// before deleting, destroying or forwarding, the content's deletion and remote destroy with the
// server, its size bookkeeping, the window's modal layer, sending a contact card, and the top
// bar's attention button. The main content registers the host; without one no question is asked
// and nothing is deleted or sent.
//
// User-interface thread only.

#include <QString>
#include <QStringList>
#include <QVector>

class History;
class HistoryItem;
class AttentionPanel;
class LayeredWidget;
class QWidget;

namespace Xmpp {
class Peer;
}

class MessageActionsHost {
public:
    // The questions: delete (n < -1 cancels the upload of the message under the context menu,
    // -1 deletes it, n >= 0 the n selected ones), remote destroy (n < 0 the context message),
    // and the target chooser for forwarding (0 the context message, 1 the selection). Each
    // answer comes back to the chat screen's confirmation slots.
    virtual void deleteLayer(int n) = 0;
    virtual void remoteDestroyLayer(int n) = 0;
    virtual void forwardLayer(int n) = 0;
    // The peer the content shows (the overview's, else the chat screen's), or null.
    virtual Xmpp::Peer *contentPeer() const = 0;
    // Sizes are recomputed after items went (null: the open chat's).
    virtual void contentItemResized(HistoryItem *item, bool scrollToIt) = 0;
    // The peer's chat became empty.
    virtual void checkPeerHistory(Xmpp::Peer *peer) = 0;
    // The messages leave the server's session (those with a sequence number) and the message
    // registry; the removed members' messages leave the registry, whatever their age.
    virtual void contentDeleteMessages(Xmpp::Peer *peer, const QVector<QString> &uids) = 0;
    virtual void deleteGroupMembersMessages(const QString &group, const QStringList &members) = 0;
    // Asks every device of the peer to destroy the messages of those unique ids; false when
    // the request could not be queued.
    virtual bool contentRemoteDestroy(const QString &peerName, const QStringList &uniqueIds) = 0;
    // The window's modal layer: closed, or replaced by the box (the layer owns it; without a
    // window the box is deleted). The window back from the tray when it is hidden.
    virtual void hideLayer() = 0;
    virtual void replaceLayer(LayeredWidget *box) = 0;
    virtual void showWindowFromTray() = 0;
    // Opens the peer's chat.
    virtual void openPeerHistory(const QString &peerName) = 0;
    // Sends the contact's card into the history's chat (as an attention message with
    // `attention`).
    virtual void sendCardMessage(History *history, Xmpp::Peer *contact, bool attention) = 0;
    // The group's attention panel, made by the content as a child of `parent` (null when it
    // has none), then bound to the group and slid in.
    virtual AttentionPanel *createAttentionPanel(QWidget *parent) = 0;
    virtual void showAttentionPanel(AttentionPanel *panel, const QString &groupName) = 0;
    // The chat screen opened its attention panel.
    virtual void updateAttentionButton() = 0;
    // The group's read states of one of its messages are asked of the server.
    virtual void fetchGroupMsgStatus(const QString &group, const QString &uniqueId) = 0;

protected:
    ~MessageActionsHost() = default;
};

namespace Chat {

// The registered host, or null. Not owned; the setter returns the one it replaces.
MessageActionsHost *messageActionsHost();
MessageActionsHost *setMessageActionsHost(MessageActionsHost *host);

} // namespace Chat
