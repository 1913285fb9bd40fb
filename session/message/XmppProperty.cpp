#include "session/message/XmppProperty.h"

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

// The text of an element's own text children (CDATA sections among them): what its
// converted form holds as its value.
QString ownText(const QDomElement &element) {
    QString text;
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isText()) text += n.toText().data();
    return text;
}
QString ownText(const JxElement &element) { return element.value(); }

// A present element reads as text, empty or not, never as null.
QString presentText(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }

// The one reading of a received property, whether from the DOM or from a converted tree.
template <typename Element>
bool readProperty(const Element &element, QString &n, QString &v) {
    if (element.tagName() != kProperty) return false;
    const Element name = element.firstChildElement();
    if (name.tagName() != kName) return false;
    const Element value = name.nextSiblingElement();
    if (value.tagName() != kValue) return false;
    n = presentText(ownText(name));
    v = presentText(ownText(value));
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
