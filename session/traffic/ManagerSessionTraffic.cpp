/*
 * Answers the registries' traffic requests by passing them on to the session manager or the stanza
 * reader. The two pull methods look the manager up on each call and keep no pointer to it, while
 * storing a message needs no manager and works from the stanza alone.
 */
#include "session/traffic/ManagerSessionTraffic.h"

#include "core/logs.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/sync/StanzaMessages.h"

namespace Xmpp {

bool ManagerSessionTraffic::requestChatMsg(const QString &peer, quint64 seqNo, qint64 length) {
    XmppManager *m = manager();
    return m && m->requestChatMsg(peer, seqNo, length);
}

QString ManagerSessionTraffic::fetchGroupTopMsgs(const QString &group, int seqNo, int count) {
    XmppManager *m = manager();
    return m ? m->fetchGroupTopMsgs(group, seqNo, count) : QString();
}

Message *ManagerSessionTraffic::storeMessageFromStanza(const QDomElement &stanza,
                                                       const QString &group, bool *made,
                                                       const QString &marker, quint64 markPlace) {
    StanzaMessageOptions options;
    options.chat = group;
    options.marker = marker;
    options.markPlace = markPlace;
    // Read under the pinned messages' lock: the caller settled the stanza's copies first.
    options.settle = false;
    StanzaMessage read = storedMessageFromElement(stanza, options);
    if (made) *made = read.created;
    // A created message is released from its owning pointer, so the caller must take it over.
    // Otherwise nothing changes hands, and `made` is what tells the two cases apart.
    return read.created ? read.owned.release() : read.message;
}

} // namespace Xmpp
