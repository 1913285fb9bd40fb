#pragma once

// The client's configuration for a session with the scripted server on 127.0.0.1: the
// account u1 on "localhost", TLS required and trusted through the test CA, no automatic
// reconnection, and nothing sent on the client's own after login (no presence, no roster
// request), so the test sees only what it asks for. Header-only; the test links xmpp.

#include "xmpp/JxConfiguration.h"

#include <QSslCertificate>

namespace TestSupport {

inline JxConfiguration scriptedClientConfig(quint16 port, const QSslCertificate &ca) {
    JxConfiguration config;
    config.setHost(QStringLiteral("127.0.0.1"));
    config.setPort(port);
    config.setDomain(QStringLiteral("localhost"));
    config.setUser(QStringLiteral("u1"));
    config.setPassword(QStringLiteral("pass-word-1"));
    config.setResource(QStringLiteral("desk"));
    config.setPlatform(QStringLiteral("linux"));
    config.setVersion(QStringLiteral("1.0"));
    config.setStreamSecurityMode(JxConfiguration::TlsMandatory);
    config.setCaCertificates({ca});
    config.setAutoReconnectionEnabled(false);
    config.setSendInitialPresence(false);
    config.setSendRosterRequest(false);
    return config;
}

} // namespace TestSupport
