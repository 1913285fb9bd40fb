#include "protocol/SettingsPushIqs.h"

#include "protocol/ProtoBufIqSupport.h"
#include "protocol/XmppUtils.h"

#include <QXmlStreamWriter>

namespace Xmpp {
namespace {

const QString kDesktop = QStringLiteral("desktop");

} // namespace

const QString SetAwayIQ::eleName = QStringLiteral("pondrapush");
const IqXmlns SetAwayIQ::xlns("pondrapush");
const QString RegisterPushIQ::eleName = QStringLiteral("pondrapush");
const IqXmlns RegisterPushIQ::xlns("pondrapush");

ChangePasswordIQ::ChangePasswordIQ(const QString &userName, const QString &newPassword)
    : m_userName(userName), m_newPassword(newPassword) {
    setRequestType(JxIq::Set);
}
ChangePasswordIQ::~ChangePasswordIQ() = default;

QString ChangePasswordIQ::newPwd() const { return m_newPassword; }

void ChangePasswordIQ::parseElementFromChild(const QDomElement &) {}

void ChangePasswordIQ::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("query"));
    writer->writeAttribute(QStringLiteral("xmlns"), QStringLiteral("jabber:iq:register"));
    writer->writeTextElement(QStringLiteral("username"), m_userName);
    writer->writeTextElement(QStringLiteral("password"), m_newPassword);
    writer->writeEndElement();
}

SetFriendAlias::SetFriendAlias(const QString &userName, const QString &alias)
    : m_userName(userName), m_alias(alias) {
    setRequestType(JxIq::Set);
}
SetFriendAlias::~SetFriendAlias() = default;

QString SetFriendAlias::username() const { return m_userName; }

QString SetFriendAlias::alias() const { return m_alias; }

void SetFriendAlias::parseElementFromChild(const QDomElement &) {}

void SetFriendAlias::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    QJsonObject json;
    json.insert(QStringLiteral("alias"), m_alias);
    json.insert(QStringLiteral("name"), m_userName);
    detail::writeReqElement(writer, QStringLiteral("userexproperties"),
                            QStringLiteral("userexpropertiesset"), detail::compactJson(json));
}

SetPushState::SetPushState(const QString &jid, bool on) : m_jid(jid), m_on(on) {
    setRequestType(JxIq::Set);
}
SetPushState::~SetPushState() = default;

void SetPushState::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    QJsonObject json;
    json.insert(QStringLiteral("jid"), m_jid);
    json.insert(QStringLiteral("pushstatus"), Utils::stateByBool(m_on));
    detail::writeReqElement(writer, QStringLiteral("pushstatus"),
                            QStringLiteral("userprop#pushstatus"), detail::compactJson(json));
}

SetAwayIQ::SetAwayIQ(const QString &userName, bool away) : m_userName(userName), m_away(away) {
    setRequestType(JxIq::Set);
}
SetAwayIQ::~SetAwayIQ() = default;

void SetAwayIQ::parseElementFromChild(const QDomElement &) {}

void SetAwayIQ::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    QJsonObject json;
    json.insert(QStringLiteral("operation"),
                m_away ? QStringLiteral("away") : QStringLiteral("chat"));
    json.insert(QStringLiteral("phonetype"), kDesktop);
    json.insert(QStringLiteral("username"), m_userName);
    detail::writeReqElement(writer, SetAwayIQ::eleName, SetAwayIQ::xlns.path(),
                            detail::compactJson(json));
}

RegisterPushIQ::RegisterPushIQ(const QString &userName, bool doRegister,
                               const QString &pushServiceType, const QString &deviceToken)
    : m_userName(userName),
      m_register(doRegister),
      m_pushServiceType(pushServiceType),
      m_deviceToken(deviceToken) {
    setRequestType(JxIq::Set);
}
RegisterPushIQ::~RegisterPushIQ() = default;

void RegisterPushIQ::parseElementFromChild(const QDomElement &) {}

void RegisterPushIQ::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    QJsonObject json;
    json.insert(QStringLiteral("username"), m_userName);
    if (m_register) {
        json.insert(QStringLiteral("deviceToken"), m_deviceToken);
        json.insert(QStringLiteral("operation"), QStringLiteral("add"));
        json.insert(QStringLiteral("phonetype"), kDesktop);
        json.insert(QStringLiteral("pushServiceType"), m_pushServiceType);
    } else {
        json.insert(QStringLiteral("operation"), QStringLiteral("remove"));
    }
    detail::writeReqElement(writer, RegisterPushIQ::eleName, RegisterPushIQ::xlns.path(),
                            detail::compactJson(json));
}

} // namespace Xmpp
