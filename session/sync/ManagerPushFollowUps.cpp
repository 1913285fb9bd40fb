/*
 * Passes each call straight on to the session manager with its arguments unchanged, keeping no
 * state but the pointer to it.
 */
#include "session/sync/ManagerPushFollowUps.h"

#include "session/login/XmppManager.h"

namespace Xmpp {

// The manager is also the QObject parent, so it must live on the thread that makes this object,
// and it deletes this object as it goes. It must not be null: the methods use it unchecked.
ManagerPushFollowUps::ManagerPushFollowUps(XmppManager *manager)
    : QObject(manager), m_manager(manager) {}

bool ManagerPushFollowUps::syncGroupInfoWithVersion(const QString &group, quint64 version) {
    return m_manager->syncGroupInfoWithVersion(group, version);
}

bool ManagerPushFollowUps::syncFriendInfoWithVersion(quint64 version) {
    return m_manager->syncFriendInfoWithVersion(version);
}

bool ManagerPushFollowUps::syncGlobalParamWithVersion(quint64 version) {
    return m_manager->syncGlobalParamWithVersion(version);
}

bool ManagerPushFollowUps::syncPrivateInfoWithVersion(quint64 version) {
    return m_manager->syncPrivateInfoWithVersion(version);
}

bool ManagerPushFollowUps::syncPublicInfoWithVersion(quint64 version) {
    return m_manager->syncPublicInfoWithVersion(version);
}

// Returns nothing, unlike the other calls here, so the caller gets no word of the outcome.
void ManagerPushFollowUps::removeUserSubscription(const QString &user, bool inform) {
    m_manager->removeUserSubscription(user, inform);
}

bool ManagerPushFollowUps::acceptUserSubscription(const QString &user, const QString &reason,
                                                  bool subscribeBack) {
    return m_manager->acceptUserSubscription(user, reason, subscribeBack);
}

} // namespace Xmpp
