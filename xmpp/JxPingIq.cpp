#include "JxPingIq.h"

#include <QDomElement>
#include <QXmlStreamWriter>

#include "JxConstants.h"

JxPingIq::JxPingIq() : JxIq(JxIq::Get) {}

bool JxPingIq::isPingIq(const QDomElement &element) {
    return element.attribute(QStringLiteral("type")) == QLatin1String("get") &&
           element.firstChildElement(QStringLiteral("ping")).namespaceURI() ==
               QLatin1String(ns_ping);
}

void JxPingIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("ping"));
    writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_ping));
    writer->writeEndElement();
}
