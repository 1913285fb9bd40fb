#pragma once

// The login chain's synchronisation as the session manager does it: all account data by
// version codes, then the bot information, whose answer hands over to the key check.
// The application installs one at start (setAccountSync).

#include "session/login/AccountSync.h"

namespace Xmpp {

class ManagerAccountSync : public AccountSync {
public:
    // The manager links its own bootstrap signals when it is made; nothing is left to
    // connect from here.
    void connectManagerSignals() override;
    void allSyncWithVersion() override;
    void releaseSyncVersion() override;
};

} // namespace Xmpp
