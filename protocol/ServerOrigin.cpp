#include "protocol/ServerOrigin.h"

#include "protocol/SessionServices.h"

namespace Xmpp {

bool sameJid(const QString &a, const QString &b) {
    const int sa = a.indexOf(QLatin1Char('/'));
    const int sb = b.indexOf(QLatin1Char('/'));
    const QStringRef bareA = sa < 0 ? a.midRef(0) : a.leftRef(sa);
    const QStringRef bareB = sb < 0 ? b.midRef(0) : b.leftRef(sb);
    const QStringRef resA = sa < 0 ? QStringRef() : a.midRef(sa);
    const QStringRef resB = sb < 0 ? QStringRef() : b.midRef(sb);
    return bareA.compare(bareB, Qt::CaseInsensitive) == 0 && resA == resB;
}

bool isServerOrigin(const QString &from) {
    if (from.isEmpty()) return true;
    const SessionServices *services = sessionServices();
    if (!services) return false;
    const QString domain = services->xmppDomain();
    if (domain.isEmpty()) return false;
    if (sameJid(from, domain)) return true;
    const QString ownBare = services->selfBareJid();
    if (!ownBare.isEmpty() && sameJid(from, ownBare)) return true;
    // A component: "<label>.<domain>", no local part, no resource.
    if (from.contains(QLatin1Char('@')) || from.contains(QLatin1Char('/'))) return false;
    const QString suffix = QLatin1Char('.') + domain;
    return from.size() > suffix.size() && from.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace Xmpp
