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

bool jxHoldsTextOnly(const QDomElement &element) { return element.firstChildElement().isNull(); }

QString jxOwnText(const QDomElement &element) {
    QString text;
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isText()) text += n.toText().data();
    return text;
}

QString jxSingleChildText(const QDomElement &parent, const QString &name, const QString &ns,
                          bool *ok) {
    const JxChild child = jxSingleChild(parent, name, ns);
    const bool fine = !child.repeated && (child.element.isNull() || jxHoldsTextOnly(child.element));
    if (ok) *ok = fine;
    if (!fine || child.element.isNull()) return QString();
    const QString text = jxOwnText(child.element);
    return text.isNull() ? QStringLiteral("") : text;
}
