#pragma once

// The session traffic that the key-bundle gate and the session list hand work to but that
// is not part of the session manager yet: the pulls of chat messages and of older history,
// and the synchronisation of the groups section that follows the session list. It is
// provided at start by an implementation that sends them; until one is installed the work
// is not done and the manager logs it once where it would run.

#include <QString>

namespace Xmpp {

class LaterSessionTraffic {
public:
    virtual ~LaterSessionTraffic();

    // Pulls `length` messages of the session from `start` (a negative length counts back);
    // true when the request went out.
    virtual bool execRequestChatMsg(const QString &sessionId, quint64 start, qint64 length) = 0;
    // Fetches older history of the session the same way.
    virtual bool execFetchSessionOldHistoryMsg(const QString &sessionId, int start, int length) = 0;
    // The groups section of the account data; a version with all bits set stands for the
    // stored one. True when the request went out.
    virtual bool syncGroupInfoWithVersion(const QString &groupName, quint64 version) = 0;
};

// The installed traffic, or null; not owned. The setter returns the one it replaces.
LaterSessionTraffic *laterSessionTraffic();
LaterSessionTraffic *setLaterSessionTraffic(LaterSessionTraffic *traffic);

} // namespace Xmpp
