#include "files/CloudFileTransmitterFactory.h"

#include "files/CloudFileTransmitter.h"
#include "files/QiniuCloudFileTransmitterFactoryImpl.h"
#include "files/SeaweedFSCloudFileTransmitterFactoryImpl.h"

#include <QJsonObject>
#include <QMutex>

namespace cloudFile {
namespace {

QMutex gFactoryMutex;
CloudFileTransmitterFactory *gFactory = nullptr;

} // namespace

const QString CloudFileTransmitterFactory::ParamsKeyQNUploadUrl =
    QStringLiteral("ParamsKeyQNUploadUrl");
const QString CloudFileTransmitterFactory::ParamsKeyQNDownloadUrlPrefix =
    QStringLiteral("ParamsKeyQNDownloadUrlPrefix");
const QString CloudFileTransmitterFactory::ParamsKeyQNBucketName =
    QStringLiteral("ParamsKeyQNBucketName");
const QString CloudFileTransmitterFactory::ParamsKeyQNUploadToken =
    QStringLiteral("ParamsKeyQNUploadToken");

CloudFileTransmitterFactory *CloudFileTransmitterFactory::factoryByVendor(const QString &vendor) {
    if (vendor.toLower() == QLatin1String("seaweedfs"))
        return new SeaweedFSCloudFileTransmitterFactoryImpl();
    return new QiniuCloudFileTransmitterFactoryImpl();
}

CloudFileTransmitterFactory *cloudFileTransmitterFactory() {
    QMutexLocker lock(&gFactoryMutex);
    if (!gFactory) gFactory = CloudFileTransmitterFactory::factoryByVendor(QString());
    return gFactory;
}

void resetFactory() {
    QMutexLocker lock(&gFactoryMutex);
    delete gFactory;
    gFactory = nullptr;
}

CloudFileTransmitterFactory *initByVendor(const QString &vendor) {
    resetFactory();
    QMutexLocker lock(&gFactoryMutex);
    gFactory = CloudFileTransmitterFactory::factoryByVendor(vendor);
    return gFactory;
}

CloudFileTransmitter *cloudTransmitter() {
    CloudFileTransmitterFactory *factory = cloudFileTransmitterFactory();
    return factory ? factory->create() : nullptr;
}

void configureFromServer(const QJsonObject &cloudfs) {
    CloudFileTransmitterFactory *factory =
        initByVendor(cloudfs.value(QLatin1String("cloudfstype")).toString());
    QMap<QString, QVariant> params;
    const auto take = [&](const QString &param, const char *name) {
        const QString value = cloudfs.value(QLatin1String(name)).toString();
        if (!value.isEmpty()) params.insert(param, value);
    };
    take(CloudFileTransmitterFactory::ParamsKeyQNDownloadUrlPrefix, "download_url_prefix");
    take(CloudFileTransmitterFactory::ParamsKeyQNUploadUrl, "upload_url");
    take(CloudFileTransmitterFactory::ParamsKeyQNBucketName, "file_bucket_name");
    factory->setParams(params);
}

} // namespace cloudFile
