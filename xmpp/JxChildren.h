#pragma once

#include <QDomElement>
#include <QString>

// The children of a received element that a reader acts on are found by local name and
// namespace, never by their place among the others: a child of the same name in another
// namespace is no such child, and a second one of the same name and namespace makes the
// element ambiguous, which its reader refuses rather than choosing one of the two (a peer
// and the service could otherwise each act on a different one).

// The element's name without its prefix, whether it was made with namespaces or without.
QString jxLocalName(const QDomElement &element);

// Whether the element has that local name and namespace.
bool jxIs(const QDomElement &element, const QString &name, const QString &ns);

struct JxChild {
    QDomElement element; // null when the parent has none
    bool repeated = false;
};

// The one child of `parent` of that local name and namespace; `repeated` when it has two or
// more (`element` is then the first, which no reader should act on).
JxChild jxSingleChild(const QDomElement &parent, const QString &name, const QString &ns);

// The row of the message reading table's once-only children (JxReading::Once, from
// xmpp/message_reading.json) that a child of a message belongs to, -1 for none: by its local
// name and namespace, "" of the table being the message's own namespace `ownNs`. The rows of
// the service's server receipts, a namespace the stanza layer does not know, are never found.
int jxOnceOnlyRow(const QString &name, const QString &ns, const QString &ownNs);

// The fault of the first row of the table's children read once within a once-only child
// (JxReading::within) that `child`, of the row `row`, holds twice; empty when none.
QString jxRepeatedWithin(const QDomElement &child, int row);
