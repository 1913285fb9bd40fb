#include "protocol/ServerOrigin.h"

#include "protocol/JidNames.h"
#include "protocol/SessionServices.h"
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

namespace {

bool bareJidIs(const QString &from, const QString &bareJid) {
    return Utils::jidToBareJid(from).compare(bareJid, Qt::CaseInsensitive) == 0;
}

QString xmppDomain() {
    const SessionServices *services = sessionServices();
    return services ? services->xmppDomain() : QString();
}

} // namespace

bool isRoomOrigin(const QString &from, const QString &group) {
    const QString domain = xmppDomain();
    if (group.isEmpty() || domain.isEmpty()) return false;
    return bareJidIs(from, Utils::groupNameToJid(group, domain));
}

bool isUserOrigin(const QString &from, const QString &user) {
    const QString domain = xmppDomain();
    if (user.isEmpty() || domain.isEmpty()) return false;
    return bareJidIs(from, Utils::nameToBareJid(user, domain));
}

} // namespace Xmpp
