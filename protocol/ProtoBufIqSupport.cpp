#include "protocol/ProtoBufIqSupport.h"

#include <QDomElement>
#include <QJsonDocument>
#include <QXmlStreamWriter>

namespace Xmpp {
namespace detail {

QJsonObject errorJson(const QDomElement &iq) {
    const QString text = iq.firstChildElement(QStringLiteral("error"))
                             .firstChildElement(QStringLiteral("text"))
                             .text();
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

void readServerError(const QDomElement &iq, QString *info, qint32 *code) {
    const QJsonObject json = errorJson(iq);
    *info = json.value(QStringLiteral("description")).toString();
    *code = json.value(QStringLiteral("return_code")).toInt();
}

QString localNameOf(const QDomElement &element) {
    return element.localName().isEmpty() ? element.tagName() : element.localName();
}

QDomElement firstChildNamed(const QDomElement &parent, const QString &name) {
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (localNameOf(child) == name) return child;
    }
    return QDomElement();
}

QString childResultText(const QDomElement &iq, const QString &element) {
    return firstChildNamed(firstChildNamed(iq, element), QStringLiteral("result")).text();
}

QString compactJson(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString compactJson(const QJsonArray &array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void writeReqElement(QXmlStreamWriter *writer, const QString &element, const QString &path,
                     const QString &req) {
    writer->writeStartElement(element);
    writer->writeAttribute(QStringLiteral("xmlns"), iqNamespace(path));
    writer->writeTextElement(QStringLiteral("req"), req);
    writer->writeEndElement();
}

} // namespace detail
} // namespace Xmpp
