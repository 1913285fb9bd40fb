#include "JxBindIq.h"

#include <QDomElement>
#include <QXmlStreamWriter>

#include "JxConstants.h"

JxBindIq::JxBindIq(JxIq::Type type) : JxIq(type) {}

bool JxBindIq::isBindIq(const QDomElement &element) {
    return element.firstChildElement(QStringLiteral("bind")).namespaceURI() ==
           QLatin1String(ns_bind);
}

void JxBindIq::parseElementFromChild(const QDomElement &element) {
    const QDomElement bind = element.firstChildElement(QStringLiteral("bind"));
    m_jid = bind.firstChildElement(QStringLiteral("jid")).text();
    m_resource = bind.firstChildElement(QStringLiteral("resource")).text();
}

void JxBindIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("bind"));
    writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_bind));
    if (!m_jid.isEmpty()) writer->writeTextElement(QStringLiteral("jid"), m_jid);
    if (!m_resource.isEmpty()) writer->writeTextElement(QStringLiteral("resource"), m_resource);
    writer->writeEndElement();
}
