#include "history/LinkPreviewAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// A JSON scalar as the log shows it: "0" for a number, "\"0\"" for a string.
QString previewJsonText(const QJsonValue &value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

LinkPreviewAnswer previewRefused(const QString &reason) {
    LinkPreviewAnswer answer;
    answer.refusal = reason;
    return answer;
}

} // namespace

LinkPreviewAnswer readLinkPreviewAnswer(const QByteArray &body) {
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    if (!answer.contains(QStringLiteral("return_code")))
        return previewRefused(QStringLiteral("no return code: %1").arg(body.size()));
    const QJsonValue code = answer.value(QStringLiteral("return_code"));
    // Only the number 0 is success: a code of another type is no answer the client can
    // trust, and must not store a preview.
    if (!code.isDouble() || code.toDouble() != 0) {
        return previewRefused(
            QStringLiteral("return code: %1, description %2")
                .arg(code.isDouble() ? QString::number(code.toDouble()) : previewJsonText(code))
                .arg(answer.value(QStringLiteral("description")).toString()));
    }
    const QJsonObject info = answer.value(QStringLiteral("article_info")).toObject();
    LinkPreviewAnswer result;
    result.contentUrl = info.value(QStringLiteral("content_url")).toString();
    if (result.contentUrl.isEmpty())
        return previewRefused(QStringLiteral("no content_url: %1").arg(body.size()));
    result.ok = true;
    result.title = info.value(QStringLiteral("title")).toString();
    result.description = info.value(QStringLiteral("description")).toString();
    result.imageUrl = info.value(QStringLiteral("title_img_url")).toString();
    return result;
}

QByteArray writeLinkPreviewAnswer(const LinkPreviewAnswer &answer) {
    const QJsonObject info{{QStringLiteral("content_url"), answer.contentUrl},
                           {QStringLiteral("title"), answer.title},
                           {QStringLiteral("description"), answer.description},
                           {QStringLiteral("title_img_url"), answer.imageUrl}};
    return QJsonDocument(QJsonObject{{QStringLiteral("return_code"), 0},
                                     {QStringLiteral("article_info"), info}})
        .toJson(QJsonDocument::Compact);
}
