// The session manager's requests that make, fill, empty and end groups, the group
// switches, and entering one group room. Every request waits 10 s and is sent up to 6
// times.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "protocol/GroupManagementIqs.h"
#include "protocol/GroupPropertyIqs.h"
#include "protocol/GroupSwitchIqs.h"
#include "protocol/JidNames.h"
#include "protocol/XmppIqManager.h"
#include "protocol/XmppPresenceManager.h"
#include "protocol/payloadConfigSync.h"
#include "session/login/JoinGroupPresence.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/ops/IqRequest.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "session/traffic/IqReply.h"
#include "xmpp/JxUtils.h"

#include <QDateTime>

#include <algorithm>

namespace Xmpp {
namespace {

constexpr quint16 kWait = 10;
constexpr quint16 kTries = 6;

// The switch reply as the handler reads it: the server confirmed the new state only with
// result 0 and return_code 0. `warning` is the operation's line; with two arguments they
// are the request id and the engine's result, with one the result alone; a refusal by the
// server is logged with the same line, its return code in place of the result.
template <typename Iq>
const Iq *switchConfirmed(XmppResult result, JxStanza *stanza, const QString &warning) {
    wire::MucRoomSetPropertiesResponse response;
    const IqReply reply = readIqReply(result, stanza, {}, &response);
    const auto *iq = dynamic_cast<const Iq *>(reply.iq);
    if (!iq) return nullptr;
    if (reply.ok()) return iq;
    const qint64 shown = result == XmppResultSuccess ? reply.code : qint64(result);
    LOG_W(warning.contains(QLatin1String("%2")) ? warning.arg(reply.id).arg(shown)
                                                : warning.arg(shown));
    return nullptr;
}

} // namespace

QString XmppManager::createGroup(const QString &name, QStringList members, const QString &subject,
                                 const QString &extra, bool memberHide) {
    // The own name at most once, and then at the end.
    const QString self = selfName();
    if (!self.isEmpty() && members.count(self) > 1) {
        members.removeAll(self);
        members.append(self);
    }
    auto *iq = new GroupCreateIq(name, members, subject, extra, memberHide);
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onGroupsCreateResult), kWait,
                  kTries)
        .id;
}

void XmppManager::onGroupsCreateResult(XmppResult result, JxStanza *stanza) {
    if (!stanza) {
        LOG_E(QStringLiteral("create group failed! resultIq null"));
        return;
    }
    if (const auto *iq = dynamic_cast<GroupCreateIq *>(stanza))
        peerData()->addGroupToCreate(iq->name());
    emit groupCreated(stanza->id(), result, QString());
}

QString XmppManager::leaveGroup(const QString &group, XmppResultHandlerPtr handler) {
    return sendIq(m_iqManager, new GroupLeaveIq(group), handler, kWait, kTries).id;
}

QString XmppManager::disbandGroup(const QString &group, XmppResultHandlerPtr handler) {
    return sendIq(m_iqManager, new GroupDisbandIq(group), handler, kWait, kTries).id;
}

QString XmppManager::updateGroupPhoto(const QString &group, const QString &avatar,
                                      XmppResultHandlerPtr handler) {
    return sendIq(m_iqManager, new GroupEditPhotoIq(group, avatar), handler, kWait, kTries).id;
}

QString XmppManager::joinGroupApplication(const QString &group, const QString &reason,
                                          XmppResultHandlerPtr handler) {
    return sendIq(m_iqManager, new GroupJoinApplicationIq(group, reason), handler, kWait, kTries)
        .id;
}

QString XmppManager::inviteMembersToGroup(const QString &group, QStringList users) {
    users.removeAll(selfName());
    const Group *known = peerData()->group(group);
    if (!known) {
        LOG_W(QStringLiteral("invite members failed! group %1 unknown").arg(group));
        return QString();
    }
    // Members already in the group are not invited again.
    const QStringList members = known->members();
    users.erase(std::remove_if(users.begin(), users.end(),
                               [&members](const QString &user) { return members.contains(user); }),
                users.end());
    if (users.isEmpty()) return QString();
    return sendIq(m_iqManager, new GroupInviteMembersIq(group, users), noCallback(), kWait, kTries)
        .id;
}

QString XmppManager::kickMembersFromGroup(const QString &group, const QStringList &users,
                                          XmppResultHandlerPtr handler) {
    return sendIq(m_iqManager, new GroupKickMembersIq(group, users), handler, kWait, kTries).id;
}

