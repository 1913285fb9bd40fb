#include "chat/ShareContent.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Chat {
namespace {

QJsonObject shareObjectOf(const QString &json) {
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

const char *const kShareKeys[8] = {
    "ov_share_content_type", "ov_share_web_title", "ov_share_web_url",  "ov_share_web_des",
    "ov_share_web_thumb",    "ov_share_app_name",  "ov_share_app_icon", "ov_share_app_id"};
// The members the application server's answer fills.
constexpr int kShareThumb = 4, kShareAppName = 5, kShareAppIcon = 6;

// QJsonObject sorts its keys: the content is written pair by pair to keep the order.
QString writtenShare(const QString (&values)[8]) {
    QByteArray result("{");
    for (int i = 0; i < 8; ++i) {
        if (i) result += ',';
        const QJsonObject one{{QLatin1String(kShareKeys[i]), values[i]}};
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
    QString values[8];
    const QJsonObject o = shareObjectOf(json);
    for (int i = 0; i < 8; ++i) values[i] = trimmedText(o, kShareKeys[i]);
    return writtenShare(values);
}

QString completedShareContent(const QString &json, const QJsonObject &appInfo) {
    QString values[8];
    const QJsonObject o = shareObjectOf(json);
    for (int i = 0; i < 8; ++i) values[i] = trimmedText(o, kShareKeys[i]);
    values[kShareThumb] = trimmedText(appInfo, "small_icon_url");
    values[kShareAppName] = trimmedText(appInfo, "app_name");
    values[kShareAppIcon] = trimmedText(appInfo, "icon_url");
    return writtenShare(values);
}

} // namespace Chat
