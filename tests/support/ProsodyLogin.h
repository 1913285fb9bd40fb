#pragma once

// Signing our own XMPP client in to the Prosody stand-in (tests/servers). Header-only:
// the tests that use it link the xmpp library and the stand-in servers.

#include "servers/ProsodyServer.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"

#include <QSignalSpy>
#include <QTest>

namespace TestSupport {

// An account of the stand-in: session id "sess-<user>", resource "desktop", the test CA,
// no reconnection and no roster request.
inline JxConfiguration prosodyConfig(const TestServers::ProsodyServer &server, const QString &user,
                                     const QString &password,
                                     const QString &mechanism = QStringLiteral("ZIRA-DESKTOP")) {
    JxConfiguration config;
    config.setHost(server.host());
    config.setPort(server.port());
    config.setDomain(server.domain());
    config.setUser(user);
    config.setPassword(password);
    config.setZIRASessionID(QStringLiteral("sess-") + user);
    config.setResource(QStringLiteral("desktop"));
    config.setSaslAuthMechanism(mechanism);
    config.setCaCertificates({server.certificates().ca.certificate()});
    config.setAutoReconnectionEnabled(false);
    config.setSendRosterRequest(false);
    return config;
}

// Connects and waits (at most 20 s) for the session or its refusal; true when connected.
inline bool signIn(JxClient &client, const JxConfiguration &config) {
    QSignalSpy connected(&client, &JxClient::connected);
    QSignalSpy disconnected(&client, &JxClient::disconnected);
    QSignalSpy failed(&client, &JxClient::error);
    client.connectToServer(config);
    for (int i = 0; i < 200 && !connected.count() && !disconnected.count() && !failed.count(); ++i)
        QTest::qWait(100);
    return connected.count() > 0;
}

} // namespace TestSupport
