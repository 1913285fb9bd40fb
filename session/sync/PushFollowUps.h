#pragma once

// What a server push asks of the session beyond the peer registry: the single-section
// synchronisations that bring the version-coded state in step after the push was applied,
// and the two answers to friend requests that a push gives. The push extension calls them
// through these interfaces; the session provides them at start. Until one is installed,
// the push extension applies what the push carries, logs that the follow-up is not
// available and reports it as not started.

#include <QString>

namespace Xmpp {

class SectionSyncs {
public:
    virtual ~SectionSyncs();

    // Each asks for one section; all 64 bits set mean "from the stored version". True when
    // the request was accepted. The group name is not used: the groups section is whole.
    virtual bool syncGroupInfoWithVersion(const QString &group, quint64 version) = 0;
    virtual bool syncFriendInfoWithVersion(quint64 version) = 0;
    virtual bool syncGlobalParamWithVersion(quint64 version) = 0;
    virtual bool syncPrivateInfoWithVersion(quint64 version) = 0;
    virtual bool syncPublicInfoWithVersion(quint64 version) = 0;
};

class FriendRequests {
public:
    virtual ~FriendRequests();

    // Forgets the pending request of the user (telling the interface when asked).
    virtual void removeUserSubscription(const QString &user, bool inform) = 0;
    // Accepts the user's request, and subscribes back when asked; true when sent.
    virtual bool acceptUserSubscription(const QString &user, const QString &reason,
                                        bool subscribeBack) = 0;
};

} // namespace Xmpp
