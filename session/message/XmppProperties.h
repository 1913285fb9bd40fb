#pragma once

#include <QMap>
#include <QString>

#include "session/message/XmppProperty.h"
#include "xmpp/JxElement.h"

class QDomElement;

namespace Xmpp {

// The message-properties extension: one "properties" element in the service's properties
// namespace, holding one "property" per value in the order they were added, and the values
// looked up by name.
class XmppProperties {
public:
    XmppProperties();
    explicit XmppProperties(const XmppProperty &property);

    // The namespace of the extension, as the service's server and clients know it.
    static QString xmlns();

    // Stores the property under its name and appends its element. A property already
    // stored under that name is replaced, its element included, so the XML always holds
    // exactly the values that are found by name.
    void addProperty(const XmppProperty &property);
    void removeProperty(const QString &name);
    // A copy of the property of that name, or an empty property (null value).
    XmppProperty property(const QString &name) const;
    QMap<QString, XmppProperty> properties() const { return m_properties; }

    // The extension element that a stanza carries.
    JxElement element() const;

    // Reads a received "properties" element of the properties namespace, as the service
    // reads it: every child is a well-formed "property" (XmppProperty::parse) and no name
    // comes twice. Otherwise false, nothing added, and `why` (when given) names the fault:
    // "no properties element", "properties in another namespace", "a malformed property",
    // "a repeated property".
    bool parse(const JxElement &element, QString *why = nullptr);
    // The same, read straight from a received DOM element (the extension need not be
    // converted to be read).
    bool parse(const QDomElement &element, QString *why = nullptr);

private:
    // Appends the elements of the properties parse read and did not build yet.
    void buildParsed() const;
    template <typename Element>
    bool read(const Element &element, QString *why);

    mutable JxElement m_element;
    QMap<QString, XmppProperty> m_properties;
    mutable QMap<QString, JxElement> m_nodes;
    // Names parse read, in order, whose elements are made only when the XML is asked for:
    // a received message is read by name and its extension is never written again.
    mutable QStringList m_unbuilt;
};

} // namespace Xmpp
