#pragma once

// Who may speak for the service. Push presences and server receipts change local state
// (they delete sessions and messages, end pending requests), so they count only when the
// service itself sent them; anybody can put a push namespace into a directed presence or
// a "received" element into a chat message.

#include <QString>

namespace Xmpp {

// JIDs compare case-insensitively in their node and domain, exactly in their resource.
bool sameJid(const QString &a, const QString &b);

// True when a stanza with this "from" comes from the service: the server as the message
// manager knows it (no "from", the service domain or one of its components,
// Senders::isServer), or the own bare JID. Without a known domain only a stanza without
// "from" counts.
bool isServerOrigin(const QString &from);

// True when the stanza comes from the room of that group: its bare JID is the group's name
// at "conference." and the service domain (any resource: the occupant who acted).
bool isRoomOrigin(const QString &from, const QString &group);

// True when the stanza comes from that user's own account (any resource).
bool isUserOrigin(const QString &from, const QString &user);

} // namespace Xmpp
