#pragma once

// What the registries ask of the session's traffic (session/registry/SessionTraffic.h),
// done by the session manager: the pinned-message fetches of a group, the stored message
// of a fetched stanza, and the pulls of missing history. Installed at start by initXmpp.

#include "session/registry/SessionTraffic.h"

namespace Xmpp {

class ManagerSessionTraffic : public SessionTraffic {
public:
    // Through the manager's pulls; false when the manager or the pull is not there.
    bool requestChatMsg(const QString &peer, quint64 seqNo, qint64 length) override;
    // The manager's fetchGroupTopMsgs; empty without a manager.
    QString fetchGroupTopMsgs(const QString &group, int seqNo, int count) override;
    // Made from the stanza without touching the registry (newStoredMessage).
    Message *storeMessageFromStanza(const QDomElement &stanza, const QString &group, bool *made,
                                    const QString &marker, quint64 markPlace) override;
};

} // namespace Xmpp
