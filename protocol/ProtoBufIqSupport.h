#pragma once

// What the sources of the IQ families share: the definition of a class's namespace-table
// statics, the constructor step that applies them, the payload frame of the families with
// JSON payloads, and the reading of the JSON that the server puts in an error reply. Not
// for callers of the IQ classes.

#include "protocol/ProtoBufIqNames.h"

#include <QDomElement>
#include <QJsonArray>
#include <QJsonObject>

class QXmlStreamWriter;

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

// The server's explanation of a refused request: "description" as text and "return_code"
// as a whole number (0 when absent or not a whole number, e.g. given as a string).
void readServerError(const QDomElement &iq, QString *info, qint32 *code);

// An element's name without prefix, whatever its namespace.
QString localNameOf(const QDomElement &element);
// The first child element with that name, whatever its namespace; null when none.
QDomElement firstChildNamed(const QDomElement &parent, const QString &name);
// The text of "result" in the first child named `element` of the iq (any namespace);
// empty when either is missing.
QString childResultText(const QDomElement &iq, const QString &element);

// JSON as the server reads it: compact, the keys of every object in ascending order.
QString compactJson(const QJsonObject &object);
QString compactJson(const QJsonArray &array);

// <element xmlns="<base>/protocol/xmpp/iq/<path>"><req>text</req></element>
void writeReqElement(QXmlStreamWriter *writer, const QString &element, const QString &path,
                     const QString &req);

} // namespace detail
} // namespace Xmpp
