#pragma once

// The session traffic that the login bootstrap hands work to but that is not part of the
// session manager yet: the changed-session synchronisation that carries the bootstrap on.
// It is provided at start by an implementation that sends it; until one is installed the
// work is not done and the manager logs it once where it would run.

#include <QString>

namespace Xmpp {

class LaterSessionTraffic {
public:
    virtual ~LaterSessionTraffic();

    // The changed-session synchronisation after login; true when the request went out.
    virtual bool fetchSessions() = 0;
};

// The installed traffic, or null; not owned. The setter returns the one it replaces.
LaterSessionTraffic *laterSessionTraffic();
LaterSessionTraffic *setLaterSessionTraffic(LaterSessionTraffic *traffic);

} // namespace Xmpp
