#pragma once

// The request fixture with its session manager signed in to the scripted XMPP server: the
// requests go over a real stream (with `overStream`), where the scripted server's rows
// answer them.

#include "OpsTestSupport.h"
#include "core/types.h"
#include "servers/FakeXmppServer.h"
#include "servers/TestCertificates.h"
#include "session/login/LoginSettings.h"
#include "session/login/Server.h"
#include "support/IqResultRow.h"
#include "support/SchemaDecode.h"

#include <QDomDocument>
#include <QMap>
#include <QSet>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <memory>
#include <optional>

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

// What a test object of requests over the stream holds: OpenSSL's random pool, and the
// scripted server's certificates for "localhost", made at the first sign-in.
class ScriptedStream {
public:
    // A session signed in over a real stream to a new scripted server, with the account's
    // databases open; null, the reason a failure of the running test, when it is not.
    std::unique_ptr<SignedInSession> signIn() {
        if (m_certs.ca.certificate().isNull())
            m_certs = TestServers::TestCertificates::generate(QStringLiteral("localhost"));
        auto session = std::make_unique<SignedInSession>(m_certs, Storage::AccountDatabases);
        if (!QTest::qVerify(session->fixture.databasesOpen, "databasesOpen", "", __FILE__,
                            __LINE__) ||
            !QTest::qVerify(session->signIn(true), "signIn(true)", "", __FILE__, __LINE__))
            return nullptr;
        return session;
    }

private:
    using Storage = SignedInSession::Storage;

    InitOpenSSL m_openssl;
    TestServers::TestCertificates m_certs;
};

// The server's result to a request of the namespace `path` whose payload element is
// `element` (the path itself when it is not given).
inline QByteArray resultRow(const char *element, const google::protobuf::MessageLite &response,
                            const char *path = nullptr) {
    return TestSupport::iqResultRow(element, response,
                                    TestSupport::iqNamespace(path ? path : element).toUtf8());
}

// The payloads the server received, each id once, read by protoc as "path: fields" with the
// schema message `types` names for its namespace path; stanzas of other paths are passed
// over. A null list when protoc or the source tree is not available.
inline std::optional<QStringList> readRequests(const TestServers::FakeXmppServer &server,
                                               const QMap<QString, QString> &types) {
    QStringList read;
    QSet<QString> ids;
    for (const QByteArray &stanza : server.seenStanzas()) {
        QDomDocument doc;
        if (!doc.setContent(stanza, true)) continue;
        const QDomElement payload = doc.documentElement().firstChildElement();
        const QString path = payload.namespaceURI().section(QStringLiteral("/iq/"), 1);
        if (!types.contains(path)) continue;
        const QString id = doc.documentElement().attribute(QStringLiteral("id"));
        if (ids.contains(id)) continue;
        ids.insert(id);
        const QString decoded = WireTest::decodeWithSchema(
            QByteArray::fromBase64(payload.firstChildElement("req").text().toLatin1()),
            QStringLiteral("wire.") + types.value(path));
        if (decoded.isNull()) return std::nullopt;
        read << path + QStringLiteral(": ") +
                    decoded.simplified().replace(QStringLiteral("{ "), QStringLiteral("{"));
    }
    return read;
}

} // namespace OpsTest
