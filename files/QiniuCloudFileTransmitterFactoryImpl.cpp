/*
 * Holds the store's parameters and derives from them download addresses, the policy for a token
 * request and new transmitters. setParams() has to come before the others for their results to
 * carry the configured values.
 */
#include "files/QiniuCloudFileTransmitterFactoryImpl.h"

#include "core/logs.h"
#include "files/QiniuCloudFileTransmitter.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace cloudFile {

QiniuCloudFileTransmitterFactoryImpl::QiniuCloudFileTransmitterFactoryImpl()
    : CloudFileTransmitterFactory(QStringLiteral("qiniu")) {}

void QiniuCloudFileTransmitterFactoryImpl::setParams(const QMap<QString, QVariant> &params) {
    const auto take = [&params](const QString &key, QString &field) {
        auto it = params.constFind(key);
        // A key present with an empty value clears its field; an absent key leaves it as it was.
        if (it != params.constEnd()) field = it.value().toString();
    };
    take(ParamsKeyQNUploadUrl, _uploadUrl);
    take(ParamsKeyQNDownloadUrlPrefix, _downloadUrlPrefix);
    take(ParamsKeyQNBucketName, _bucketName);
    take(ParamsKeyQNUploadToken, _uploadToken);
}

QString QiniuCloudFileTransmitterFactoryImpl::downloadUrlFromKey(const QString &key) {
    // Nothing is put between prefix and key, so the prefix must bring its own final "/". A "/"
    // inside the key is encoded too: "a/b c" becomes "a%2Fb%20c".
    return _downloadUrlPrefix + QString::fromLatin1(key.toUtf8().toPercentEncoding());
}

QUrl QiniuCloudFileTransmitterFactoryImpl::urlFromKey(const QString &key, ushort) {
    return QUrl(downloadUrlFromKey(key), QUrl::TolerantMode);
}

QByteArray QiniuCloudFileTransmitterFactoryImpl::policy() const {
    QJsonObject object;
    object.insert(QStringLiteral("scope"), _bucketName);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

CloudFileTransmitter *QiniuCloudFileTransmitterFactoryImpl::create() {
    LOG_I(QStringLiteral("build cloud file transmitter, prefix:%1, upload:%2, bucket:%3")
              .arg(_downloadUrlPrefix, _uploadUrl, _bucketName));
    // The transmitter gets the values of this moment, and a later setParams() does not reach it.
    // The caller receives it without a parent.
    return new QiniuCloudFileTransmitter(vendor(), _downloadUrlPrefix, _uploadUrl, _bucketName);
}

} // namespace cloudFile
