#pragma once

// The application shell's security-mode switch, as the global-parameter synchronisation
// needs it: when the server stops allowing the plain mode, security mode is forced on.
// The shell installs its switch at start; until one is installed the request is logged
// once where it would go and nothing changes.

namespace Xmpp {

class SecurityModeSwitch {
public:
    virtual ~SecurityModeSwitch();
    // Sets security mode (forced on when the server allows no plain mode), stores the
    // local settings and tells the main window when it changed.
    virtual void securityModeOper(bool on) = 0;
};

// The installed switch, or null; not owned. The setter returns the one it replaces.
SecurityModeSwitch *securityModeSwitch();
SecurityModeSwitch *setSecurityModeSwitch(SecurityModeSwitch *modeSwitch);

} // namespace Xmpp
