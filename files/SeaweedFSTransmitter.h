#pragma once

#include "files/CloudFileTransmitter.h"
#include "files/SeaweedFSUploadTaskManager.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

class QFile;

namespace cloudFile {

// Uploads one file to the SeaweedFS store along the server's plan: the whole file in one
// request to the file's fid, or chunk by chunk to the chunks' fids and then the chunk
// manifest to the file's fid. The plan outlives a failed attempt, so the next attempt of the
// same task sends only what is missing.
class SeaweedFSTransmitter : public CloudFileTransmitter {
    Q_OBJECT

public:
    enum UploadMode : int {
        UploadModeChunk = 0,
        UploadModeManifest = 1,
        UploadModeFile = 2,
    };

    SeaweedFSTransmitter();
    ~SeaweedFSTransmitter() override;

    void tuploadFile(uint taskId, QString peer, QString key, QString filePath,
                     ushort timeoutSec) override;
    void abort() override;

    // The store address of a request: "https://" added unless the address has it.
    static QUrl storeUrl(const QString &address, const QString &fid, bool manifest);

public slots:
    void onTimeout();
    void onUploadFinished();
    void onUploadFailed(QNetworkReply::NetworkError code);
    void onProgress(qint64 bytesSent, qint64 bytesTotal);
    void onSeaweedChunksUploadTokenFailed(QString requestId, int code, QString text);
    void onSeaweedChunksUploadTokenSucc(QString requestId, QString url, QString fid,
                                        qulonglong chunkSize, QStringList chunkFids);

private:
    void checkAndUploadChunk();
    void uploadChunk(const QSharedPointer<SeaweedChunkInfo> &chunk);
    void uploadManifest();
    void uploadFileExec();
    void uploadDataExec(const QByteArray &data, const QString &fileName, const QString &fid,
                        bool isManifest);
    void post(class QHttpMultiPart *body, const QString &fid, bool isManifest);
    void failAndFinish(QNetworkReply::NetworkError code);
    void finishAttempt();

    QString _cloudVendor = QStringLiteral("SeaweedFS");
    QPointer<QNetworkReply> _reply;
    QNetworkAccessManager _networkManager;
    QTimer _timer;
    bool _isAborted = false;
    uint _taskID = 0;
    QString _peerName;
    QString _uploadFilePath;
    QString _uploadFileName;
    ushort _uploadTimeout = 0;
    QString _requestTokenID;
    QString _uploadUrl;
    QString _uploadedFid;
    UploadMode _uploadMode = UploadModeFile;
    QFile *_uploadFile = nullptr;
    QSharedPointer<SeaweedChunkInfo> _currentChunk;
    qint64 _manifestFileSize = 0;
};

} // namespace cloudFile
