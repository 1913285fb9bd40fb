#pragma once

#include <QString>

class JxElement;
class QDomElement;

namespace Xmpp {

// One named text value of the message-properties extension:
//
//     <property><name>message.prop.type</name><value type="string">...</value></property>
//
// A plain value type. Its XML form is made afresh from name and value whenever it is
// asked for, so a copy never shares nodes with a stanza: changing a cached property can
// never change XML that was received or already handed to a stanza.
class XmppProperty {
public:
    XmppProperty() = default;
    XmppProperty(const QString &name, const QString &value);

    void setProperty(const QString &name, const QString &value);

    // True when the name or the value is null or empty: such a property is never written.
    bool isNull() const;

    QString propertyName() const { return m_name; }
    QString propertyValue() const { return m_value; }

    // The "property" element of name and value; an element without children for an empty
    // property.
    JxElement element() const;

    // Reads a received "property" element of the properties namespace: it holds exactly one
    // "name" and one "value" of that namespace, each holding text only (the value's "type"
    // is not consulted). False, and nothing changed, otherwise.
    bool parse(const JxElement &element);
    // The same, read straight from a received DOM element.
    bool parse(const QDomElement &element);

private:
    QString m_name;
    QString m_value;
};

} // namespace Xmpp
