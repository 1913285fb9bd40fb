#pragma once

// The registries' test account (u1 with contact u2 and group u1_1, see RegistryFixture.h)
// behind a connected session manager with the request fixture's real engines. Header only.

#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/registry/RegistryFixture.h"
#include "support/SessionFixture.h"

namespace RegistryTest {

struct ConnectedSession {
    Account account;
    TestSupport::SessionFixture fx{false};

    ConnectedSession() {
        Xmpp::setSelf(QStringLiteral("u1"));
        Xmpp::setCustomerServer(QString());
        fx.clientState = 2;
    }
    Xmpp::XmppManager &m() { return *fx.manager; }
};

} // namespace RegistryTest
