#include "protocol/ProtoBufIqSupport.h"

#include <QDomElement>
#include <QJsonDocument>

namespace Xmpp {
namespace detail {

QJsonObject errorJson(const QDomElement &iq) {
    const QString text = iq.firstChildElement(QStringLiteral("error"))
                             .firstChildElement(QStringLiteral("text"))
                             .text();
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

void readPublicIdError(const QDomElement &iq, QString *info, qint32 *code) {
    const QJsonObject json = errorJson(iq);
    *info = json.value(QStringLiteral("description")).toString();
    *code = json.value(QStringLiteral("return_code")).toInt();
}

} // namespace detail
} // namespace Xmpp
