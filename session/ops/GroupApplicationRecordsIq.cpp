#include "session/ops/GroupApplicationRecordsIq.h"

#include "core/logs.h"
#include "protocol/ProtoBufIqSupport.h"
#include "protocol/SessionServices.h"
#include "protocol/XmppUtils.h"
#include "protocol/xmppHeader.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"

#include <QJsonDocument>

#include <memory>

namespace Xmpp {
namespace {

QString text(const QJsonObject &object, const QString &key) { return object.value(key).toString(); }

} // namespace

GroupApplicationRecordsIq::GroupApplicationRecordsIq() {
    setRequestType(JxIq::Get);
    const SessionServices *services = sessionServices();
    setTo(services ? services->xmppDomain() : QString());
}

GroupApplicationRecordsIq::~GroupApplicationRecordsIq() = default;

QMap<QString, QMap<QString, QVariant>> GroupApplicationRecordsIq::requestingRecords() const {
    return m_requesting;
}

QMap<QString, QMap<QString, QVariant>> GroupApplicationRecordsIq::approvingRecords() const {
    return m_approving;
}

QMap<QString, int> GroupApplicationRecordsIq::groupRequestedCount() const {
    return m_requestedCount;
}

QMap<QString, QMap<QString, QString>> GroupApplicationRecordsIq::usersRequestToJoinGroup() const {
    return m_usersRequesting;
}

void GroupApplicationRecordsIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    detail::writeReqElement(writer, QStringLiteral("mucroom"),
                            QStringLiteral("mucroom#request_new"), QString());
}

void GroupApplicationRecordsIq::parseElementFromChild(const QDomElement &element) {
    if (requestType() != JxIq::Get) return;
    const QJsonArray applications =
        QJsonDocument::fromJson(
            detail::childResultText(element, QStringLiteral("mucroom")).toUtf8())
            .array();
    for (const QJsonValue &value : applications) {
        const QJsonObject application = value.toObject();
        const QString group = text(application, QStringLiteral("mucroomname"));
        const QString requester = text(application, QStringLiteral("requester"));
        const QString reason = text(application, QStringLiteral("reason"));
        if (text(application, QStringLiteral("direction")) != QLatin1String("from")) {
            addOwnApplication(application, group);
            m_requesting.insert(group, {{requester, reason}});
            continue;
        }
        const Group *known = peerData()->group(group);
        if (!known) continue;
        m_approving.insert(group, {{requester, reason}});
        const QString name = known->name();
        if (!m_requestedCount.contains(name)) {
            m_requestedCount.insert(name, 1);
            m_usersRequesting.insert(name, {{requester, reason}});
        } else {
            ++m_requestedCount[name];
            m_usersRequesting[name].insert(requester, reason);
        }
    }
}

void GroupApplicationRecordsIq::addOwnApplication(const QJsonObject &application,
                                                  const QString &name) {
    namespace GroupKey = Constants::Group::Key;
    // A carrier into the registry, which stores an object of its own.
    auto group = std::make_unique<Group>(name);
    group->setAutoSave(false);
    const QString previousAvatar = group->avatar();
    const QString owner = text(application, GroupKey::Owner);
    group->setOwner(owner);
    group->setCreator(Utils::groupNameToCreator(name));
    group->setCreateTime(Utils::groupNameToCreateTime(name));
    group->setOrvoId(text(application, GroupKey::OrvoID));
    group->setNickname(text(application, GroupKey::Subject));
    const QJsonObject description =
        QJsonDocument::fromJson(text(application, QStringLiteral("description")).toUtf8()).object();
    group->setVoiceState(Utils::boolByTruth(text(description, GroupKey::AudioMode)));
    group->setForbiddenState(Utils::boolByTruth(text(description, GroupKey::ForbiddenMode)));
    group->setSecurity(description.value(GroupKey::SecurityMode) ==
                       QJsonValue(Constants::Group::Value::SecurityGroup));
    group->setNews(text(description, GroupKey::News));
    group->setAvatar(text(description, GroupKey::AvatarUrl));
    LOG_W(
        QStringLiteral("GroupApplicationRecordsIq::parseElementFromChild. correct group member.%1")
            .arg(name));
    group->setMembers({owner});
    group->setMemberNicks(QVariantMap());
    group->updatePhoto(previousAvatar);
    peerData()->addGroup(group.get(), false);
}

} // namespace Xmpp
