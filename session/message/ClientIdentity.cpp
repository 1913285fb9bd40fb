/*
 * Keeps one process-wide identity pointer in an atomic and draws new message ids from whichever
 * identity is installed.
 */
#include "session/message/ClientIdentity.h"

#include "core/logs.h"

#include <atomic>

namespace Xmpp {

namespace {
std::atomic<ClientIdentity *> g_identity{nullptr};
}

ClientIdentity::~ClientIdentity() = default;

ClientIdentity *clientIdentity() { return g_identity.load(); }

ClientIdentity *setClientIdentity(ClientIdentity *identity) {
    return g_identity.exchange(identity);
}

QString clientMsgUniqueId() {
    // One load serves both the null test and the call, so a concurrent swap cannot put null
    // between them.
    if (ClientIdentity *identity = clientIdentity()) return identity->clientMsgUniqueId();
    LOG_E(QStringLiteral("no client identity installed: no unique id for a new message"));
    return QString();
}

} // namespace Xmpp
