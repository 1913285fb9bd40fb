#pragma once

// The base of every cloud transfer the manager runs. Unless it is stopped, a task ends by
// calling its handler once and then emitting finished(key) once.

#include "files/CloudFileTypes.h"

#include <QNetworkReply>
#include <QObject>
#include <QSharedPointer>

class TaskQueue;

class CloudFileTask : public QObject {
    Q_OBJECT

public:
    enum State : int {
        CloudTaskStopped = 0,
        CloudTaskRunning = 1,
        CloudTaskIdle = 2,
    };

    CloudFileTask(TaskQueue *queue, const CloudFileKey &key,
                  QSharedPointer<FileAbstractResultHandler> handler, uint16 timeoutSec,
                  uint16 retries, bool crypt, const QString &cryptHead);

    const CloudFileKey &key() const { return _key; }
    uint16 timeoutSec() const { return _timeoutSec; }
    uint16 retries() const { return _retries; }

    virtual void start() = 0;
    virtual void stop() = 0;
    // Whether a network exchange is outstanding.
    virtual bool started() = 0;
    virtual void onProgress(qint64 bytesReceived, qint64 bytesTotal) = 0;
    virtual void onTimeout() = 0;
    virtual void onFailed(QNetworkReply::NetworkError err) = 0;

signals:
    void progress(CloudFileKey key, int32 ready);
    void progressWithTotal(CloudFileKey key, int32 ready, int32 total);
    void finished(CloudFileKey key);

protected:
    // The wait before a failed transfer starts again.
    static constexpr int kRetryDelayMs = 1000;

    // Hands the outcome to the handler, if any.
    void report(CloudFileResult result, const QString &path, const QString &text) const;

    CloudFileKey _key;
    int _state = CloudTaskIdle;
    bool _crypt = false;
    QString _cryptHead;
    TaskQueue *_queue = nullptr;
    uint16 _retries = 0;
    uint16 _timeoutSec = 0;
    QSharedPointer<FileAbstractResultHandler> _handler;
};

Q_DECLARE_METATYPE(CloudFileTask *)
