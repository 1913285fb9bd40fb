#pragma once

// Uploads one local file to the current cloud store. When asked, the file is first encrypted
// for its attachment into a copy in the cache folder, once per task, and the copy is what
// every attempt sends. Each attempt goes through a new transmitter; failed attempts are
// retried one second apart while retries are left, except after a refusal (201).

#include "core/taskqueue.h"
#include "files/CloudFileTask.h"

#include <QSharedPointer>

#include <functional>

namespace cloudFile {
class CloudFileTransmitter;
}

// Encrypts a file into a new copy in the cache folder on a background queue. A copy that
// never reaches its receiver (the job was cancelled, or the task is gone) is removed, and so
// is the output of a failed encryption.
class FilePathEncryptionTask : public Task {
public:
    typedef std::function<void(bool ok, QString path)> Callback;

    // Makes the cache folder when it is missing and chooses outPath.
    FilePathEncryptionTask(const QString &srcPath, const QString &encryptHead, Callback callback);
    ~FilePathEncryptionTask() override;

    void process() override;
    void finish() override;

    QString outPath() const { return _outPath; }

private:
    QString _srcPath;
    QString _outPath;
    QString _encryptHead;
    bool _ok = false;
    bool _delivered = false;
    Callback _callback;
};

class CloudFilePathUploadTask : public CloudFileTask {
    Q_OBJECT

public:
    CloudFilePathUploadTask(uint32 taskId, TaskQueue *queue, const QString &peer,
                            const CloudFileKey &key, const QString &filePath,
                            QSharedPointer<FileAbstractResultHandler> handler, uint16 timeoutSec,
                            uint16 retries, bool encrypt, const QString &encryptHead);
    ~CloudFilePathUploadTask() override;

    void start() override;
    void stop() override;
    bool started() override { return _state == CloudTaskRunning; }
    // One attempt through a new transmitter.
    void upload();

    // The file the attempts send: empty before the first start.
    QString uploadPath() const { return _uploadPath; }

    // The encrypted copy's name for a source file: the cache folder, a digest of the file's
    // name, a new identifier and the time, and "_encr".
    static QString encryptedCopyPath(const QString &srcPath);

public slots:
    void restart() { start(); }
    void onProgress(qint64 bytesPost, qint64 bytesTotal) override;
    void onTimeout() override;
    void onFinished(QString fid);
    void onFailed(QNetworkReply::NetworkError err) override;
    void filePathEncryptionResult(bool ok, QString path);

private:
    // Removes the encrypted copy one second later, also when the task is gone by then.
    void removeCopyLater() const;

    uint32 _taskId = 0;
    QString _peer;
    QString _filePath;
    QString _uploadPath;
    QString _encryptHead;
    TaskId _encryptionTaskId = nullptr;
    QSharedPointer<cloudFile::CloudFileTransmitter> _transmitter;
};
