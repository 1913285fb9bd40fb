#pragma once

#include <QString>
#include <QStringList>

class QDomElement;
class QXmlStreamWriter;
class JxElementPrivate;

// A small XML element tree with reference semantics: copies of a handle alias the same
// node, and a change through one handle shows through all of them. Stanzas keep the
// children they do not interpret as such trees and write them back out.
class JxElement {
public:
    JxElement();
    JxElement(const JxElement &other);
    explicit JxElement(const QDomElement &element);
    ~JxElement();
    JxElement &operator=(const JxElement &other);

    QString tagName() const;
    void setTagName(const QString &name);
    QString value() const;
    void setValue(const QString &value);

    QStringList attributeNames() const;
    QString attribute(const QString &name) const;
    void setAttribute(const QString &name, const QString &value);

    // Moves the child here when it has another parent. Appending this element, or one of
    // its ancestors, below itself is refused: the tree stays acyclic.
    void appendChild(const JxElement &child);
    void removeChild(const JxElement &child);

    JxElement firstChildElement(const QString &name = QString()) const;
    JxElement nextSiblingElement(const QString &name = QString()) const;

    bool isNull() const;
    QDomElement sourceDomElement() const;
    void toXml(QXmlStreamWriter *writer) const;

    // True when both handles alias the same node.
    bool isSameNode(const JxElement &other) const { return d == other.d; }

private:
    explicit JxElement(JxElementPrivate *d);
    JxElementPrivate *d;
};
