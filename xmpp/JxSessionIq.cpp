#include "JxSessionIq.h"

#include <QDomElement>
#include <QXmlStreamWriter>

#include "JxConstants.h"

JxSessionIq::JxSessionIq(JxIq::Type type) : JxIq(type) {}

bool JxSessionIq::isSessionIq(const QDomElement &element) {
    return element.firstChildElement(QStringLiteral("session")).namespaceURI() ==
           QLatin1String(ns_session);
}

void JxSessionIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("session"));
    writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_session));
    writer->writeEndElement();
}
