#include "protocol/UserAccountIqs.h"

#include "protocol/ProtoBufIqSupport.h"
#include "protocol/XmppUtils.h"

#include <QJsonDocument>
#include <QXmlStreamWriter>

namespace Xmpp {

UserIdSearchableIq::UserIdSearchableIq() { setRequestType(JxIq::Set); }
UserIdSearchableIq::~UserIdSearchableIq() = default;

void UserIdSearchableIq::setPhoneSearchable(bool on) {
    m_phoneSelected = true;
    m_phoneSearchable = on;
}

void UserIdSearchableIq::setIdSearchable(bool on) {
    m_phoneSelected = false;
    m_idSearchable = on;
}

void UserIdSearchableIq::parseElementFromChild(const QDomElement &) {}

void UserIdSearchableIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    QJsonObject json;
    json.insert(QStringLiteral("phonesearch"),
                m_phoneSelected ? Utils::switchByBool(m_phoneSearchable) : QString());
    json.insert(QStringLiteral("orvoidsearch"),
                m_phoneSelected ? QString() : Utils::switchByBool(m_idSearchable));
    detail::writeReqElement(writer, QStringLiteral("user"), QStringLiteral("user#setsearchswitch"),
                            detail::compactJson(json));
}

UserSettingsIq::UserSettingsIq() { setRequestType(JxIq::Set); }
UserSettingsIq::~UserSettingsIq() = default;

void UserSettingsIq::setPublicSwitch(const QString &key, const QString &value) {
    m_settings.clear();
    m_settings.insert(key, value);
}

QMap<QString, QVariant> UserSettingsIq::settingsMap() const { return m_settings; }

void UserSettingsIq::parseElementFromChild(const QDomElement &iq) {
    // Only a reply to a get carries settings: one JSON object in <userproperties><result>.
    if (type() != JxIq::Result) return;
    const QJsonDocument json = QJsonDocument::fromJson(
        detail::childResultText(iq, QStringLiteral("userproperties")).toUtf8());
    if (json.isObject()) m_settings = json.object().toVariantMap();
}

void UserSettingsIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    detail::writeReqElement(writer, QStringLiteral("userpropertise"),
                            QStringLiteral("userpropertiesset"),
                            detail::compactJson(QJsonObject::fromVariantMap(m_settings)));
}

joinAllGroupIq::joinAllGroupIq() { setRequestType(JxIq::Get); }
joinAllGroupIq::~joinAllGroupIq() = default;

bool joinAllGroupIq::checkSuccess() const { return m_success; }

void joinAllGroupIq::parseElementFromChild(const QDomElement &) {
    if (type() == JxIq::Result) m_success = true;
}

void joinAllGroupIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("joinallmucroom"));
    writer->writeAttribute(QStringLiteral("xmlns"), iqNamespace(QStringLiteral("joinallmucroom")));
    writer->writeEndElement();
}

velskResultIq::velskResultIq() = default;
velskResultIq::~velskResultIq() = default;

void velskResultIq::parseElementFromChild(const QDomElement &element) {
    if (type() != JxIq::Result) return;
    setResult(
        detail::firstChildNamed(element.firstChildElement(), QStringLiteral("result")).text());
}

operateVelskIq::operateVelskIq() = default;
operateVelskIq::~operateVelskIq() = default;

void operateVelskIq::setOperate(OperateType type) { m_operate = type; }

operateVelskIq::OperateType operateVelskIq::operateType() const { return m_operate; }

void operateVelskIq::setContent(const QString &content) { m_content = content; }

void operateVelskIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    QString element;
    switch (m_operate) {
    case OperateCreate: element = QStringLiteral("createvelskdata"); break;
    case OperateRemove: element = QStringLiteral("removevelskdata"); break;
    case OperateUpdate: element = QStringLiteral("updatevelskdata"); break;
    case OperateQuery: element = QStringLiteral("queryvelskdata"); break;
    case OperateNone: return;
    }
    if (element.isEmpty()) return;
    detail::writeReqElement(writer, element, element, m_content);
}

LastActivityIq::LastActivityIq(const QString &jid) {
    setRequestType(JxIq::Get);
    setTo(jid);
}
LastActivityIq::~LastActivityIq() = default;

void LastActivityIq::parseElementFromChild(const QDomElement &) {}

void LastActivityIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("query"));
    writer->writeAttribute(QStringLiteral("xmlns"), QStringLiteral("jabber:iq:last"));
    writer->writeEndElement();
}

} // namespace Xmpp
