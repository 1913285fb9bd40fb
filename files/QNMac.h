#pragma once

// The store's signer: HMAC-SHA1 under the secret key, written in URL-safe Base64 after the
// access key.

#include <QByteArray>
#include <QString>

class QNMac {
public:
    QNMac(const QString &accessKey, const QByteArray &secretKey)
        : _accessKey(accessKey), _secretKey(secretKey) {}

    // "<access key>:<URL-safe Base64 of HMAC-SHA1(data)>".
    QString sign(const QByteArray &data) const;
    // The upload-token form: the data is encoded first and the signature covers the encoded
    // text: "<access key>:<signature>:<URL-safe Base64 of data>".
    QString signWithData(const QByteArray &data) const;

    static QByteArray urlSafeBase64(const QByteArray &data);

private:
    QString _accessKey;
    QByteArray _secretKey;
};
