#pragma once

// What the sources of the IQ families share: the definition of a class's namespace-table
// statics, the constructor step that applies them, and the reading of the JSON that the
// server puts in an error reply. Not for callers of the IQ classes.

#include "protocol/ProtoBufIqNames.h"

#include <QJsonObject>

class QDomElement;

// Defines the eleName and xlns of a class: the element name and the namespace path after
// "/protocol/xmpp/iq/".
#define TX_IQ_DEFINE(Class, element, path)                                                         \
    const QString Class::eleName = QStringLiteral(element);                                        \
    const IqXmlns Class::xlns(path);

namespace Xmpp {
namespace detail {

// For the classes whose constructor sets their own element and namespace.
template <typename T>
void ownNames(T *iq) {
    iq->setEle(T::eleName);
    iq->setXmlns(T::xlns);
}

// The JSON object carried as the text of the reply's <error><text>; empty when either
// element is missing or the text is not a JSON object.
QJsonObject errorJson(const QDomElement &iq);

// The server's explanation of a refused public id: "description" as text and
// "return_code" as a number (0 when absent or not a number, e.g. given as a string).
void readPublicIdError(const QDomElement &iq, QString *info, qint32 *code);

} // namespace detail
} // namespace Xmpp
