#pragma once

// Whether the user may destroy a set of messages of a chat on every device of the other side:
// only own outgoing messages that are neither polls nor reviews, never in the own chat, the
// customer-service chat, a channel or a bot, and in a group only while the group allows its
// members to or the user is its owner or a manager. The top bar offers the action by this rule
// and the chat screen checks it again when the user confirms.
//
// User-interface thread only.

#include <QMap>
#include <QString>

class HistoryItem;

namespace Xmpp {
class Group;
class Peer;
} // namespace Xmpp

namespace Chat {

// The own role lets the user destroy messages in the group (its switch is on, or the user
// is its owner or a manager).
bool groupAllowsRemoteDestroy(Xmpp::Group *group);

// The messages (by uid) may be destroyed remotely in the chat of `chat`; an empty set may.
bool mayRemoteDestroy(Xmpp::Peer *chat, const QMap<QString, HistoryItem *> &items);

} // namespace Chat
