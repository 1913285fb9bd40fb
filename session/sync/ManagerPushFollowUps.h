#pragma once

// The follow-ups of server pushes as the session manager's own members: the single-section
// synchronisations and the answers to friend requests. A child of the manager, so it lives
// exactly as long as the manager that the push extension reports to.

#include "session/sync/PushFollowUps.h"

#include <QObject>

namespace Xmpp {

class XmppManager;

class ManagerPushFollowUps : public QObject, public SectionSyncs, public FriendRequests {
public:
    explicit ManagerPushFollowUps(XmppManager *manager);

    bool syncGroupInfoWithVersion(const QString &group, quint64 version) override;
    bool syncFriendInfoWithVersion(quint64 version) override;
    bool syncGlobalParamWithVersion(quint64 version) override;
    bool syncPrivateInfoWithVersion(quint64 version) override;
    bool syncPublicInfoWithVersion(quint64 version) override;
    void removeUserSubscription(const QString &user, bool inform) override;
    bool acceptUserSubscription(const QString &user, const QString &reason,
                                bool subscribeBack) override;

private:
    XmppManager *m_manager;
};

} // namespace Xmpp
