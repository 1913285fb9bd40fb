#pragma once

// The client's configuration for a session with the scripted server on 127.0.0.1: the
// account u1 on "localhost", TLS required and trusted through the test CA, no automatic
// reconnection, and nothing sent on the client's own after login (no presence, no roster
// request), so the test sees only what it asks for. Header-only; the test links xmpp and
// the test servers.

#include "servers/FakeXmppServer.h"
#include "servers/TestCertificates.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"

#include <QSignalSpy>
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

// Starts `server` with the test certificates and takes `client` through TLS, SASL and
// binding to `boundJid`; false when a step did not happen in time. What the client sent
// so far is left in the server for the caller to take.
inline bool signInToScripted(TestServers::FakeXmppServer &server,
                             const TestServers::TestCertificates &certs, JxClient &client,
                             const QString &boundJid = QStringLiteral("u1@localhost/desk")) {
    server.setIdentity(certs.leaf.certificate(), certs.leaf.key(), {certs.ca.certificate()});
    if (!server.listenLocal()) return false;
    QSignalSpy connected(&client, &JxClient::connected);
    client.connectToServer(scriptedClientConfig(server.port(), certs.ca.certificate()));
    return server.negotiateTls() && server.negotiateSasl() && server.negotiateBind(boundJid) &&
           (connected.count() || connected.wait(15000));
}

} // namespace TestSupport
