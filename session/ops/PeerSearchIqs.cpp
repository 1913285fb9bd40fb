#include "session/ops/PeerSearchIqs.h"

#include "protocol/ProtoBufIqSupport.h"
#include "protocol/SessionServices.h"
#include "protocol/payloadConfigSync.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/PeerEvents.h"
#include "session/registry/Peers.h"

#include <memory>

namespace Xmpp {
namespace {

QString domain() {
    const SessionServices *services = sessionServices();
    return services ? services->xmppDomain() : QString();
}

// A filled user handed to the registry; the temporary object is ours and goes.
User *enterUser(const wire::StrangerInfo &info, bool notify) {
    auto user = std::make_unique<User>(QString::fromStdString(info.username()));
    user->setAutoSave(false);
    user->parse(info);
    return peerData()->addUser(user.get(), notify);
}

template <typename Request>
QString searchRequest(const QString &filter) {
    Request request;
    request.set_filter(protobuf::detail::utf8(filter));
    return QString::fromLatin1(protobuf::base64ByteArrayFrom(&request));
}

} // namespace

QSharedPointer<Peer> registryPeerRef(Peer *peer) {
    return QSharedPointer<Peer>(peer, [](Peer *) {});
}

UsersSearchIq::UsersSearchIq(const QString &filter) : m_filter(filter) {
    setRequestType(JxIq::Get);
    setTo(domain());
}

UsersSearchIq::~UsersSearchIq() = default;

QVector<Peer *> UsersSearchIq::users() const { return m_users; }

QString UsersSearchIq::filter() const { return m_filter; }

QString UsersSearchIq::nextId() const { return m_nextId; }

void UsersSearchIq::setNextId(const QString &id) { m_nextId = id; }

void UsersSearchIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    if (requestType() != JxIq::Get) return;
    detail::writeReqElement(writer, QStringLiteral("userbasic"), QStringLiteral("userbasic"),
                            searchRequest<wire::UserBasicGetRequest>(m_filter));
}

void UsersSearchIq::parseElementFromChild(const QDomElement &element) {
    if (requestType() != JxIq::Get) return;
    const auto response = protobuf::configSync::userBasicInfoResponseFrom(
        detail::childResultText(element, QStringLiteral("userbasic")).toLatin1());
    if (!response.has_result() || response.result().return_code() != 0) return;
    for (const wire::UserBasicSearchInfo &found : response.users()) {
        const wire::StrangerInfo &info = found.user();
        User *user = peerData()->user(QString::fromStdString(info.username()));
        if (user) {
            user->parse(info);
            if (PeerEvents *events = peerEvents()) events->peersUserUpdated(user);
        } else {
            user = enterUser(info, true);
        }
        if (user) m_users.append(user);
    }
}

GroupsSearchIq::GroupsSearchIq(const QString &filter) : m_filter(filter) {
    setRequestType(JxIq::Get);
    setTo(domain());
}

GroupsSearchIq::~GroupsSearchIq() = default;

PeerRefs GroupsSearchIq::groups() const { return m_groups; }

bool GroupsSearchIq::groupFound() const { return m_groupFound; }

bool GroupsSearchIq::searchSucceeded() const { return m_succeeded; }

QString GroupsSearchIq::filter() const { return m_filter; }

void GroupsSearchIq::addPeers(const PeerRefs &peers) { m_groups += peers; }

void GroupsSearchIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    if (requestType() != JxIq::Get) return;
    detail::writeReqElement(writer, QStringLiteral("mucroombasic"), QStringLiteral("mucroombasic"),
                            searchRequest<wire::MucroomBasicGetRequest>(m_filter));
}

void GroupsSearchIq::parseElementFromChild(const QDomElement &element) {
    if (requestType() != JxIq::Get) return;
    m_groupFound = false;
    const auto response = protobuf::configSync::mucroomBasicInfoResponseFrom(
        detail::childResultText(element, QStringLiteral("mucroombasic")).toLatin1());
    if (!response.has_result() || response.result().return_code() != 0) return;
    m_succeeded = true;
    if (response.mucrooms_size() > 0) m_groupFound = true;
    for (const wire::MucroomBasicSearchInfo &found : response.mucrooms()) {
        if (found.ismember()) continue;
        // Shown only: never stored, owned by whoever keeps the result.
        QSharedPointer<Group> group(
            new Group(QString::fromStdString(found.mucroom().mucroommname())));
        group->setAutoSave(false);
        group->parse(found.mucroom());
        m_groups.append(group);
        enterUser(found.owner(), false);
    }
}

} // namespace Xmpp
