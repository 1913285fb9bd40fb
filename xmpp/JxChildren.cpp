#include "JxChildren.h"

#include "xmpp/JxReadingTable.h"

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

int jxOnceOnlyRow(const QString &name, const QString &ns, const QString &ownNs) {
    for (int row = 0; row < JxReading::Once::Count; ++row) {
        const JxReading::Row &r = JxReading::onceOnly[row];
        // A "{...}" row stands for a namespace the service fills in and this layer does not
        // know: its text is no namespace, so a child named so must not fall into the row.
        if (r.ns[0] == '{') continue;
        if (r.ns[0] == '\0' ? ns != ownNs : ns != QLatin1String(r.ns)) continue;
        for (int i = 0; i < r.nameCount; ++i) {
            if (name == QLatin1String(r.names[i])) return row;
        }
    }
    return -1;
}

QString jxRepeatedWithin(const QDomElement &child, int row) {
    for (const JxReading::WithinRow &w : JxReading::within) {
        if (w.parent != row) continue;
        int seen = 0;
        for (QDomElement c = child.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.namespaceURI() != QLatin1String(w.ns)) continue;
            const QString name = jxLocalName(c);
            for (int i = 0; i < w.nameCount; ++i) {
                if (name == QLatin1String(w.names[i]) && ++seen == 2) return QLatin1String(w.why);
            }
        }
    }
    return QString();
}
