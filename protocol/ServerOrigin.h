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

} // namespace Xmpp