QString XmppManager::transferGroupOwner(const QString &group, const QString &newOwner,
                                        XmppResultHandlerPtr handler) {
    return sendIq(m_iqManager, new GroupTranserIq(group, newOwner), handler, kWait, kTries).id;
}

QString XmppManager::acceptJoinGroupApplications(const GroupApplications &applications,
                                                 XmppResultHandlerPtr handler) {
    return sendIq(m_iqManager, new GroupJoinAcceptIq(applications), handler, kWait, kTries).id;
}

QString XmppManager::acceptJoinGroupApplicationsNoCB(const GroupApplications &applications) {
    return acceptJoinGroupApplications(applications, noCallback());
}

QString XmppManager::rejectJoinGroupApplications(const GroupApplications &applications,
                                                 XmppResultHandlerPtr handler) {
    // Refused applicants leave the records at once; accepted ones stay until the server
    // reports the new members.
    clearGroupApprovalRecord(applications);
    return sendIq(m_iqManager, new GroupJoinRejectIq(applications), handler, kWait, kTries).id;
}

QString XmppManager::rejectJoinGroupApplicationsNoCB(const GroupApplications &applications) {
    return rejectJoinGroupApplications(applications, noCallback());
}

QString XmppManager::manageManagersForGroup(const QString &group, const QStringList &managers,
                                            XmppResultHandlerPtr handler) {
    auto *iq = new GroupPropertySetMessage(group);
    iq->setEle(GroupPropertySetMessage::eleName);
    iq->setXmlns(GroupPropertySetMessage::xlns);
    iq->setContent(QString::fromLatin1(protobuf::configSync::groupManager(group, managers)));
    // The caller's handler hears the answer: a refused change must not pass for done.
    return sendIq(m_iqManager, iq, handler, kWait, kTries).idIfWritten();
}

bool XmppManager::joinGroup(const QString &group, const QDateTime &since) {
    auto *presence = new JoinGroupPresence(Utils::groupNameToJid(group, server().xmppDomain),
                                           selfName(), JxUtils::datetimeToString(since));
    if (!m_presenceManager->sendPresence(presence, noCallback(), kWait, kTries))
        LOG_W(QStringLiteral("join group %1: the presence was not written").arg(group));
    return true;
}

QString XmppManager::setGroupOrvoIdSearchable(const QString &group, bool on) {
    return sendIq(m_iqManager, new GroupOrvoIdSearchableIq(group, on),
                  resultCallback(&XmppManager::onGroupOrvoIdSearchableChanged), kWait, kTries)
        .id;
}

void XmppManager::onGroupOrvoIdSearchableChanged(XmppResult result, JxStanza *stanza) {
    if (const auto *iq = switchConfirmed<GroupOrvoIdSearchableIq>(
            result, stanza, QStringLiteral("set group orvoid searchable %1 failed(%2)")))
        emit peersGroupOrvoIdSearchableChanged(iq->orvoIdSearchable());
}

QString XmppManager::setGroupPublicSwitch(const QString &group, bool on) {
    return sendIq(m_iqManager, new GroupPublicSwitchIq(group, on),
                  resultCallback(&XmppManager::onGroupPublicSwitchChanged), kWait, kTries)
        .id;
}

void XmppManager::onGroupPublicSwitchChanged(XmppResult result, JxStanza *stanza) {
    if (const auto *iq = switchConfirmed<GroupPublicSwitchIq>(
            result, stanza, QStringLiteral("set group public Switch %1 failed(%2)")))
        emit peersGroupPublicSwitchChanged(iq->publicSwitch());
}

QString XmppManager::setRemoteDestroySwitch(const QString &group, bool on) {
    return sendIq(m_iqManager, new GroupRemoteDestroyIq(group, on),
                  resultCallback(&XmppManager::onRemoteDestroySwitchChanged), kWait, kTries)
        .id;
}

void XmppManager::onRemoteDestroySwitchChanged(XmppResult result, JxStanza *stanza) {
    if (const auto *iq = switchConfirmed<GroupRemoteDestroyIq>(
            result, stanza, QStringLiteral("set remote destroy switch failed(%1)")))
        emit peersRemoteDestorySwitchChanged(iq->remoteDestroySwitch());
}

} // namespace Xmpp
