// The session manager's view of the organisation's public directory: pages of public
// users and groups, the users of one department, and the searches of all users and
// groups by name.
//
// Users of a page or a department query are shown only: they stay outside the peer
// registry and exist while their signal is delivered. Groups of a page or a search enter
// the registry, and so do their owners.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "protocol/IqNamespace.h"
#include "protocol/SearchIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/payloadSearch.h"
#include "session/ops/IqRequest.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "session/traffic/IqReply.h"

#include <memory>
#include <vector>

namespace Xmpp {
namespace {

const QString kPublicUser = QStringLiteral("publicuser");
const QString kPublicGroup = QStringLiteral("publicmuc");

// The search asks for every match at once.
constexpr quint64 kSearchLength = 1000;

ReplyTexts userPageTexts() {
    return {QStringLiteral("public user query Result failed !resultIq"),
            QStringLiteral("%1 public user query Result failed(%2)"),
            QStringLiteral("%1 public user query Result failed(%2)"),
            QStringLiteral("public user query Result failed !res.has_result()"), QString()};
}

ReplyTexts groupPageTexts() {
    return {QStringLiteral("public group query Result failed !resultIq"),
            QStringLiteral("%1 public group query Result failed(%2)"),
            QStringLiteral("%1 public group query Result failed(%2)"),
            QStringLiteral("public group query Result failed !res.has_result()"), QString()};
}

// The reply's outcome, with the server's refusal logged with its code.
template <typename Response>
IqReply readPage(XmppResult result, JxStanza *stanza, const ReplyTexts &texts, const char *what,
                 Response *response) {
    IqReply reply = readIqReply(result, stanza, texts, response);
    if (!reply.ok() && response->has_result() && reply.code > 0)
        LOG_E(QStringLiteral("public %1 query Result failed. result:%2")
                  .arg(QLatin1String(what))
                  .arg(reply.code));
    return reply;
}

PublicPeerQuery *publicQuery(const QString &element, const QString &filter,
                             const QByteArray &payload) {
    auto *iq = new PublicPeerQuery;
    iq->setRequestType(JxIq::Get);
    iq->setEle(element);
    iq->setXmlns(iqNamespace(element));
    iq->setContent(QString::fromLatin1(payload));
    iq->setFilter(filter);
    return iq;
}

QString filterOf(const IqReply &reply) {
    const auto *iq = dynamic_cast<const PublicPeerQuery *>(reply.iq);
    return iq ? iq->filter() : QString();
}

// Users built only to be shown: nothing of them is stored.
template <typename Records>
std::vector<std::unique_ptr<User>> shownUsers(const Records &records) {
    std::vector<std::unique_ptr<User>> users;
    users.reserve(size_t(records.size()));
    for (const wire::StrangerInfo &info : records) {
        auto user = std::make_unique<User>(QString::fromStdString(info.username()));
        user->setAutoSave(false);
        user->parse(info);
        users.push_back(std::move(user));
    }
    return users;
}

// A user merged into the registry without announcement; a nameless record is no user.
void mergeUserSilently(const wire::StrangerInfo &info) {
    const QString name = QString::fromStdString(info.username());
    if (name.isEmpty()) return;
    if (User *known = peerData()->user(name)) {
        known->parse(info);
        return;
    }
    User carrier(name);
    carrier.setAutoSave(false);
    carrier.parse(info);
    peerData()->addUser(&carrier, false);
}

// The groups of a page or a search, entered into the registry; the list holds the
// registry's objects.
QVector<Peer *> enterGroups(XmppManager *manager, const wire::PublicMucGetResponse &page) {
    QVector<Peer *> groups;
    for (const wire::MucroomBasicSearchInfo &found : page.publicmuclist()) {
        const wire::MucRoomInfo &room = found.mucroom();
        const QString name = QString::fromStdString(room.mucroommname());
        if (name.isEmpty()) continue;
        Group *group = peerData()->group(name);
        if (group) {
            group->parse(room);
            emit manager->peersGroupUpdated(group);
        } else {
            Group carrier(name);
            carrier.setAutoSave(false);
            carrier.parse(room);
            group = peerData()->addGroup(&carrier, true);
            if (!group) continue;
        }
        group->setMemberCount(int(room.membercount()));
        groups.append(group);
        if (found.has_owner()) mergeUserSilently(found.owner());
    }
    return groups;
}

} // namespace

QString XmppManager::queryPublicUser(quint64 index, quint64 len, const QString &filter) {
    auto *iq = publicQuery(kPublicUser, filter,
                           protobuf::publicPeer::queryPublicuser(index, len, filter, true));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onPublicUserQueryResult), 30, 3)
        .idIfWritten();
}

void XmppManager::onPublicUserQueryResult(XmppResult result, JxStanza *stanza) {
    wire::PublicUserGetResponse page;
    const IqReply reply = readPage(result, stanza, userPageTexts(), "user", &page);
    if (!reply.ok()) {
        if (!reply.id.isEmpty()) emit directoryQueryFailed(reply.id);
        return;
    }
    const auto owned = shownUsers(page.publicuserlist());
    QVector<Peer *> users;
    for (const auto &user : owned) users.append(user.get());
    emit publicUserQueryReceived(reply.id, &users, page.totalcount(), filterOf(reply));
}

