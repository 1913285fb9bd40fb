/*
 * Decides by elimination: the kind of chat first, then each item, and the group's own rule last.
 * Neither function keeps any state, so a repeated call judges the objects as they are then.
 */
#include "chat/RemoteDestroyRights.h"

#include "history/HistoryItem.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"

namespace Chat {

bool groupAllowsRemoteDestroy(Xmpp::Group *group) {
    if (!group) return false;
    const QString self = Xmpp::selfName();
    return group->remoteDestroy() || group->owner() == self || group->managers().contains(self);
}

bool mayRemoteDestroy(Xmpp::Peer *chat, const QMap<QString, HistoryItem *> &items) {
    if (!chat || chat->isCustomerServer() || chat->isChannel() || chat->isBot() || chat->isSelf()) {
        return false;
    }
    const QString self = Xmpp::selfName();
    for (HistoryItem *item : items) {
        // One null item, or one without a sender, refuses the whole set.
        if (!item || !item->out() || !item->from() || item->from()->name() != self) return false;
        // An item without a message object has only the sender test above to pass.
        const Xmpp::Message *message = item->message();
        if (message && (message->type() == Xmpp::Message::GroupVote ||
                        message->type() == Xmpp::Message::GroupReview)) {
            return false;
        }
    }
    return !chat->isGroup() || groupAllowsRemoteDestroy(chat->asGroup());
}

} // namespace Chat
