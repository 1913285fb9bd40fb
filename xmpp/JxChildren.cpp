#include "JxChildren.h"

QString jxLocalName(const QDomElement &element) {
    QString name = element.localName();
    return name.isEmpty() ? element.tagName() : name;
}

bool jxIs(const QDomElement &element, const QString &name, const QString &ns) {
    return jxLocalName(element) == name && element.namespaceURI() == ns;
}

JxChild jxSingleChild(const QDomElement &parent, const QString &name, const QString &ns) {
    JxChild found;
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (!jxIs(child, name, ns)) continue;
        if (!found.element.isNull()) {
            found.repeated = true;
            break;
        }
        found.element = child;
    }
    return found;
}
