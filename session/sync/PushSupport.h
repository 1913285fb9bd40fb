#pragma once

// Small helpers the push extension's files share.

#include <QDomElement>
#include <QJsonObject>
#include <QString>

namespace Xmpp {
namespace Push {

// The element's namespace, also when the document was read without namespace processing.
QString namespaceOf(const QDomElement &element);
// A namespace on the standard XMPP protocol base ("http://jabber.org/protocol/" + path).
QString mucNamespace(const char *path);
// Group pushes and join notices count from the server or from the group's own room.
bool fromGroupOrServer(const QString &from, const QString &group);
// Logs a push refused for its sender (the kind only).
void refuse(const char *push);
// The text as a JSON object; empty when it is none.
QJsonObject jsonObject(const QString &text);

} // namespace Push
} // namespace Xmpp
