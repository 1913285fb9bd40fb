#include "core/mimetype.h"

#include <QMimeDatabase>

MimeType::MimeType(TypeEnum type) : _type(type) {}

MimeType::MimeType(const QMimeType &type) : _typeStruct(type), _type(Known) {}

QStringList MimeType::globPatterns() const {
    switch (_type) {
    case WebP: return QStringList(QStringLiteral("*.webp"));
    case Known: break;
    }
    return _typeStruct.globPatterns();
}

QString MimeType::filterString() const {
    switch (_type) {
    case WebP: return QStringLiteral("WebP image (*.webp)");
    case Known: break;
    }
    return _typeStruct.filterString();
}

MimeType mimeTypeForName(const QString &mime) {
    if (mime == QLatin1String("image/webp")) return MimeType(MimeType::WebP);
    const QMimeDatabase database;
    return MimeType(database.mimeTypeForName(mime));
}
