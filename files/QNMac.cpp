/*
 * Signs bytes with HMAC-SHA1 and joins the pieces with colons. URL-safe Base64 uses "-" and "_"
 * and keeps its "=" padding, so the 20-byte digest becomes 28 characters.
 */
#include "files/QNMac.h"

#include <QMessageAuthenticationCode>

QByteArray QNMac::urlSafeBase64(const QByteArray &data) {
    return data.toBase64(QByteArray::Base64UrlEncoding);
}

QString QNMac::sign(const QByteArray &data) const {
    const QByteArray mac =
        QMessageAuthenticationCode::hash(data, _secretKey, QCryptographicHash::Sha1);
    return _accessKey + QLatin1Char(':') + QString::fromLatin1(urlSafeBase64(mac));
}

QString QNMac::signWithData(const QByteArray &data) const {
    const QByteArray encoded = urlSafeBase64(data);
    return sign(encoded) + QLatin1Char(':') + QString::fromLatin1(encoded);
}
