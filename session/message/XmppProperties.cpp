#include "session/message/XmppProperties.h"

#include <QDomElement>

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

void XmppProperties::addProperty(const XmppProperty &property) {
    buildParsed();
    const QString name = property.propertyName();
    removeProperty(name);
    const JxElement node = property.element();
    m_element.appendChild(node);
    m_properties.insert(name, property);
    m_nodes.insert(name, node);
}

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

void XmppProperties::buildParsed() const {
    if (m_unbuilt.isEmpty()) return;
    const QStringList names = std::exchange(m_unbuilt, QStringList());
    for (const QString &name : names) {
        const JxElement node = m_properties.value(name).element();
        m_element.appendChild(node);
        m_nodes.insert(name, node);
    }
}

XmppProperty XmppProperties::property(const QString &name) const {
    return m_properties.value(name);
}

namespace {
// The end of a walk over the children: a converted tree ends at a nameless element.
bool endsWalk(const JxElement &element) { return element.isNull(); }
bool endsWalk(const QDomElement &element) { return element.tagName().isEmpty(); }
} // namespace

template <typename Element>
bool XmppProperties::read(const Element &element) {
    if (element.tagName() != QLatin1String("properties")) return false;
    for (Element child = element.firstChildElement(); !endsWalk(child);
         child = child.nextSiblingElement()) {
        XmppProperty property;
        if (!property.parse(child)) continue;
        // A repeated name keeps its last value, placed last, as addProperty places it.
        const QString name = property.propertyName();
        if (m_unbuilt.removeOne(name)) m_properties.remove(name);
        else if (m_nodes.contains(name)) removeProperty(name);
        m_properties.insert(name, property);
        m_unbuilt.append(name);
    }
    return true;
}

bool XmppProperties::parse(const JxElement &element) { return read(element); }

bool XmppProperties::parse(const QDomElement &element) { return read(element); }

} // namespace Xmpp
