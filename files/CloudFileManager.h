#pragma once

// The single entry of every transfer between the client and the cloud store. Each accepted
// request becomes one task registered under its key; at most ten run at a time and the rest
// wait first in, first out. The manager relays the tasks' progress, starts the next waiting
// task whenever one ends, and cancels tasks by key. It owns the two background queues on
// which the tasks encrypt and decrypt files.

#include "files/CloudFileTask.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QQueue>

#include <functional>

class QNetworkAccessManager;
class TaskQueue;

class CloudFileManager : public QObject {
    Q_OBJECT

public:
    enum RequestKind {
        PathUpload,
        DumpUpload,
        Download,
    };
    static constexpr int kMaxRunning = 10;
    // The limits of a loader's download: half a day, three tries.
    static constexpr uint16 kDownloadTimeoutSec = 43200;
    static constexpr uint16 kDownloadRetries = 3;
    // Progress is relayed on every report but logged at most this often per task.
    static constexpr uint64 kProgressLogIntervalMs = 1000;

    explicit CloudFileManager(QObject *parent = nullptr);
    ~CloudFileManager() override;

    // A fresh network access manager without proxy; requests are served from here on.
    void init();
    // Stops every task, then drops the registry, the network access manager and the queues.
    void deinit();

    QNetworkAccessManager *networkManager() const { return _networkManager; }
    TaskQueue *uploadTaskQueue() const { return _uploadTaskQueue; }
    TaskQueue *downloadTaskQueue() const { return _downloadTaskQueue; }

    // The common road of every request: refuses a time-out of 0 with retries left (false),
    // answers true for a key already registered (its handler alone gets the result), and
    // otherwise registers the task `make` builds and starts or queues it (true). `make` gets
    // the task identifier: the next one from 1 for a path upload, 0 otherwise. `detail` is
    // the target path logged for a download. May be called from any thread.
    bool request(RequestKind kind, const CloudFileKey &key, uint16 timeoutSec, uint16 retries,
                 const std::function<CloudFileTask *(int taskId)> &make,
                 const QString &detail = QString());

    // A path upload (CloudFilePathUploadTask) and a download to a local file
    // (CloudFileDownloadPathTask) through request(); false when refused.
    bool upload(const QString &peer, const CloudFileKey &key, const QString &filePath,
                QSharedPointer<FileAbstractResultHandler> handler, bool encrypt,
                const QString &cryptHead, uint16 timeoutSec, uint16 retries);
    bool downloadFile(const CloudFileKey &key, const QString &targetPath,
                      QSharedPointer<FileAbstractResultHandler> handler, int plainSize,
                      bool decrypt, const QString &cryptHead, uint16 timeoutSec, uint16 retries);

    // A crash dump's bytes sent as the object "crashDump/<second>" of the dump bucket
    // (DumpFileUploadTask, which stays on the caller's thread); false when refused.
    bool upload(const QString &first, const QString &second, const QByteArray &data,
                QSharedPointer<FileAbstractResultHandler> handler, uint16 timeoutSec,
                uint16 retries);

    // Stops and removes the task; its handler gets nothing. False for an unknown key.
    bool cancel(const CloudFileKey &key);

    bool isRegistered(const CloudFileKey &key) const;
    QList<CloudFileKey> runningKeys() const;

signals:
    // Every task's progress, uploads and downloads alike.
    void onProgress(CloudFileKey key, int32 ready);
    // The progress of upload tasks only (path and dump uploads): what the upload front end
    // follows, which knows nothing of downloads.
    void onUploadProgress(CloudFileKey key, int32 ready);
    void onProgressWithTotal(CloudFileKey key, int32 ready, int32 total);
    void execTask(CloudFileTask *task);

public slots:
    void onTaskProgress(CloudFileKey key, int32 ready);
    void onUploadTaskProgress(CloudFileKey key, int32 ready);
    void onTaskProgressWithTotal(CloudFileKey key, int32 ready, int32 total);
    void onTaskFinished(CloudFileKey key);
    void onExecTask(CloudFileTask *task);

private:
    void startTask(CloudFileTask *task);
    void removeTask(const CloudFileKey &key, CloudFileTask *expected);
    static void dispose(CloudFileTask *task);
    static bool progressLogDue(const CloudFileKey &key, QMap<CloudFileKey, uint64> &last);

    QMap<CloudFileKey, CloudFileTask *> _tasks;
    QQueue<CloudFileKey> _pending;
    QList<CloudFileKey> _running;
    QNetworkAccessManager *_networkManager = nullptr;
    TaskQueue *_uploadTaskQueue = nullptr;
    TaskQueue *_downloadTaskQueue = nullptr;
    mutable QMutex _lock;
    int _lastTaskId = 0;
    // When each task's progress was last logged (getms), for the relay's thread only.
    QMap<CloudFileKey, uint64> _progressLogged;
    QMap<CloudFileKey, uint64> _progressWithTotalLogged;
};

// The process-wide manager, made on first use.
CloudFileManager *fileManager();
void initCloudFileManager();
void deinitCloudFileManager();
