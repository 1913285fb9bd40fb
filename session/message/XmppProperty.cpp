#include "session/message/XmppProperty.h"

#include "xmpp/JxElement.h"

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

bool XmppProperty::parse(const JxElement &element) {
    if (element.tagName() != kProperty) return false;
    const JxElement name = element.firstChildElement();
    if (name.tagName() != kName) return false;
    const JxElement value = name.nextSiblingElement();
    if (value.tagName() != kValue) return false;
    // A present element reads as text, empty or not, never as null.
    m_name = name.value().isNull() ? QStringLiteral("") : name.value();
    m_value = value.value().isNull() ? QStringLiteral("") : value.value();
    return true;
}

} // namespace Xmpp
