/*
 * Holds a set of uniquely named properties and the XML element that carries them. Properties added
 * by hand get their child node at once. Parsed ones are only kept by name and queued, and their
 * nodes are made when the element is asked for or the set is edited, so a message that is merely
 * read builds no XML. Whatever touches the element or its nodes therefore has to run the queued
 * build first.
 */
#include "session/message/XmppProperties.h"

#include "xmpp/JxChildren.h"

#include <QDomElement>
#include <QSet>

#include <utility>

#ifndef TESSALY_PROPERTIES_NAMESPACE
#error "TESSALY_PROPERTIES_NAMESPACE is a build setting (session/CMakeLists.txt)"
#endif

namespace Xmpp {

XmppProperties::XmppProperties() {
    m_element.setTagName(QStringLiteral("properties"));
    m_element.setAttribute(QStringLiteral("xmlns"), xmlns());
}

XmppProperties::XmppProperties(const XmppProperty &property) : XmppProperties() {
    addProperty(property);
}

QString XmppProperties::xmlns() { return QStringLiteral(TESSALY_PROPERTIES_NAMESPACE); }

// A property of the same name is replaced, and the new node goes to the end of the element, not to
// the old one's place.
void XmppProperties::addProperty(const XmppProperty &property) {
    buildParsed();
    const QString name = property.propertyName();
    removeProperty(name);
    const JxElement node = property.element();
    m_element.appendChild(node);
    m_properties.insert(name, property);
    m_nodes.insert(name, node);
}

// The queue is built first so that a name still waiting in it has a node to be found by; an
// unknown name changes nothing.
void XmppProperties::removeProperty(const QString &name) {
    buildParsed();
    const auto node = m_nodes.find(name);
    if (node == m_nodes.end()) return;
    m_element.removeChild(node.value());
    m_nodes.erase(node);
    m_properties.remove(name);
}

JxElement XmppProperties::element() const {
    buildParsed();
    return m_element;
}

// Const because it changes only the form of what is held, not its content. Nodes are appended in
// the order the properties were read.
void XmppProperties::buildParsed() const {
    if (m_unbuilt.isEmpty()) return;
    // Emptying the queue as it is taken keeps a second call from appending the same nodes again.
    const QStringList names = std::exchange(m_unbuilt, QStringList());
    for (const QString &name : names) {
        const JxElement node = m_properties.value(name).element();
        m_element.appendChild(node);
        m_nodes.insert(name, node);
    }
}

// Needs no build, since a parsed property is filed by name as soon as it is read; an unknown name
// gives a default-constructed property.
XmppProperty XmppProperties::property(const QString &name) const {
    return m_properties.value(name);
}

namespace {
// Named apart from the property reader's helpers: the two files may be built as one unit.
const QString kPropertiesNamespace = QStringLiteral(TESSALY_PROPERTIES_NAMESPACE);
QString propertiesTag(const QDomElement &element) { return jxLocalName(element); }
QString propertiesTag(const JxElement &element) { return element.tagName(); }
QString propertiesNamespace(const QDomElement &element) { return element.namespaceURI(); }
QString propertiesNamespace(const JxElement &element) {
    return element.attribute(QStringLiteral("xmlns"));
}
} // namespace

// One body serves both element types through the overloaded helpers above. An element without
// children is accepted; `why` may be null and is written only on refusal.
template <typename Element>
bool XmppProperties::read(const Element &element, QString *why) {
    const auto refuse = [why](const char *reason) {
        if (why) *why = QLatin1String(reason);
        return false;
    };
    if (propertiesTag(element) != QLatin1String("properties"))
        return refuse("no properties element");
    if (propertiesNamespace(element) != kPropertiesNamespace)
        return refuse("properties in another namespace");
    // Read whole before anything is kept: a property that is no well-formed one, or a name
    // that comes twice (which the service and this client could each read differently),
    // refuses the whole element.
    if (m_properties.isEmpty() && m_unbuilt.isEmpty()) {
        // A received message's own extension, read once into nothing: straight in, and
        // emptied again when it is refused.
        for (Element child = element.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            XmppProperty property;
            const bool wellFormed = property.parse(child);
            // Inserting a name already there does not grow the container: with a, b, a the size
            // stays 2 at the third child, which marks the repeat.
            const int before = m_properties.size();
            if (wellFormed) m_properties.insert(property.propertyName(), property);
            if (!wellFormed || m_properties.size() == before) {
                m_properties.clear();
                m_unbuilt.clear();
                return refuse(wellFormed ? "a repeated property" : "a malformed property");
            }
            m_unbuilt.append(property.propertyName());
        }
        return true;
    }
    // Properties are already held here, so the new ones are gathered aside and a refusal leaves
    // the held ones as they were.
    QList<XmppProperty> read;
    QSet<QString> names;
    for (Element child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        XmppProperty property;
        if (!property.parse(child)) return refuse("a malformed property");
        const QString name = property.propertyName();
        if (names.contains(name)) return refuse("a repeated property");
        names.insert(name);
        read.append(property);
    }
    for (const XmppProperty &property : qAsConst(read)) {
        const QString name = property.propertyName();
        // A held property of the same name gives way: one still queued has no node and just leaves
        // the queue, while a built one must also have its node taken out of the element.
        if (m_unbuilt.removeOne(name)) m_properties.remove(name);
        else if (m_nodes.contains(name)) removeProperty(name);
        m_properties.insert(name, property);
        m_unbuilt.append(name);
    }
    return true;
}

bool XmppProperties::parse(const JxElement &element, QString *why) { return read(element, why); }

bool XmppProperties::parse(const QDomElement &element, QString *why) { return read(element, why); }

} // namespace Xmpp
