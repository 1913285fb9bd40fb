#include "protocol/GroupManagementIqs.h"

#include "protocol/ProtoBufIqSupport.h"
#include "protocol/SessionServices.h"
#include "protocol/XmppUtils.h"
#include "protocol/xmppHeader.h"

#include <algorithm>

namespace Xmpp {
namespace {

QJsonObject nameOnly(const QString &group) { return QJsonObject{{QStringLiteral("name"), group}}; }

} // namespace

GroupManagementIq::GroupManagementIq(const char *element, const char *path)
    : m_element(element), m_path(path) {
    setRequestType(JxIq::Set);
    const SessionServices *services = sessionServices();
    setTo(services ? services->xmppDomain() : QString());
}

GroupManagementIq::~GroupManagementIq() = default;

qint32 GroupManagementIq::resultCode() const { return m_resultCode; }

QString GroupManagementIq::resultInfo() const { return m_resultInfo; }

void GroupManagementIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    if (requestType() != JxIq::Set) return;
    const QJsonValue json = requestJson();
    detail::writeReqElement(writer, QLatin1String(m_element), QLatin1String(m_path),
                            json.isArray() ? detail::compactJson(json.toArray())
                                           : detail::compactJson(json.toObject()));
}

void GroupManagementIq::parseElementFromChild(const QDomElement &element) {
    if (requestType() != JxIq::Set) return;
    if (type() != JxIq::Error) {
        m_resultInfo = detail::childResultText(element, QLatin1String(m_element));
        m_resultCode = 0;
        return;
    }
    detail::readServerError(element, &m_resultInfo, &m_resultCode);
}

GroupCreateIq::GroupCreateIq(const QString &name, const QStringList &members,
                             const QString &subject, const QString &extra, bool memberHide)
    : GroupManagementIq("create", "mucroom"),
      m_name(name),
      m_members(members),
      m_subject(subject),
      m_extra(extra),
      m_memberHide(memberHide) {}
GroupCreateIq::~GroupCreateIq() = default;

QString GroupCreateIq::name() const { return m_name; }

QJsonValue GroupCreateIq::requestJson() const {
    const QString no = Utils::truthByBool(false);
    const QJsonObject description{
        {QStringLiteral("avatarUrl"), QString()},
        {QStringLiteral("memberHide"), Utils::truthByBool(m_memberHide)},
        {QStringLiteral("news"), QString()},
        {QStringLiteral("only_audio"), no},
        {QStringLiteral("only_owner_voice"), no},
        {QStringLiteral("security"), Constants::Group::Value::SecurityGroup},
    };
    return QJsonObject{
        {QStringLiteral("description"), description},
        {QStringLiteral("isPublic"), no},
        {QStringLiteral("members"), QJsonArray::fromStringList(m_members)},
        {QStringLiteral("name"), m_name},
        {QStringLiteral("reason"), QString()},
        {QStringLiteral("subject"), m_subject},
    };
}

GroupJoinApplicationIq::GroupJoinApplicationIq(const QString &group, const QString &reason)
    : GroupManagementIq("mucroom", "mucroom#sub"), m_group(group), m_reason(reason) {}
GroupJoinApplicationIq::~GroupJoinApplicationIq() = default;

QJsonValue GroupJoinApplicationIq::requestJson() const {
    return QJsonObject{{QStringLiteral("mucroomname"), m_group},
                       {QStringLiteral("reason"), m_reason}};
}

GroupInviteMembersIq::GroupInviteMembersIq(const QString &group, const QStringList &members)
    : GroupManagementIq("invitemember", "mucroom#invitemember"),
      m_group(group),
      m_members(members) {}
GroupInviteMembersIq::~GroupInviteMembersIq() = default;

QJsonValue GroupInviteMembersIq::requestJson() const {
    QJsonObject json = nameOnly(m_group);
    json.insert(QStringLiteral("members"), QJsonArray::fromStringList(m_members));
    return json;
}

GroupKickMembersIq::GroupKickMembersIq(const QString &group, const QStringList &members)
    : GroupManagementIq("kickmember", "mucroom#kickmember"), m_group(group), m_members(members) {}
GroupKickMembersIq::~GroupKickMembersIq() = default;

QJsonValue GroupKickMembersIq::requestJson() const {
    QJsonObject json = nameOnly(m_group);
    json.insert(QStringLiteral("membersToRemove"), QJsonArray::fromStringList(m_members));
    return json;
}

GroupTranserIq::GroupTranserIq(const QString &group, const QString &newOwner)
    : GroupManagementIq("mucroom", "mucroomownerchange"), m_group(group), m_newOwner(newOwner) {}
GroupTranserIq::~GroupTranserIq() = default;

QJsonValue GroupTranserIq::requestJson() const {
    return QJsonObject{{QStringLiteral("mucroom"), m_group}, {QStringLiteral("owner"), m_newOwner}};
}

GroupJoinReplyIq::GroupJoinReplyIq(const GroupApplications &applications, bool allow)
    : GroupManagementIq("mucroom", "mucroom#reply"), m_applications(applications), m_allow(allow) {
    std::stable_sort(m_applications.begin(), m_applications.end(),
                     [](const QPair<QString, QString> &a, const QPair<QString, QString> &b) {
                         return a.first < b.first;
                     });
}
GroupJoinReplyIq::~GroupJoinReplyIq() = default;

GroupApplications GroupJoinReplyIq::applications() const { return m_applications; }

QJsonValue GroupJoinReplyIq::requestJson() const {
    const QString reply = m_allow ? QStringLiteral("allow") : QStringLiteral("reject");
    QJsonArray array;
    for (const auto &application : m_applications) {
        array.append(QJsonObject{{QStringLiteral("mucroomname"), application.first},
                                 {QStringLiteral("reply"), reply},
                                 {QStringLiteral("requester"), application.second}});
    }
    return array;
}

GroupJoinAcceptIq::GroupJoinAcceptIq(const GroupApplications &applications)
    : GroupJoinReplyIq(applications, true) {}
GroupJoinAcceptIq::~GroupJoinAcceptIq() = default;

GroupJoinRejectIq::GroupJoinRejectIq(const GroupApplications &applications)
    : GroupJoinReplyIq(applications, false) {}
GroupJoinRejectIq::~GroupJoinRejectIq() = default;

GroupLeaveIq::GroupLeaveIq(const QString &group)
    : GroupManagementIq("quit", "mucroom#quit"), m_group(group) {}
GroupLeaveIq::~GroupLeaveIq() = default;

QJsonValue GroupLeaveIq::requestJson() const { return nameOnly(m_group); }

GroupDisbandIq::GroupDisbandIq(const QString &group)
    : GroupManagementIq("roomdestroy", "mucroom#roomdestroy"), m_group(group) {}
GroupDisbandIq::~GroupDisbandIq() = default;

QJsonValue GroupDisbandIq::requestJson() const { return nameOnly(m_group); }

} // namespace Xmpp
