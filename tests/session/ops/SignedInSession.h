#pragma once

// The request fixture with its session manager signed in to the scripted XMPP server: the
// requests go over a real stream (with `overStream`), where the scripted server's rows
// answer them.

#include "OpsTestSupport.h"
#include "servers/FakeXmppServer.h"
#include "servers/TestCertificates.h"
#include "session/login/LoginSettings.h"
#include "session/login/Server.h"

#include <QSignalSpy>

namespace OpsTest {

class SignedInSession {
public:
    using Storage = TestSupport::SessionFixture::Storage;

    explicit SignedInSession(const TestServers::TestCertificates &certs,
                             Storage storage = Storage::None)
        : fixture(true, storage) {
        xmpp.setIdentity(certs.leaf.certificate(), certs.leaf.key(), {certs.ca.certificate()});
        listening = xmpp.listenLocal();
        Xmpp::server().xmppHost = QStringLiteral("127.0.0.1");
        Xmpp::server().xmppPort = xmpp.port();
        Xmpp::server().xmppDomain = QStringLiteral("localhost");
        LoginSettings::setXmppCaCertificates({certs.ca.certificate()});
        // The state is the real connection's, not the fixture's stand-in value.
        fixture.manager->setStateSource(nullptr);
    }
    ~SignedInSession() {
        fixture.manager.reset();
        LoginSettings::reset();
        Xmpp::server().clear();
    }

    // A password login through TLS, SASL and binding as the fixture's own account; the
    // domain is then the fixture's again, so that its answers come from the own server.
    bool signIn(bool overStream = false) {
        if (!listening) return false;
        if (overStream) fixture.manager->iqManager()->setStanzaWriter(nullptr);
        QSignalSpy changed(fixture.manager.get(), &Xmpp::XmppManager::connectionChanged);
        const QString self = QLatin1String(TestSupport::kSessionSelf);
        if (!fixture.manager->passwordLogin(self, QStringLiteral("pw-1"),
                                            QStringLiteral("desktop-1"), false))
            return false;
        const bool in = xmpp.negotiateTls() && xmpp.negotiateSasl() &&
                        xmpp.negotiateBind(self + QStringLiteral("@localhost/desktop-1")) &&
                        (changed.count() || changed.wait(15000));
        Xmpp::server().xmppDomain = QLatin1String(TestSupport::kSessionDomain);
        fixture.sent.clear();
        return in && fixture.manager->state() == 2;
    }

    TestServers::FakeXmppServer xmpp;
    TestSupport::SessionFixture fixture;
    bool listening = false;
};

} // namespace OpsTest
