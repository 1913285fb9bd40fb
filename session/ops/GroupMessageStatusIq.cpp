#include "session/ops/GroupMessageStatusIq.h"

#include "core/settings.h"
#include "protocol/ProtoBufIqSupport.h"
#include "protocol/SessionServices.h"
#include "session/message/Message.h"
#include "session/registry/Peers.h"

#include <QJsonDocument>

namespace Xmpp {

GroupMessageStatusIq::GroupMessageStatusIq(const QString &groupName, const QString &messageId)
    : m_groupName(groupName), m_messageId(messageId), m_messageType(QStringLiteral("read")) {
    const SessionServices *services = sessionServices();
    setTo(services ? services->xmppDomain() : QString());
}

GroupMessageStatusIq::~GroupMessageStatusIq() = default;

QString GroupMessageStatusIq::groupName() const { return m_groupName; }

QString GroupMessageStatusIq::messageId() const { return m_messageId; }

QStringList GroupMessageStatusIq::readMembers() const { return m_readMembers; }

QStringList GroupMessageStatusIq::unreadMembers() const { return m_unreadMembers; }

void GroupMessageStatusIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    if (requestType() != JxIq::Get) return;
    // The message is asked about by the uid its sender gave it, not by the key it is kept under.
    const QJsonObject json{{QStringLiteral("messageid"), Message::wireUidOf(m_messageId)},
                           {QStringLiteral("messagetype"), m_messageType},
                           {QStringLiteral("mucroom"), m_groupName}};
    detail::writeReqElement(writer, QStringLiteral("mucmessagestatus"),
                            QStringLiteral("mucmessagestatus"), detail::compactJson(json));
}

void GroupMessageStatusIq::parseElementFromChild(const QDomElement &element) {
    if (requestType() != JxIq::Get) return;
    const QJsonObject reply =
        QJsonDocument::fromJson(
            detail::childResultText(element, QStringLiteral("mucmessagestatus")).toUtf8())
            .object();
    const QJsonArray members = reply.value(QStringLiteral("mucmemstatus")).toArray();
    for (const QJsonValue &value : members) {
        const QJsonObject member = value.toObject();
        const QString user = member.value(QStringLiteral("username")).toString();
        const QString status = member.value(QStringLiteral("status")).toString();
        if (!validString(peerData()->groupMemberNick(m_groupName, user))) continue;
        if (status == QLatin1String("read")) m_readMembers.append(user);
        else m_unreadMembers.append(user);
    }
}

} // namespace Xmpp
