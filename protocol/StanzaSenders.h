#pragma once

// Who may have sent a stanza. A stanza that completes something this client sent (the
// reflection of an own message, the server's receipt, the answer to a tracked presence)
// must come from where that answer can only come from; anyone else could end a pending
// task with a forged stanza. Shared by every handler of received stanzas. Reads the own
// name and the XMPP domain from the session services; any thread.

#include <QString>

namespace Xmpp {
namespace Senders {

// The stanza's from is the own account (any of its resources).
bool isOwnAccount(const QString &from);
// The stanza comes from the service's server: no from (the stream itself), the XMPP domain
// or one of the server's components on it ("serverreceipts.<domain>"), never an account.
bool isServer(const QString &from);
// The JID's domain is `component` "." the XMPP domain ("ciphertextdestroy.<domain>").
bool isServerComponent(const QString &from, const QString &component);

} // namespace Senders
} // namespace Xmpp
