#include "session/message/XmppProperty.h"

#include "session/message/XmppProperties.h"

#include "xmpp/JxChildren.h"
#include "xmpp/JxElement.h"

#include <QDomElement>

namespace Xmpp {

namespace {
const QString kProperty = QStringLiteral("property");
const QString kName = QStringLiteral("name");
const QString kValue = QStringLiteral("value");
} // namespace

XmppProperty::XmppProperty(const QString &name, const QString &value) { setProperty(name, value); }

void XmppProperty::setProperty(const QString &name, const QString &value) {
    m_name = name;
    m_value = value;
}

bool XmppProperty::isNull() const { return m_name.isEmpty() || m_value.isEmpty(); }

JxElement XmppProperty::element() const {
    JxElement property;
    property.setTagName(kProperty);
    if (m_name.isNull() && m_value.isNull()) return property;
    JxElement name;
    name.setTagName(kName);
    name.setValue(m_name);
    JxElement value;
    value.setTagName(kValue);
    value.setAttribute(QStringLiteral("type"), QStringLiteral("string"));
    value.setValue(m_value);
    property.appendChild(name);
    property.appendChild(value);
    return property;
}

namespace {

const QString kNamespace = XmppProperties::xmlns();

// The name, namespace, own text and children of a received element, whether from the DOM
// (whose namespaces are resolved) or from a converted tree (which holds a namespace only
// where it changes, as its "xmlns").
QString nameOf(const QDomElement &element) { return jxLocalName(element); }
QString nameOf(const JxElement &element) { return element.tagName(); }
QString namespaceOf(const QDomElement &element, const QString &) { return element.namespaceURI(); }
QString namespaceOf(const JxElement &element, const QString &inherited) {
    const QString ns = element.attribute(QStringLiteral("xmlns"));
    return ns.isEmpty() ? inherited : ns;
}
// The element's text when it holds text only (text and CDATA sections, comments passed
// over), in one walk over its children; false when it holds an element.
bool textOf(const QDomElement &element, QString *text) {
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement()) return false;
        if (n.isText()) *text += n.toText().data();
    }
    return true;
}
bool textOf(const JxElement &element, QString *text) {
    if (!element.firstChildElement().isNull()) return false;
    *text = element.value();
    return true;
}

// A present element reads as text, empty or not, never as null.
QString presentText(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }

// The one reading of a received property, as the service reads it: a "property" of the
// properties namespace holding exactly one "name" and one "value" of that namespace (in
// either order, the value's "type" not consulted), each holding text only.
template <typename Element>
bool readProperty(const Element &element, QString &n, QString &v) {
    if (nameOf(element) != kProperty || namespaceOf(element, kNamespace) != kNamespace)
        return false;
    Element name;
    Element value;
    for (Element child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (namespaceOf(child, kNamespace) != kNamespace) return false;
        const QString tag = nameOf(child);
        Element *slot = tag == kName ? &name : tag == kValue ? &value : nullptr;
        if (!slot || !slot->isNull()) return false;
        *slot = child;
    }
    QString nameText;
    QString valueText;
    if (name.isNull() || value.isNull() || !textOf(name, &nameText) || !textOf(value, &valueText))
        return false;
    n = presentText(nameText);
    v = presentText(valueText);
    return true;
}

} // namespace

bool XmppProperty::parse(const JxElement &element) {
    return readProperty(element, m_name, m_value);
}

bool XmppProperty::parse(const QDomElement &element) {
    return readProperty(element, m_name, m_value);
}

} // namespace Xmpp
