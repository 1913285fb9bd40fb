#pragma once

// Where the session manager's own steps hand the pulls of chat messages and of older
// history, the changed-session list and the groups section. A test installs an
// implementation to record the calls it overrides; every call it does not override, and
// every call while none is installed, is the session manager's own member.

#include <QString>

namespace Xmpp {

class LaterSessionTraffic {
public:
    virtual ~LaterSessionTraffic();

    // Pulls `length` messages of the session from `start` (a negative length counts back);
    // true when the request went out.
    virtual bool execRequestChatMsg(const QString &sessionId, quint64 start, qint64 length);
    // Fetches older history of the session the same way.
    virtual bool execFetchSessionOldHistoryMsg(const QString &sessionId, int start, int length);
    // The changed-session list that carries the bootstrap on.
    virtual bool fetchSessions();
    // The groups section of the account data; a version with all bits set stands for the
    // stored one. True when the request went out.
    virtual bool syncGroupInfoWithVersion(const QString &groupName, quint64 version);
};

// The installed traffic, or null; not owned. The setter returns the one it replaces.
LaterSessionTraffic *laterSessionTraffic();
LaterSessionTraffic *setLaterSessionTraffic(LaterSessionTraffic *traffic);
// The installed traffic, else the one that calls the session manager's members.
LaterSessionTraffic &sessionTrafficRoute();

} // namespace Xmpp
