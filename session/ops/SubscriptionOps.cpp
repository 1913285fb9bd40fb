// Friendship as roster subscriptions: the friend requests received and not yet answered,
// and the presences that ask, accept, refuse and withdraw a subscription; and the add-friend
// request that makes a user a friend without asking.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "protocol/AccountIqs.h"
#include "protocol/JidNames.h"
#include "protocol/payloadConfigSync.h"
#include "session/login/Server.h"
#include "session/ops/IqRequest.h"
#include "session/registry/Peers.h"
#include "xmpp/JxRosterManager.h"

namespace Xmpp {
namespace {

QString bareJidOf(const QString &user) { return Utils::nameToBareJid(user, server().xmppDomain); }

} // namespace

QMap<QString, QString> XmppManager::userSubscriptions() const { return m_userSubscriptions; }

void XmppManager::removeUserSubscription(const QString &user, bool inform) {
    if (m_userSubscriptions.remove(user) == 0) return;
    if (inform) emit userAndGroupInform();
}

bool XmppManager::userIsOnSubscription(const QString &user) const {
    return m_userSubscriptions.contains(user);
}

bool XmppManager::userSubscribed(const QString &user) const {
    // The roster marks an own request the user has not answered yet with ask="subscribe".
    return m_client->rosterManager()->getRosterEntry(bareJidOf(user)).subscriptionStatus() ==
           QLatin1String("subscribe");
}

bool XmppManager::subscribeUser(const QString &user, const QString &reason) {
    return m_client->rosterManager()->subscribe(bareJidOf(user), reason);
}

bool XmppManager::acceptUserSubscription(const QString &user, const QString &reason,
                                         bool subscribeBack) {
    // A request whose answer did not go out stays pending, so the user can answer again.
    if (!m_client->rosterManager()->acceptSubscription(bareJidOf(user), reason)) return false;
    removeUserSubscription(user, true);
    return subscribeBack ? subscribeUser(user, reason) : true;
}

bool XmppManager::rejectUserSubscription(const QString &user, const QString &reason) {
    // A contact's existing subscription is never refused from a request.
    if (peerData()->isContact(user)) {
        removeUserSubscription(user, true);
        return false;
    }
    if (!m_client->rosterManager()->refuseSubscription(bareJidOf(user), reason)) return false;
    removeUserSubscription(user, true);
    return true;
}

bool XmppManager::unsubscribeUser(const QString &user, const QString &reason) {
    JxRosterManager *roster = m_client->rosterManager();
    const QString jid = bareJidOf(user);
    // First stop receiving the friend's presence, then stop the friend receiving ours.
    if (!roster->unsubscribe(jid, reason)) return false;
    return roster->refuseSubscription(jid, reason);
}

bool XmppManager::autoSubscribeUser(const QString &user) {
    if (user.isEmpty()) return false;
    if (state() != 2) {
        LOG_W(QStringLiteral("auto subscribe user by phone number failed! xmpp disconnect"));
        return false;
    }
    auto *iq = new AutoAddUser(user);
    iq->setEle(AutoAddUser::eleName);
    iq->setXmlns(AutoAddUser::xlns);
    iq->setContent(QString::fromLatin1(protobuf::configSync::audoAddUser(user)));
    return sendIq(m_iqManager, iq, noCallback(), 10, 3).written;
}

} // namespace Xmpp
