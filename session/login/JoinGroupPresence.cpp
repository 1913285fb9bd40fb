#include "session/login/JoinGroupPresence.h"

#include "xmpp/JxConstants.h"
#include "xmpp/JxElement.h"

namespace Xmpp {

JoinGroupPresence::JoinGroupPresence(const QString &roomJid, const QString &nickname,
                                     const QString &since)
    : JxPresence(JxPresence::Available) {
    setTo(roomJid + QLatin1Char('/') + nickname);
    JxElement x;
    x.setTagName(QStringLiteral("x"));
    x.setAttribute(QStringLiteral("xmlns"), QLatin1String(ns_muc));
    JxElement history;
    history.setTagName(QStringLiteral("history"));
    history.setAttribute(QStringLiteral("since"), since);
    x.appendChild(history);
    setExtensions({x});
}

} // namespace Xmpp
