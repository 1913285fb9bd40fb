#pragma once

// The factory of the current cloud store: makes its transmitters and turns a stored file's
// key into a download address. The server configuration names the store; every reading of
// it replaces the current factory.

#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariant>

class QJsonObject;

namespace cloudFile {

class CloudFileTransmitter;

class CloudFileTransmitterFactory {
public:
    explicit CloudFileTransmitterFactory(const QString &vendor) : _vendor(vendor) {}
    virtual ~CloudFileTransmitterFactory() = default;

    virtual void setParams(const QMap<QString, QVariant> &params) = 0;
    virtual QUrl urlFromKey(const QString &key, ushort retriesLeft) = 0;
    virtual QString downloadUrlFromKey(const QString &key) = 0;
    // A new transmitter the caller owns.
    virtual CloudFileTransmitter *create() = 0;

    QString vendor() const { return _vendor; }

    // "seaweedfs" in any case gives the SeaweedFS factory; every other word, the empty one
    // included, the form-upload store's. The caller owns the result.
    static CloudFileTransmitterFactory *factoryByVendor(const QString &vendor);

    static const QString ParamsKeyQNUploadUrl;
    static const QString ParamsKeyQNDownloadUrlPrefix;
    static const QString ParamsKeyQNBucketName;
    static const QString ParamsKeyQNUploadToken;

private:
    QString _vendor;
};

// The current factory, made (form-upload store, no parameters) when there is none.
CloudFileTransmitterFactory *cloudFileTransmitterFactory();
// Replaces the current factory by a new one of the vendor and returns it.
CloudFileTransmitterFactory *initByVendor(const QString &vendor);
void resetFactory();
// create() of the current factory.
CloudFileTransmitter *cloudTransmitter();

// What the server configuration's object "cloudfs" says: its "cloudfstype" chooses the
// store, and its non-empty "download_url_prefix", "upload_url" and "file_bucket_name" are
// handed to the new factory.
void configureFromServer(const QJsonObject &cloudfs);

} // namespace cloudFile
