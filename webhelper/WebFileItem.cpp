#include "webhelper/WebFileItem.h"

#include <QDataStream>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QVariant>

WebFileItem::WebFileItem(const QString &key)
    : _key(key),
      _createTime(quint64(QDateTime::currentMSecsSinceEpoch())),
      _updateTime(_createTime) {}

WebFileItem::~WebFileItem() = default;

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
    // A stored number is a double: a negative one, a fraction's whole part or one past the
    // 64-bit range would convert to whatever the conversion makes of it, so such a number
    // reads as 0, as it does in the helper's list.
    const auto number = [&](const char *key) -> quint64 {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isDouble()) return 0;
        const double stored = value.toDouble();
        if (!(stored >= 0) || stored >= 18446744073709551616.0) return 0;
        return quint64(stored);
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

QByteArray webFileStoreBytes(const QVariant &value) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Stored values keep the layout of this stream version whatever Qt writes by default.
    stream.setVersion(QDataStream::Qt_5_5);
    stream << value;
    return bytes;
}

QVariant webFileStoreValue(const QByteArray &bytes) {
    // A stored value is a variant whose stream form starts with its type: anything but the
    // two types the history writes is refused before Qt makes an object of that type (a
    // picture, say, of any size the bytes claim).
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_5);
    quint32 type = 0;
    qint8 isNull = 0;
    stream >> type >> isNull;
    if (stream.status() != QDataStream::Ok ||
        (type != QMetaType::QByteArray && type != QMetaType::QStringList)) {
        return QVariant();
    }
    if (type == QMetaType::QStringList) {
        // Qt makes room for as many texts as the count claims before reading one; each takes
        // at least its four length bytes, so a count the bytes cannot hold is refused.
        quint32 count = 0;
        stream >> count;
        if (stream.status() != QDataStream::Ok ||
            count > quint32(bytes.size() - stream.device()->pos()) / 4) {
            return QVariant();
        }
    }
    QDataStream whole(bytes);
    whole.setVersion(QDataStream::Qt_5_5);
    QVariant result;
    whole >> result;
    return whole.status() == QDataStream::Ok ? result : QVariant();
}
