#pragma once

#include "files/CloudFileTransmitterFactory.h"

namespace cloudFile {

// The SeaweedFS store: the server hands out upload plans; downloads go through the
// application server, which redirects to the store.
class SeaweedFSCloudFileTransmitterFactoryImpl : public CloudFileTransmitterFactory {
public:
    static const QString SeaweedRedirect;

    SeaweedFSCloudFileTransmitterFactoryImpl();

    void setParams(const QMap<QString, QVariant> &params) override;
    // https://<app server>[:port]/app/seaweedfsdownload?fid=<key>&retryCount=<3 - left>.
    QUrl urlFromKey(const QString &key, ushort retriesLeft) override;
    QString downloadUrlFromKey(const QString &key) override;
    CloudFileTransmitter *create() override;
};

} // namespace cloudFile
