#pragma once

// The registries' test account (u1 with contact u2 and group u1_1, see RegistryFixture.h)
// behind a session manager connected over TLS to the scripted server, for the domain
// "localhost". Only the stream is wanted: the login bootstrap that follows a connection
// is left out. Header-only; the test links session and the test servers.

#include "servers/FakeXmppServer.h"
#include "servers/TestCertificates.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/registry/RegistryFixture.h"
#include "support/ScriptedClientConfig.h"
#include "xmpp/JxClient.h"

#include <memory>

namespace RegistryTest {

struct ScriptedSession {
    Account account;
    TestServers::FakeXmppServer server;
    std::unique_ptr<Xmpp::XmppManager> manager;

    // Signed in and connected, what the client sent so far taken, the server answering
    // by its rows; false when a step failed.
    bool connect(const TestServers::TestCertificates &certs) {
        if (!account.ok()) return false;
        Xmpp::server().xmppDomain = QStringLiteral("localhost");
        manager = std::make_unique<Xmpp::XmppManager>();
        QObject::disconnect(manager->client(), &JxClient::connected, manager.get(),
                            &Xmpp::XmppManager::onXmppConnected);
        if (!TestSupport::signInToScripted(server, certs, *manager->client()) ||
            manager->state() != 2)
            return false;
        server.takeReceived();
        server.setAutoAnswer(true);
        return true;
    }
    ~ScriptedSession() { manager.reset(); }
};

} // namespace RegistryTest
