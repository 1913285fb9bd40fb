#pragma once

// What the own account may do in a chat beyond its own copy of the messages: send into a group
// (muted, or with the attention mark), destroy messages on every device of the other side, and
// mark them for attention. The message list's context menu offers its entries by these rules,
// the top bar its remote-destroy button, and the chat screen checks them again when the user
// confirms, sends or drops files.
//
// User-interface thread only (the items and peers are read without locks).

#include <QMap>
#include <QString>

class HistoryItem;

namespace Xmpp {
class Group;
class Peer;
} // namespace Xmpp

namespace HistoryRights {

// The own account's standing in a group.
enum class Role { Member, Manager, Owner };
Role roleIn(const Xmpp::Group *group);
// The own account owns or manages the group.
bool leadsGroup(const Xmpp::Group *group);

// The own account may send into the group now: into a muted group only its owner and
// managers, and a message with the attention mark only by the rule below.
bool maySendInGroup(const Xmpp::Group *group, bool withAttention);
// A new message of the own account may carry the attention mark in the group (null: no): the
// owner's and managers', and members' when the group lets them pin messages.
bool attentionOnSend(const Xmpp::Group *group);

// Remote destroy of a message of the group (null: of another chat): refused only when the
// group switched it off for its members.
bool remoteDestroyRight(const Xmpp::Group *group, Role role);
// The chat knows remote destroy at all: never the own chat, the customer-service chat, a
// channel or a bot.
bool chatHasRemoteDestroy(const Xmpp::Peer *chat);
// The messages (by uid) may be destroyed remotely in the chat: only own outgoing messages that
// are neither polls nor reviews, in a chat that knows remote destroy, and in a group by the
// own role's right; an empty set may.
bool mayRemoteDestroy(const Xmpp::Peer *chat, const QMap<QString, HistoryItem *> &items);

// The attention mark on a message of the group: a muted group, and any received message,
// only for the owner and managers; an own message also for members when the group lets them
// pin messages.
bool attentionRight(const Xmpp::Group *group, Role role, bool outgoing);

} // namespace HistoryRights
