#include "webhelper/WebFileItem.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QVariant>
#include <QtDebug>

WebFileItem::WebFileItem(const QString &key)
    : _key(key),
      _createTime(quint64(QDateTime::currentMSecsSinceEpoch())),
      _updateTime(_createTime) {}

WebFileItem::~WebFileItem() { qDebug("WebFileItem::~WebFileItem"); }

QByteArray WebFileItem::toJson() const {
    const QJsonObject object{
        {QStringLiteral("name"), _name},
        {QStringLiteral("createTime"), QJsonValue::fromVariant(QVariant(_createTime))},
        {QStringLiteral("updateTime"), QJsonValue::fromVariant(QVariant(_updateTime))},
        {QStringLiteral("url"), _url},
        {QStringLiteral("savedPath"), _savedPath},
        {QStringLiteral("fileSize"), QJsonValue::fromVariant(QVariant(_fileSize))},
        {QStringLiteral("status"), _status},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void WebFileItem::fromJson(const QByteArray &json) {
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const auto number = [&](const char *key) {
        return object.value(QLatin1String(key)).toVariant().toULongLong();
    };
    _name = object.value(QStringLiteral("name")).toString();
    _createTime = number("createTime");
    _updateTime = number("updateTime");
    _url = object.value(QStringLiteral("url")).toString();
    _savedPath = object.value(QStringLiteral("savedPath")).toString();
    _fileSize = number("fileSize");
    _status = object.value(QStringLiteral("status")).toInt();
}

bool WebFileItem::fileExists() const {
    return !_savedPath.isEmpty() && QFileInfo::exists(_savedPath);
}

QJsonObject WebFileItem::toWebObj() const {
    return QJsonObject{
        {QStringLiteral("key"), _key},
        {QStringLiteral("name"), _name},
        {QStringLiteral("createTime"), double(_createTime)},
        {QStringLiteral("updateTime"), double(_updateTime)},
        {QStringLiteral("fileSize"), double(_fileSize)},
        {QStringLiteral("status"), _status},
        {QStringLiteral("downloadOffset"), double(_downloadOffset)},
        {QStringLiteral("fileExists"), fileExists()},
    };
}

QJsonObject WebFileItem::toDownloadOffsetObj() const {
    return QJsonObject{
        {QStringLiteral("key"), _key},
        {QStringLiteral("fileSize"), double(_fileSize)},
        {QStringLiteral("downloadOffset"), double(_downloadOffset)},
        {QStringLiteral("status"), _status},
        {QStringLiteral("fileExists"), fileExists()},
    };
}
