#pragma once

// Small helpers shared by the stanza tests: XML text in, DOM element out, and any
// object with toXml(QXmlStreamWriter*) written to a byte-exact string.

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QXmlStreamWriter>

namespace XmppTest {

// Parses with namespace processing, as a stream parser does. A null element on failure.
inline QDomElement dom(const QString &xml, QDomDocument *keep) {
    if (!keep->setContent(xml, true)) return QDomElement();
    return keep->documentElement();
}

template <typename T>
QString write(const T &object) {
    QByteArray bytes;
    {
        QXmlStreamWriter writer(&bytes);
        object.toXml(&writer);
    }
    return QString::fromUtf8(bytes);
}

} // namespace XmppTest
