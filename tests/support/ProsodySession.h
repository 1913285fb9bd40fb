#pragma once

// The session manager's configured server pointed at the Prosody stand-in (tests/servers):
// one account added, Prosody started, its test CA pinned for the XMPP connection and its
// address as the discovered XMPP server. Header-only: the tests that use it link the session
// library and the stand-in servers.

#include "servers/ProsodyServer.h"
#include "session/login/LoginSettings.h"
#include "session/login/Server.h"

namespace TestSupport {

inline bool startProsodyFor(TestServers::ProsodyServer &prosody,
                            const TestServers::ProsodyServer::Account &account) {
    if (!prosody.addAccount(account) || !prosody.start()) return false;
    LoginSettings::setXmppCaCertificates({prosody.certificates().ca.certificate()});
    Xmpp::server().xmppHost = prosody.host();
    Xmpp::server().xmppPort = prosody.port();
    Xmpp::server().xmppDomain = prosody.domain();
    return true;
}

} // namespace TestSupport