QString XmppManager::queryPublicGroup(quint64 index, quint64 len, const QString &filter) {
    auto *iq = publicQuery(kPublicGroup, filter,
                           protobuf::publicPeer::queryPublicGroup(index, len, filter));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onPublicGroupQueryResult), 10, 3)
        .idIfWritten();
}

void XmppManager::onPublicGroupQueryResult(XmppResult result, JxStanza *stanza) {
    wire::PublicMucGetResponse page;
    const IqReply reply = readPage(result, stanza, groupPageTexts(), "group", &page);
    if (!reply.ok()) return;
    QVector<Peer *> groups = enterGroups(this, page);
    emit publicGroupQueryReceived(reply.id, &groups, page.totalcount(), filterOf(reply));
}

QString XmppManager::searchPublicUsers(const QString &keyword) {
    auto *iq = publicQuery(kPublicUser, keyword,
                           protobuf::publicPeer::queryPublicuser(0, kSearchLength, keyword, false));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onPublicUsersSearchResult), 30, 3)
        .idIfWritten();
}

void XmppManager::onPublicUsersSearchResult(XmppResult result, JxStanza *stanza) {
    wire::PublicUserGetResponse page;
    const IqReply reply = readPage(result, stanza, userPageTexts(), "user", &page);
    if (!reply.ok()) return;
    // Found users are written through to the account's store but stay outside the
    // registry: the receivers share them, and the last to let go frees them.
    PeerRefs users;
    for (const wire::StrangerInfo &info : page.publicuserlist()) {
        if (info.username().empty()) continue; // nothing to store it under
        QSharedPointer<User> user(new User(QString::fromStdString(info.username())));
        user->parse(info);
        users.append(user);
    }
    emit publicUsersSearchReceived(reply.id, XmppResultSuccess, users);
}

QString XmppManager::searchPublicGroups(const QString &keyword) {
    // The group search starts at 1, where the user search starts at 0: the server's count.
    auto *iq = publicQuery(kPublicGroup, keyword,
                           protobuf::publicPeer::queryGroup(1, kSearchLength, keyword));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onPublicGroupsSearchResult), 30, 3)
        .idIfWritten();
}

void XmppManager::onPublicGroupsSearchResult(XmppResult result, JxStanza *stanza) {
    wire::PublicMucGetResponse page;
    const IqReply reply = readPage(result, stanza, groupPageTexts(), "group", &page);
    if (!reply.ok()) return;
    emit publicGroupsSearchReceived(reply.id, XmppResultSuccess, enterGroups(this, page));
}

QString XmppManager::queryDepartmentPublicUser(quint64 departmentId, quint64 index, quint64 len,
                                               const QString &filter) {
    auto *iq = new DepartmentPublicPeerQuery(departmentId, filter);
    iq->setEle(DepartmentPublicPeerQuery::eleName);
    iq->setXmlns(DepartmentPublicPeerQuery::xlns);
    iq->setContent(QString::fromLatin1(
        protobuf::Department::queryDepartmentPublicUser(departmentId, index, len)));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onQueryDepartmentPublicUserResult),
                  10, 3)
        .idIfWritten();
}

void XmppManager::onQueryDepartmentPublicUserResult(XmppResult result, JxStanza *stanza) {
    const ReplyTexts texts{QStringLiteral("query department public user Result failed! "
                                          "resultIq null"),
                           QStringLiteral("%1 query department public user failed(%2)"),
                           QStringLiteral("%1 query department public user timeout(%2)"),
                           QStringLiteral("query department public user !res.has_result()"),
                           QStringLiteral("query department public user failed.")};
    wire::PublicUserDepartmentResponse answer;
    const IqReply reply = readIqReply(result, stanza, texts, &answer);
    const auto *iq = dynamic_cast<const DepartmentPublicPeerQuery *>(reply.iq);
    const quint64 departmentId = iq ? iq->departmentID() : 0;
    const QString filter = iq ? iq->filter() : QString();
    if (!iq || !reply.ok()) {
        emit queryDepartmentPublicUserResult(false, departmentId, {}, 0, filter, reply.text);
        if (!reply.id.isEmpty()) emit directoryQueryFailed(reply.id);
        return;
    }
    const auto owned = shownUsers(answer.publicuserlist());
    QVector<User *> users;
    for (const auto &user : owned) users.append(user.get());
    DepartmentManager *departments = DepartmentManager::shareInstance();
    departments->parseDepartmentFromProtocObj(answer);
    for (const wire::Department &department : answer.department())
        departments->setDepartMemberCount(department.departmentid(), quint32(department.count()));
    emit queryDepartmentPublicUserResult(true, departmentId, users, answer.totalcount(), filter,
                                         reply.id);
}

} // namespace Xmpp
