#pragma once

#include "files/CloudFileTransmitterFactory.h"

namespace cloudFile {

// The form-upload store: the server turns the factory's policy into an upload token and the
// file is stored under the key the client chose.
class QiniuCloudFileTransmitterFactoryImpl : public CloudFileTransmitterFactory {
public:
    QiniuCloudFileTransmitterFactoryImpl();

    // Each parameter the map holds replaces its field; others stay.
    void setParams(const QMap<QString, QVariant> &params) override;
    // The download prefix followed by the percent-encoded key; retriesLeft is not used.
    QUrl urlFromKey(const QString &key, ushort retriesLeft) override;
    QString downloadUrlFromKey(const QString &key) override;
    CloudFileTransmitter *create() override;

    // {"scope": bucket} as indented JSON with a closing line break.
    QByteArray policy() const;

    QString uploadUrl() const { return _uploadUrl; }
    QString downloadUrlPrefix() const { return _downloadUrlPrefix; }
    QString bucketName() const { return _bucketName; }
    QString uploadToken() const { return _uploadToken; }

private:
    QString _uploadUrl;
    QString _downloadUrlPrefix;
    QString _bucketName;
    QString _uploadToken;
};

} // namespace cloudFile
