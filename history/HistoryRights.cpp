/*
 * Answers permission questions from the current state of the group, the chat and the selected
 * items, and stores nothing. roleIn turns the own name into a role, and the group rules build on
 * it, so a change there shifts sending, attention marks and remote destroy together.
 */
#include "history/HistoryRights.h"

#include "history/HistoryItem.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"

namespace HistoryRights {

Role roleIn(const Xmpp::Group *group) {
    if (!group) return Role::Member;
    const QString self = Xmpp::selfName();
    // Without the empty-name test, a missing own name would match a group whose owner is empty
    // too. The owner is tested first, so being listed as a manager as well does not lower the
    // role.
    if (!self.isEmpty() && group->owner() == self) return Role::Owner;
    if (!self.isEmpty() && group->isManager(self)) return Role::Manager;
    return Role::Member;
}

bool leadsGroup(const Xmpp::Group *group) { return roleIn(group) != Role::Member; }

bool maySendInGroup(const Xmpp::Group *group, bool withAttention) {
    // Unlike its neighbours, this function needs a group that is not null.
    if (group->forbiddenState() && !leadsGroup(group)) return false;
    return !withAttention || attentionOnSend(group);
}

bool attentionOnSend(const Xmpp::Group *group) {
    return group && (group->memberSendTopMessage() || leadsGroup(group));
}

bool remoteDestroyRight(const Xmpp::Group *group, Role role) {
    return !group || group->remoteDestroy() || role != Role::Member;
}

bool chatHasRemoteDestroy(const Xmpp::Peer *chat) {
    return chat && !chat->isCustomerServer() && !chat->isChannel() && !chat->isBot() &&
           !chat->isSelf();
}

bool mayRemoteDestroy(const Xmpp::Peer *chat, const QMap<QString, HistoryItem *> &items) {
    if (!chatHasRemoteDestroy(chat)) return false;
    const QString self = Xmpp::selfName();
    // One unfit item refuses the whole selection, and a null item counts as unfit.
    for (HistoryItem *item : items) {
        if (!item || !item->out() || !item->from() || item->from()->name() != self) return false;
        const Xmpp::Message *message = item->message();
        if (message && (message->type() == Xmpp::Message::GroupVote ||
                        message->type() == Xmpp::Message::GroupReview)) {
            return false;
        }
    }
    const Xmpp::Group *group = chat->asGroup();
    return remoteDestroyRight(group, roleIn(group));
}

bool attentionRight(const Xmpp::Group *group, Role role, bool outgoing) {
    if (!group) return false;
    const bool master = role != Role::Member;
    // For a plain member the group's pin setting counts only for an outgoing message in an unmuted
    // group.
    if (group->forbiddenState() || !outgoing) return master;
    return master || group->memberSendTopMessage();
}

} // namespace HistoryRights
