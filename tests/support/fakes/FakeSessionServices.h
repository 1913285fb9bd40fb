#pragma once

// The session services the protocol layer asks for its own name and domain, with both
// values set by the test.

#include "protocol/SessionServices.h"
#include "support/fakes/ScopedInstall.h"

namespace TestSupport {

class FakeSessionServices : public Xmpp::SessionServices {
public:
    FakeSessionServices(const QString &name = QString(), const QString &domain = QString())
        : name(name), domain(domain) {}

    QString selfName() const override { return name; }
    QString xmppDomain() const override { return domain; }

    QString name;
    QString domain;
};

using ScopedSessionServices = ScopedInstall<Xmpp::SessionServices, &Xmpp::setSessionServices>;

} // namespace TestSupport
