#include "chat/ShareContent.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Chat {
namespace {

QJsonObject objectOf(const QString &json) {
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// QJsonObject sorts its keys: the content is written pair by pair to keep the order.
QString written(const QString (&values)[8]) {
    static const char *const keys[8] = {
        "ov_share_content_type", "ov_share_web_title", "ov_share_web_url",  "ov_share_web_des",
        "ov_share_web_thumb",    "ov_share_app_name",  "ov_share_app_icon", "ov_share_app_id"};
    QByteArray result("{");
    for (int i = 0; i < 8; ++i) {
        if (i) result += ',';
        const QJsonObject one{{QLatin1String(keys[i]), values[i]}};
        const QByteArray pair = QJsonDocument(one).toJson(QJsonDocument::Compact);
        result += pair.mid(1, pair.size() - 2);
    }
    return QString::fromUtf8(result + '}');
}

} // namespace

QString trimmedText(const QJsonObject &object, const char *key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString().trimmed() : QString();
}

QString shareContent(const QString &json) {
    const QJsonObject o = objectOf(json);
    const QString values[8] = {
        trimmedText(o, "ov_share_content_type"), trimmedText(o, "ov_share_web_title"),
        trimmedText(o, "ov_share_web_url"),      trimmedText(o, "ov_share_web_des"),
        trimmedText(o, "ov_share_web_thumb"),    trimmedText(o, "ov_share_app_name"),
        trimmedText(o, "ov_share_app_icon"),     trimmedText(o, "ov_share_app_id")};
    return written(values);
}

QString completedShareContent(const QString &json, const QJsonObject &appInfo) {
    const QJsonObject o = objectOf(json);
    const QString values[8] = {
        trimmedText(o, "ov_share_content_type"), trimmedText(o, "ov_share_web_title"),
        trimmedText(o, "ov_share_web_url"),      trimmedText(o, "ov_share_web_des"),
        trimmedText(appInfo, "small_icon_url"),  trimmedText(appInfo, "app_name"),
        trimmedText(appInfo, "icon_url"),        trimmedText(o, "ov_share_app_id")};
    return written(values);
}

} // namespace Chat
