// The push extension's contacts side: friendships, bots, join-application notices, friend
// requests from the roster, and the work that waits for a user or a group to arrive.

#include "session/sync/XmppInfoSyncManager.h"

#include "core/logs.h"
#include "protocol/JidNames.h"
#include "protocol/PushPayload.h"
#include "protocol/payloadBotChannel.h"
#include "protocol/protobufLayer.h"
#include "protocol/wire/configSync.pb.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Bot.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/sync/PushFollowUps.h"
#include "session/sync/PushSupport.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxRosterManager.h"

#include <QDateTime>

namespace Xmpp {

namespace {

QString text(const std::string &utf8) { return QString::fromStdString(utf8); }

// A tip of this extension's kinds: no switch; a fresh key and no time or sequence number
// unless it tells a push (its tip key, GroupTip::key) that the server keeps in the chat's
// history.
Message *contactTip(const QString &peer, Tips::Type kind, const QString &source,
                    const QString &target = QString(), const QString &key = QString(),
                    const PushStamp &stamp = {}) {
    return messageData()->createTipsMessage(key, peer, kind, source, QString(), target, QString(),
                                            false, stamp.timestamp, stamp.seqNo, QString());
}

// Merges the pushed bot record into the registry's bot; false for a record without name.
bool applyBot(const wire::BotInfo &info) {
    const QString name = text(info.inner_id());
    if (name.isEmpty()) {
        LOG_W(QStringLiteral("bot push without bot ignored"));
        return false;
    }
    Bot bot(name);
    bot.setAutoSave(false);
    bot.parse(info);
    peerData()->addBot(&bot, true);
    return true;
}

} // namespace

bool XmppInfoSyncManager::friendshipPush(const QDomElement &stanza, const QDomElement &x) {
    // A payload that does not decode whole changes no friendship; the presence's
    // properties are still read.
    const auto m = protobuf::pushPayloadFrom<wire::SubscribedMessage>(Push::namespaceOf(x),
                                                                      x.text().toLatin1());
    if (!m) return propertyStep(stanza);
    const QString self = selfName();
    const QString subscriber = text(m->subscriber());
    const QString authorizer = text(m->authorizer());
    const QString other =
        authorizer == self ? subscriber : (subscriber == self ? authorizer : QString());
    if (m->type() == wire::Subscribed) {
        if (!m_newFriends.contains(other)) m_newFriends << other;
    } else if (m->type() == wire::UnSubscribed) {
        removeUserSubscription(other);
    }
    // The friend itself arrives with the friends section and reaches onUserAdded.
    return syncFriends();
}

void XmppInfoSyncManager::botSubscribed(const QDomElement &x) {
    if (x.text().isEmpty()) return;
    const auto m = protobuf::pushPayloadFrom<wire::BotSubscribePresence>(Push::namespaceOf(x),
                                                                         x.text().toLatin1());
    if (!m || !applyBot(m->botinfo())) return;
    const QString name = text(m->botinfo().inner_id());
    peerData()->addSubscribedBot(name, true);
    emit m_manager->peersSubscribedBotsAdded(name);
}

void XmppInfoSyncManager::botUnsubscribed(const QDomElement &x) {
    if (x.text().isEmpty()) return;
    const auto m = protobuf::pushPayloadFrom<wire::BotUnSubscribePresence>(Push::namespaceOf(x),
                                                                           x.text().toLatin1());
    if (!m) return;
    const QString name = text(m->bot_inner_id());
    if (name.isEmpty()) {
        LOG_W(QStringLiteral("bot push without bot ignored"));
        return;
    }
    peerData()->removeSubscribedBot(name, true);
    emit m_manager->peersSubscribedBotsRemoved(name);
}

void XmppInfoSyncManager::botChanged(const QDomElement &x) {
    if (x.text().isEmpty()) return;
    if (const auto m = protobuf::pushPayloadFrom<wire::BotInfoUpdatePresence>(Push::namespaceOf(x),
                                                                              x.text().toLatin1()))
        (void)applyBot(m->botinfo());
}

bool XmppInfoSyncManager::groupJoinApplication(const QString &, const QString &body) {
    const QJsonObject notice = Push::jsonObject(body);
    if (notice.isEmpty()) return false;
    const QString group = notice.value(QLatin1String("mucroomname")).toString();
    const QString reply = notice.value(QLatin1String("reply")).toString();
    QString requester;
    // The notice's kind shows only in which keys its text holds.
    if (body.contains(QLatin1String("reason"))) {
        requester = notice.value(QLatin1String("requester")).toString();
        const Group *known = peerData()->group(group);
        if (known && !known->autoRequestAgree()) emit m_manager->groupJoinReqeust();
    } else if (body.contains(QLatin1String("reply"))) {
        requester = notice.value(QLatin1String("requester_username")).toString();
    }

    if (reply == QLatin1String("allow")) {
        if (!m_approvedGroups.contains(group)) m_approvedGroups << group;
        syncGroups();
        (void)m_manager->joinGroup(group, QDateTime::currentDateTimeUtc());
        m_manager->fetchGroupApplicationRecords();
        return true;
    }
    if (reply == QLatin1String("reject")) {
        m_manager->resetApprovingGroupRecords(group);
        emit m_manager->userAndGroupInform();
        return false;
    }
    if (requester.isEmpty()) return false;
    m_manager->fetchGroupApplicationRecords();
    return true;
}

void XmppInfoSyncManager::onSubscriptionReceived(const QString &bareJid, const QString &reason) {
    const JxRosterManager *roster = m_client ? m_client->rosterManager() : nullptr;
    const int type =
        roster ? roster->getRosterEntry(bareJid).subscriptionType() : int(JxRosterIq::Item::NotSet);
    const QString name = Utils::jidToName(bareJid);
    if (type == JxRosterIq::Item::To) {
        // The own user follows that user already: the request is accepted at once.
        if (m_friendRequests)
            (void)m_friendRequests->acceptUserSubscription(name, QString(), false);
        else LOG_W(QStringLiteral("push follow-up not available: friend requests"));
        return;
    }
    if (type != JxRosterIq::Item::None && type != JxRosterIq::Item::NotSet) return;
    // The comment is the requester's own text: its size only.
    LOG_I(QStringLiteral("received subscription from %1, comment of %2 bytes")
              .arg(name)
              .arg(reason.toUtf8().size()));
    if (name == selfName()) return;
    if (!peerData()->isContact(name)) {
        m_pendingSubscriptions.insert(name, reason);
        emit m_manager->userSubscribedReqeust();
    }
    // The user's record arrives through the registry and reaches onUserAdded.
    m_manager->searchUsers(name);
}

void XmppInfoSyncManager::onUserAdded(User *u) {
    if (!u || !m_manager) return;
    const QString name = u->name();
    if (m_newFriends.contains(name)) {
        m_newFriends.removeAll(name);
        m_pendingSubscriptions.remove(name);
        removeUserSubscription(name);
        announce(contactTip(name, Tips::BecomeFriend, name));
        emit m_manager->newPeerAdded(name);
        return;
    }
    if (m_pendingGroupMembers.contains(name)) {
        const QString groupName = m_pendingGroupMembers.take(name);
        const QString key = m_pendingMemberTips.take(name);
        if (Group *group = peerData()->group(groupName)) {
            emit m_manager->peersGroupUpdated(group);
            if (tipsVisible(group))
                announce(contactTip(groupName, Tips::SomeoneJoinByInvitation, group->owner(), name,
                                    key));
        }
        return;
    }
    if (m_pendingSubscriptions.contains(name))
        m_manager->addUserSubscription(name, m_pendingSubscriptions.take(name));
}

void XmppInfoSyncManager::onGroupAdded(Group *g) {
    if (!g || !m_manager) return;
    const QString name = g->name();
    const QString self = selfName();
    if (m_invitedGroups.contains(name)) {
        m_invitedGroups.removeAll(name);
        const Invitation invitation = m_invitations.take(name);
        if (tipsVisible(g))
            announce(contactTip(name,
                                g->owner() == self ? Tips::GroupCreated : Tips::JoinByInvitation,
                                g->owner(), QString(), invitation.key, invitation.stamp));
        return;
    }
    if (m_approvedGroups.contains(name)) {
        m_approvedGroups.removeAll(name);
        if (!g->memberHide() && g->owner() != self && !g->managers().contains(self))
            announce(contactTip(name, Tips::JoinByApplication, g->owner()));
    }
}

} // namespace Xmpp
