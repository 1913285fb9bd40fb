#include "protocol/StanzaSenders.h"

#include "protocol/SessionServices.h"

namespace Xmpp {
namespace Senders {
namespace {

QString senderDomain() {
    const SessionServices *services = sessionServices();
    return services ? services->xmppDomain() : QString();
}

QString bare(const QString &jid) { return jid.section(QLatin1Char('/'), 0, 0); }

} // namespace

bool isOwnAccount(const QString &from) {
    const SessionServices *services = sessionServices();
    const QString own = services ? services->selfBareJid() : QString();
    return !own.isEmpty() && bare(from).compare(own, Qt::CaseInsensitive) == 0;
}

bool isServer(const QString &from) {
    if (from.isEmpty()) return true;
    const QString domain = senderDomain();
    const QString jid = bare(from);
    if (domain.isEmpty() || jid.contains(QLatin1Char('@'))) return false;
    return jid.compare(domain, Qt::CaseInsensitive) == 0 ||
           jid.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive);
}

bool isServerComponent(const QString &from, const QString &component) {
    const QString domain = senderDomain();
    if (domain.isEmpty() || component.isEmpty()) return false;
    QString host = bare(from);
    host = host.mid(host.indexOf(QLatin1Char('@')) + 1);
    return host.compare(component + QLatin1Char('.') + domain, Qt::CaseInsensitive) == 0;
}

} // namespace Senders
} // namespace Xmpp
