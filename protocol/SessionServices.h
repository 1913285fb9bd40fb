#pragma once

#include <QString>

namespace Xmpp {

// What the protocol layer needs to know of the signed-in session. The session manager
// (a higher layer) provides it at start with setSessionServices(); until then nothing is
// known and only what needs no session knowledge works.
class SessionServices {
public:
    virtual ~SessionServices();

    // The own account name: the node part of the own JID (empty before login).
    virtual QString selfName() const = 0;
    // The XMPP domain of the service (empty when not configured).
    virtual QString xmppDomain() const = 0;

    // "selfName@xmppDomain", or empty when either part is unknown.
    QString selfBareJid() const;
};

// The registered services, or null. Not owned; the provider outlives its registration
// (set it back to null before destroying it). The setter returns the services it replaces.
SessionServices *sessionServices();
SessionServices *setSessionServices(SessionServices *services);

} // namespace Xmpp
