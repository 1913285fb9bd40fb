#include "protocol/GroupSwitchIqs.h"

#include "core/logs.h"
#include "lang/lang.h"
#include "protocol/ProtoBufIqSupport.h"
#include "protocol/SessionServices.h"
#include "protocol/payloadConfigSync.h"

namespace Xmpp {

GroupSwitchIq::GroupSwitchIq(const QString &group, bool printsResult)
    : m_group(group), m_printsResult(printsResult) {
    setRequestType(JxIq::Set);
    const SessionServices *services = sessionServices();
    setTo(services ? services->xmppDomain() : QString());
}

GroupSwitchIq::~GroupSwitchIq() = default;

QString GroupSwitchIq::groupName() const { return m_group; }

qint32 GroupSwitchIq::resultCode() const { return m_resultCode; }

QString GroupSwitchIq::resultInfo() const { return m_resultInfo; }

void GroupSwitchIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    if (requestType() != JxIq::Set) return;
    detail::writeReqElement(writer, QStringLiteral("mucroom"), QStringLiteral("mucroom#updatenew"),
                            QString::fromLatin1(requestPayload()));
}

void GroupSwitchIq::parseElementFromChild(const QDomElement &element) {
    if (requestType() != JxIq::Set) return;
    if (type() == JxIq::Error) {
        detail::readServerError(element, &m_resultInfo, &m_resultCode);
        return;
    }
    const QString text = detail::childResultText(element, QStringLiteral("mucroom"));
    setResult(text);
    const auto response = protobuf::configSync::mucroomSetPropertiesResponseFrom(text.toLatin1());
    if (response.has_result()) {
        m_resultCode = response.result().return_code();
        m_resultInfo = QString::fromStdString(response.result().description());
        if (m_printsResult)
            LOG_D(QStringLiteral("group switch %1: result code %2").arg(id()).arg(m_resultCode));
    } else {
        m_resultCode = -1;
        m_resultInfo = ::lang(lng_server_error);
        if (m_printsResult)
            LOG_D(
                QStringLiteral("group switch %1: no result, code %2").arg(id()).arg(m_resultCode));
    }
}

GroupOrvoIdSearchableIq::GroupOrvoIdSearchableIq(const QString &group, bool searchable)
    : GroupSwitchIq(group, true), m_searchable(searchable) {}
GroupOrvoIdSearchableIq::~GroupOrvoIdSearchableIq() = default;

void GroupOrvoIdSearchableIq::setGroupOrvoIdSearchable(bool searchable) {
    m_searchable = searchable;
}

bool GroupOrvoIdSearchableIq::orvoIdSearchable() const { return m_searchable; }

QByteArray GroupOrvoIdSearchableIq::requestPayload() const {
    return protobuf::configSync::groupOrvoIdSearchable(groupName(), m_searchable);
}

GroupPublicSwitchIq::GroupPublicSwitchIq(const QString &group, bool isPublic)
    : GroupSwitchIq(group, true), m_public(isPublic) {}
GroupPublicSwitchIq::~GroupPublicSwitchIq() = default;

void GroupPublicSwitchIq::setGroupPublicSwitch(bool isPublic) { m_public = isPublic; }

bool GroupPublicSwitchIq::publicSwitch() const { return m_public; }

QByteArray GroupPublicSwitchIq::requestPayload() const {
    return protobuf::configSync::groupPublicSwitch(groupName(), m_public);
}

GroupEditPhotoIq::GroupEditPhotoIq(const QString &group, const QString &avatar)
    : GroupSwitchIq(group, false), m_avatar(avatar) {}
GroupEditPhotoIq::~GroupEditPhotoIq() = default;

QByteArray GroupEditPhotoIq::requestPayload() const {
    return protobuf::configSync::groupAvatar(groupName(), m_avatar);
}

GroupRemoteDestroyIq::GroupRemoteDestroyIq(const QString &group, bool allowed)
    : GroupSwitchIq(group, true), m_allowed(allowed) {}
GroupRemoteDestroyIq::~GroupRemoteDestroyIq() = default;

void GroupRemoteDestroyIq::setRemoteDestroySwitch(bool allowed) { m_allowed = allowed; }

bool GroupRemoteDestroyIq::remoteDestroySwitch() const { return m_allowed; }

QByteArray GroupRemoteDestroyIq::requestPayload() const {
    return protobuf::configSync::groupRemoteDestroyAllowed(groupName(), m_allowed);
}

} // namespace Xmpp
