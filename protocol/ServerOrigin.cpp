#include "protocol/ServerOrigin.h"

#include "protocol/StanzaSenders.h"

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
    if (Senders::isServer(from)) return true;
    // The server also speaks in the account's name, never in one of its resources.
    return !from.contains(QLatin1Char('/')) && Senders::isOwnAccount(from);
}

} // namespace Xmpp
