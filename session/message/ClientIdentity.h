#pragma once

// What the message model needs of the application's identity: fresh unique identifiers
// for the messages the client makes, and this client's XMPP resource, which every sent
// message names as its source device. The application provides it at start.

#include <QString>

namespace Xmpp {

class ClientIdentity {
public:
    virtual ~ClientIdentity();

    // A new random UUID: 36 lower-case hexadecimal digits and hyphens, no braces.
    virtual QString clientMsgUniqueId() = 0;
    // This client's XMPP resource, the same for every message of a run.
    virtual QString resource() = 0;
};

// The installed identity, or null. Not owned; the provider outlives its registration. The
// setter returns the one it replaces. Safe from any thread.
ClientIdentity *clientIdentity();
ClientIdentity *setClientIdentity(ClientIdentity *identity);

// The installed identity's new unique id; empty (and logged) while none is installed.
QString clientMsgUniqueId();

} // namespace Xmpp
