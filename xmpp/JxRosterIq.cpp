#include "JxRosterIq.h"

#include <QDomElement>
#include <QXmlStreamWriter>

#include "JxConstants.h"
#include "JxUtils.h"

namespace {
const char *const kTypes[] = {"none", "from", "to", "both", "remove"};
}

QString JxRosterIq::Item::getSubscriptionTypeStr() const {
    if (m_subscriptionType == NotSet) return QString();
    if (m_subscriptionType < None || m_subscriptionType > Remove) {
        qWarning("JxRosterIq::Item::getTypeStr(): invalid type");
        return QString();
    }
    return QLatin1String(kTypes[m_subscriptionType]);
}

void JxRosterIq::Item::setSubscriptionTypeFromStr(const QString &type) {
    if (type.isEmpty()) {
        m_subscriptionType = NotSet;
        return;
    }
    for (int i = None; i <= Remove; ++i) {
        if (type == QLatin1String(kTypes[i])) {
            m_subscriptionType = SubscriptionType(i);
            return;
        }
    }
    qWarning("JxRosterIq::Item::setTypeFromStr(): invalid type");
}

void JxRosterIq::Item::parse(const QDomElement &element) {
    m_name = element.attribute(QStringLiteral("name"));
    m_bareJid = element.attribute(QStringLiteral("jid"));
    setSubscriptionTypeFromStr(element.attribute(QStringLiteral("subscription")));
    m_subscriptionStatus = element.attribute(QStringLiteral("ask"));
    for (QDomElement group = element.firstChildElement(QStringLiteral("group")); !group.isNull();
         group = group.nextSiblingElement(QStringLiteral("group")))
        m_groups.insert(group.text());
}

void JxRosterIq::Item::toXml(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("item"));
    helperToXmlAddAttribute(writer, QStringLiteral("jid"), m_bareJid);
    helperToXmlAddAttribute(writer, QStringLiteral("name"), m_name);
    helperToXmlAddAttribute(writer, QStringLiteral("subscription"), getSubscriptionTypeStr());
    helperToXmlAddAttribute(writer, QStringLiteral("ask"), m_subscriptionStatus);
    for (const QString &group : m_groups)
        helperToXmlAddTextElement(writer, QStringLiteral("group"), group);
    writer->writeEndElement();
}

JxRosterIq::JxRosterIq(JxIq::Type type) : JxIq(type) {}

bool JxRosterIq::isRosterIq(const QDomElement &element) {
    return element.firstChildElement(QStringLiteral("query")).namespaceURI() ==
           QLatin1String(ns_roster);
}

void JxRosterIq::parseElementFromChild(const QDomElement &element) {
    const QDomElement query = element.firstChildElement(QStringLiteral("query"));
    for (QDomElement child = query.firstChildElement(QStringLiteral("item")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("item"))) {
        Item item;
        item.parse(child);
        m_items.append(item);
    }
}

void JxRosterIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("query"));
    writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_roster));
    for (const Item &item : m_items) item.toXml(writer);
    writer->writeEndElement();
}
