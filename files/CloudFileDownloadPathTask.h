#pragma once

// Downloads one stored object to a local target path: resolves its address from the key,
// fetches it into a temporary file of the cache folder following redirects (at most ten per
// attempt), retries failures one second apart, and then decrypts the temporary file into the
// target path on a background queue, or copies it there. The access token goes only over
// https to the service's own endpoints and to targets they redirect to. Each request runs on
// a connection of its own in the task's thread: the body goes from the socket to the file
// without crossing to the network access manager's thread piece by piece.

#include "core/taskqueue.h"
#include "files/CloudFileTask.h"

#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

class QNetworkReply;

// Decrypts a downloaded file on a background queue: with a head through the attachment keys,
// without one through the legacy decryption of a known plain size. Output that never reaches
// its receiver is removed.
class FilePathDecryptionTask : public Task {
public:
    typedef std::function<void(bool ok, QString path)> Callback;

    FilePathDecryptionTask(const QString &srcPath, const QString &dstPath, uint32 plainSize,
                           const QString &decryptHead, Callback callback);
    ~FilePathDecryptionTask() override;

    void process() override;
    void finish() override;

private:
    QString _srcPath;
    QString _dstPath;
    uint32 _plainSize = 0;
    QString _decryptHead;
    bool _ok = false;
    bool _delivered = false;
    Callback _callback;
};

class CloudFileDownloadPathTask : public CloudFileTask {
    Q_OBJECT

public:
    static constexpr int kMaxRedirects = 10;

    CloudFileDownloadPathTask(TaskQueue *queue, const CloudFileKey &key, const QString &targetPath,
                              QSharedPointer<FileAbstractResultHandler> handler, uint16 timeoutSec,
                              uint16 retries, int plainSize, bool decrypt,
                              const QString &cryptHead);
    ~CloudFileDownloadPathTask() override;

    void start() override;
    void stop() override;
    bool started() override;

    QString tempPath() const { return _tempPath; }

    // The address of a key's second string with that many retries left: a bare key and an
    // address on the legacy public domain through the current store, an address on the
    // legacy bucket domain moved to the own file host, any other address unchanged.
    static QUrl addressForKey(const QString &keyText, ushort retriesLeft);
    // Whether the access token may go to this address: https to the application server or
    // the own file host.
    static bool isOwnEndpoint(const QUrl &url);

public slots:
    void restart() { start(); }
    void onProgress(qint64 bytesReceived, qint64 bytesTotal) override;
    void onTimeout() override;
    void onFailed(QNetworkReply::NetworkError err) override;
    void onDownloadFinished();
    void fileDecryptionResult(bool ok, QString path);

private:
    // Sends the GET; withToken says whether the target is trusted with the access token.
    void send(const QUrl &url, bool withToken);
    void writeReceived();
    void restartTimer();
    void failAttempt(QNetworkReply::NetworkError err);
    // Closes and removes the temporary file (its bytes may be plain text).
    void dropTempFile();
    void finishWith(CloudFileResult result, const QString &path);

    int _plainSize = 0;
    QString _targetPath;
    QString _tempPath;
    QFile _tempFile;
    QByteArray _readChunk; // what the reply hands over passes through here to the file
    TaskId _decryptionTaskId = nullptr;
    QNetworkReply *_reply = nullptr;
    QTimer _timer;
    bool _targetExisted = false;
    bool _replyTrusted = false;
    int _redirects = 0;
};
