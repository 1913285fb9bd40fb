/*
 * Builds download addresses on the application server from the current session's host and port,
 * read anew at each call, and creates transmitters for uploads. No parameters are kept.
 */
#include "files/SeaweedFSCloudFileTransmitterFactoryImpl.h"

#include "files/CloudSessionServices.h"
#include "files/SeaweedFSTransmitter.h"

#include <QUrlQuery>

namespace cloudFile {

// Starts with "/" because QUrl needs an absolute path once a host is set.
const QString SeaweedFSCloudFileTransmitterFactoryImpl::SeaweedRedirect =
    QStringLiteral("/app/seaweedfsdownload");

SeaweedFSCloudFileTransmitterFactoryImpl::SeaweedFSCloudFileTransmitterFactoryImpl()
    : CloudFileTransmitterFactory(QStringLiteral("seaweedfs")) {}

void SeaweedFSCloudFileTransmitterFactoryImpl::setParams(const QMap<QString, QVariant> &) {}

QUrl SeaweedFSCloudFileTransmitterFactoryImpl::urlFromKey(const QString &key, ushort retriesLeft) {
    QString host;
    quint16 port = 0;
    if (CloudSessionServices *services = cloudSessionServices()) {
        host = services->appServerHost();
        port = services->appServerPort();
    }
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    // Port 0 means none was given, and the URL then uses the https default.
    if (port != 0) url.setPort(port);
    url.setPath(SeaweedRedirect);
    QUrlQuery query;
    // Encoded first: a key with "&", "=" or "#" stays one value.
    query.addQueryItem(QStringLiteral("fid"), QString::fromLatin1(QUrl::toPercentEncoding(key)));
    // Counts the retries used out of 3: 3 left gives 0, 1 left gives 2. More than 3 left would be
    // negative and is held at 0.
    query.addQueryItem(QStringLiteral("retryCount"),
                       QString::number(qMax(0, 3 - int(retriesLeft))));
    url.setQuery(query);
    return url;
}

QString SeaweedFSCloudFileTransmitterFactoryImpl::downloadUrlFromKey(const QString &key) {
    // The key is returned as it is; the full address comes from urlFromKey().
    return key;
}

CloudFileTransmitter *SeaweedFSCloudFileTransmitterFactoryImpl::create() {
    return new SeaweedFSTransmitter();
}

} // namespace cloudFile
