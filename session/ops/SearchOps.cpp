// The session manager's searches of users and groups on the server.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "protocol/UniqueId.h"
#include "protocol/XmppIqManager.h"
#include "session/ops/IqRequest.h"
#include "session/ops/PeerSearchIqs.h"
#include "session/registry/Peers.h"

namespace Xmpp {
namespace {

constexpr quint16 kWait = 10;
constexpr quint16 kTries = 6;

} // namespace

QString XmppManager::searchUsers(const QString &keyword) {
    return sendIq(m_iqManager, new UsersSearchIq(keyword),
                  resultCallback(&XmppManager::onUsersSearched), kWait, kTries)
        .id;
}

void XmppManager::onUsersSearched(XmppResult result, JxStanza *stanza) {
    const auto *iq = dynamic_cast<UsersSearchIq *>(stanza);
    if (!iq) return;
    emit usersSearched(iq->id(), result, iq->users());
}

QString XmppManager::searchGroups(const QString &keyword) {
    return sendIq(m_iqManager, new GroupsSearchIq(keyword),
                  resultCallback(&XmppManager::onGroupsSearched), kWait, kTries)
        .id;
}

void XmppManager::onGroupsSearched(XmppResult result, JxStanza *stanza) {
    const auto *iq = dynamic_cast<GroupsSearchIq *>(stanza);
    if (!iq) return;
    emit groupsSearched(iq->id(), result, iq->groups());
}

QString XmppManager::searchGroupsForCardMsg(const QString &group) {
    return sendIq(m_iqManager, new GroupsSearchIq(group),
                  resultCallback(&XmppManager::onGroupsSearchedForCardMsg), kWait, kTries)
        .id;
}

void XmppManager::onGroupsSearchedForCardMsg(XmppResult result, JxStanza *stanza) {
    const auto *iq = dynamic_cast<GroupsSearchIq *>(stanza);
    if (!iq) return;
    // Only a search that the server carried out and that found no room at all tells that
    // the shared group is gone; a refusal says nothing about the group.
    if (result == XmppResultSuccess && iq->searchSucceeded() && !iq->groupFound() &&
        !iq->id().isEmpty())
        peerData()->setDissolutionGroups(iq->filter());
    emit groupsSearchedForCardMsg(iq->filter(), result, iq->groups(), iq->groupFound());
}

QString XmppManager::searchPeers(const QString &keyword) {
    const QString id = uniqueStanzaId();
    auto *iq = new UsersSearchIq(keyword);
    iq->setNextId(id);
    sendIq(m_iqManager, iq, resultCallback(&XmppManager::onPeersSearched), kWait, kTries);
    return id;
}

void XmppManager::onPeersSearched(XmppResult result, JxStanza *stanza) {
    const auto *users = dynamic_cast<UsersSearchIq *>(stanza);
    if (!users) return;
    // The groups are searched whatever became of the users: the caller hears once, under
    // the id searchPeers returned, with the users first.
    if (result != XmppResultSuccess)
        LOG_W(QStringLiteral("peer search %1: user step failed (%2)")
                  .arg(users->nextId())
                  .arg(int(result)));
    auto *groups = new GroupsSearchIq(users->filter());
    groups->setId(users->nextId());
    PeerRefs found;
    for (Peer *user : users->users()) found.append(registryPeerRef(user));
    groups->addPeers(found);
    sendIq(m_iqManager, groups, resultCallback(&XmppManager::onGroupsSearched), kWait, kTries);
}

} // namespace Xmpp
