#pragma once

// The version-coded synchronisation of the account's data, as the login chain needs it. The
// synchronisation subsystem provides it at start; until one is registered the chain stops
// where it would hand over (after the roster, state 8) and says so once in the log.

namespace Xmpp {

class AccountSync {
public:
    virtual ~AccountSync();

    // Right after the session manager exists: the synchronisation connects to its signals.
    virtual void connectManagerSignals() = 0;
    // Once the roster arrived: the synchronisation of all account data and what follows it
    // (bot information, whose answer hands over to XmppManager::checkKeys: capacity and
    // session list; then going online through XmppManager::online,
    // the groups' information, joining all groups, the application records).
    virtual void allSyncWithVersion() = 0;
    // Logout: the in-memory synchronisation versions are dropped.
    virtual void releaseSyncVersion() = 0;
};

// The registered synchronisation, or null; not owned. Returns the one it replaces.
AccountSync *accountSync();
AccountSync *setAccountSync(AccountSync *sync);

} // namespace Xmpp
