#pragma once

// Sends the bytes of one crash dump to the dump bucket as a form upload. It asks the server
// for nothing: it signs its own upload token with the deployment's store key pair and posts
// with a network access manager of its own. The object key is "crashDump/" + the key's second
// string. Every failed attempt, refusals included, counts against the retries; attempts are
// 1000 ms apart. Without a key pair, or without the dump bucket's download base (both
// deployment settings), nothing is sent and the upload fails at once with one log line
// saying which is missing, so the dump stays for a later run.

#include "files/CloudFileTask.h"

#include <QByteArray>
#include <QPointer>

class QNetworkAccessManager;
class QTimer;

class DumpFileUploadTask : public CloudFileTask {
    Q_OBJECT

public:
    // `networkManager` is not used: the task posts through its own, without proxy.
    DumpFileUploadTask(QNetworkAccessManager *networkManager, TaskQueue *queue,
                       const CloudFileKey &key, const QByteArray &data,
                       QSharedPointer<FileAbstractResultHandler> handler, uint16 timeoutSec,
                       uint16 retries, bool crypt = false);
    ~DumpFileUploadTask() override;

    static QString objectKey(const QString &dumpName);

    void start() override;
    void stop() override;
    bool started() override;

public slots:
    void restart();
    void onProgress(qint64 bytesReceived, qint64 bytesTotal) override;
    void onTimeout() override;
    void onFinished();
    void onFinished(QString fid);
    void onFailed(QNetworkReply::NetworkError err) override;

private:
    void upload();
    void forgetReply();

    QByteArray _data;
    QPointer<QNetworkReply> _reply;
    QNetworkAccessManager *_networkManager = nullptr;
    QTimer *_timer = nullptr;
};
