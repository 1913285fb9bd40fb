#include "protocol/SessionServices.h"

#include <QAtomicPointer>

namespace Xmpp {
namespace {
QAtomicPointer<SessionServices> gServices;
}

SessionServices::~SessionServices() = default;

QString SessionServices::selfBareJid() const {
    const QString name = selfName();
    const QString domain = xmppDomain();
    if (name.isEmpty() || domain.isEmpty()) return QString();
    return name + QLatin1Char('@') + domain;
}

SessionServices *sessionServices() { return gServices.loadAcquire(); }

SessionServices *setSessionServices(SessionServices *services) {
    return gServices.fetchAndStoreOrdered(services);
}

} // namespace Xmpp
