#pragma once

// The application's identity as the message model asks for it: unique ids "uid-1",
// "uid-2", ... and a resource the test sets.

#include "session/message/ClientIdentity.h"
#include "support/fakes/ScopedInstall.h"

namespace TestSupport {

class FakeClientIdentity : public Xmpp::ClientIdentity {
public:
    QString clientMsgUniqueId() override { return QStringLiteral("uid-%1").arg(++issued); }
    QString resource() override { return resourceText; }

    int issued = 0;
    QString resourceText = QStringLiteral("desktop_mac_001122334455");
};

using ScopedClientIdentity = ScopedInstall<Xmpp::ClientIdentity, &Xmpp::setClientIdentity>;

} // namespace TestSupport
