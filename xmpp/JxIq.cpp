/*
 * Reads and writes the frame of an "iq" stanza around a payload that subclasses can replace.
 * Parsing runs the base stanza first, then the type, then the payload hook; writing emits the
 * attributes, the payload and last the error. The type sits in implicitly shared data, so copies
 * share it until one is changed.
 */
#include "JxIq.h"

#include "JxUtils.h"

#include <QDomElement>
#include <QSharedData>
#include <QXmlStreamWriter>

namespace {
// Indexed by JxIq::Type, so the order must match the enum: "set" at index 2 is JxIq::Set.
const char *const iq_types[] = {"error", "get", "set", "result"};
}

class JxIqPrivate : public QSharedData {
public:
    JxIq::Type type = JxIq::Get;
};

JxIq::JxIq(JxIq::Type type) : JxStanza(), d(new JxIqPrivate) {
    d->type = type;
    generateAndSetNextId();
}

// Defaulted here, where JxIqPrivate is complete, as QSharedDataPointer needs to copy or delete it.
JxIq::JxIq(const JxIq &other) = default;
JxIq::~JxIq() = default;
JxIq &JxIq::operator=(const JxIq &other) = default;

JxIq::Type JxIq::type() const { return d->type; }
void JxIq::setType(JxIq::Type type) { d->type = type; }

void JxIq::parse(const QDomElement &element) {
    JxStanza::parse(element);
    const QString type = element.attribute(QStringLiteral("type"));
    // A missing or unknown type matches nothing and leaves the earlier value, Get in a
    // default-constructed object.
    for (int i = 0; i < 4; ++i) {
        if (type == QLatin1String(iq_types[i])) {
            d->type = JxIq::Type(i);
            break;
        }
    }
    parseElementFromChild(element);
}

void JxIq::toXml(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("iq"));
    helperToXmlAddAttribute(writer, QStringLiteral("id"), id());
    helperToXmlAddAttribute(writer, QStringLiteral("to"), to());
    helperToXmlAddAttribute(writer, QStringLiteral("from"), from());
    // A value cast from outside the enum would index past the table; the attribute is then left
    // out.
    if (d->type >= 0 && d->type < 4) {
        writer->writeAttribute(QStringLiteral("type"), QLatin1String(iq_types[d->type]));
    }
    toXmlElementFromChild(writer);
    error().toXml(writer);
    writer->writeEndElement();
}

void JxIq::parseElementFromChild(const QDomElement &element) {
    QList<JxElement> children;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        children.append(JxElement(child));
    }
    setExtensions(children);
}

void JxIq::toXmlElementFromChild(QXmlStreamWriter *writer) const {
    // The received error element is kept among the extensions; it is written once, as
    // the stanza error, after the payload.
    const bool errorWritten = error().isWritten();
    const QList<JxElement> children = extensions();
    for (const JxElement &child : children) {
        if (errorWritten && isErrorExtension(child)) continue;
        child.toXml(writer);
    }
}
