#pragma once

#include "files/CloudFileTransmitter.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

namespace cloudFile {

// Uploads one file to the form-upload store: asks the server for an upload token for the
// current factory's policy, then posts the form (token, key, file) to the store's endpoint.
class QiniuCloudFileTransmitter : public CloudFileTransmitter {
    Q_OBJECT

public:
    QiniuCloudFileTransmitter(const QString &vendor, const QString &downloadUrlPrefix,
                              const QString &uploadUrl, const QString &bucketName);
    ~QiniuCloudFileTransmitter() override;

    void tuploadFile(uint taskId, QString peer, QString key, QString filePath,
                     ushort timeoutSec) override;
    void abort() override;

private slots:
    void onFinished();
    void onFailed(QNetworkReply::NetworkError code);
    void onTimeout();

private:
    void onToken(bool ok, const QString &token, int code, const QString &text, const QString &key,
                 ushort timeoutSec, const QString &peer);
    void closeFile();

    QString _vendor;
    QString _downloadUrlPrefix;
    QString _uploadUrl;
    QString _bucketName;
    QPointer<QNetworkReply> _reply;
    QNetworkAccessManager _networkManager;
    QTimer _timer;
    QFile _file;
    QString _key;
};

} // namespace cloudFile
