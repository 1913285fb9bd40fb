/*
 * Uploads one file according to a plan from the server, either whole or in chunks followed by a
 * manifest that joins them. tuploadFile() resumes the plan stored under the task id, or requests
 * one and waits for the session's signal. checkAndUploadChunk() drives the chunk loop: it posts
 * the first chunk not yet done, onUploadFinished() marks it and queues the next check, and when
 * none is left the manifest goes out. Chunk states live in the shared plan, so another attempt
 * with the same task id continues where this one stopped. Ends pass through finishAttempt().
 */
#include "files/SeaweedFSTransmitter.h"

#include "core/logs.h"
#include "files/CloudSessionServices.h"
#include "files/QNIOHelper.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>

#include <limits>

namespace cloudFile {

namespace {

SeaweedFSUploadTaskManager *plans() { return SeaweedFSUploadTaskManager::shareInstance(); }

} // namespace

SeaweedFSTransmitter::SeaweedFSTransmitter() {
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &SeaweedFSTransmitter::onTimeout);
    // The session must exist when the transmitter is built, as the signals that answer a plan
    // request are connected here. They reach all connected transmitters, so the slots compare the
    // request id.
    if (CloudSessionServices *services = cloudSessionServices()) {
        connect(services, &CloudSessionServices::getSeaweedChunksUploadTokenFailed, this,
                &SeaweedFSTransmitter::onSeaweedChunksUploadTokenFailed);
        connect(services, &CloudSessionServices::getSeaweedChunksUploadTokenSucc, this,
                &SeaweedFSTransmitter::onSeaweedChunksUploadTokenSucc);
    }
}

SeaweedFSTransmitter::~SeaweedFSTransmitter() {
    if (_reply) {
        // Disconnected before the abort, so that its signals do not call into an object under
        // destruction.
        _reply->disconnect(this);
        _reply->abort();
    }
    // The chunk belongs to the shared plan and outlives this object; a later attempt has to find
    // it marked as not done.
    if (_currentChunk) _currentChunk->state = SeaweedChunkInfo::ChunkInterrupted;
    delete _uploadFile;
}

QUrl SeaweedFSTransmitter::storeUrl(const QString &address, const QString &fid, bool manifest) {
    QString text = address.startsWith(QLatin1String("https://"))
                       ? QStringLiteral("%1/%2").arg(address, fid)
                       : QStringLiteral("https://%1/%2").arg(address, fid);
    if (manifest) text += QLatin1String("?cm=true");
    return QUrl(text);
}

void SeaweedFSTransmitter::failAndFinish(QNetworkReply::NetworkError code) {
    // The cleanup runs after the signal, so a slot connected directly to failed() must not delete
    // the transmitter on the spot; deleteLater() is fine.
    emit failed(code);
    finishAttempt();
}

void SeaweedFSTransmitter::tuploadFile(uint taskId, QString peer, QString key, QString filePath,
                                       ushort timeoutSec) {
    if (!QFileInfo::exists(filePath)) {
        LOG_E(QStringLiteral("SeaweedFSTransmitter file not exists :%1").arg(filePath));
        failAndFinish(QNetworkReply::UnknownContentError);
        return;
    }
    _taskID = taskId;
    _peerName = peer;
    _uploadFileName = key;
    _uploadFilePath = filePath;
    _uploadTimeout = timeoutSec;
    const QSharedPointer<SeaweedChunks> plan = plans()->chunksByID(taskId);
    if (!plan) {
        LOG_I(QStringLiteral("SeaweedFSTransmitter tuploadFile no exists chunks:%1").arg(taskId));
        CloudSessionServices *services = cloudSessionServices();
        // The answer is recognised by this id, so it has to arrive after the call has returned and
        // the id is stored. An empty id means that no request was sent.
        _requestTokenID =
            services
                ? services->requestSeaweedUploadToken(peer, qulonglong(QFileInfo(filePath).size()))
                : QString();
        if (_requestTokenID.isEmpty()) {
            LOG_E(QStringLiteral("SeaweedFSTransmitter requestSeaweedUploadToken failed"));
            failAndFinish(QNetworkReply::ServiceUnavailableError);
        }
        return;
    }
    // On a resumed plan no token answer comes to fill in the address and fid, so they are taken
    // from the plan.
    _uploadUrl = plan->uploadUrl;
    _uploadedFid = plan->fid;
    LOG_I(QStringLiteral("SeaweedFSTransmitter tuploadFile has chunks:%1").arg(taskId));
    checkAndUploadChunk();
}

void SeaweedFSTransmitter::onSeaweedChunksUploadTokenFailed(QString requestId, int code,
                                                            QString text) {
    if (_requestTokenID.isEmpty() || _requestTokenID != requestId) return;
    // Cleared before anything is emitted, so that a repeated answer with the same id is ignored.
    _requestTokenID.clear();
    // arg() fills the lowest marker left, so the task id, passed last, lands at %4 in front.
    LOG_E(QStringLiteral("SeaweedFSTransmitter onSeaweedChunksUploadTokenFailed:%4 %1(%2, %3)")
              .arg(requestId)
              .arg(code)
              .arg(text)
              .arg(_taskID));
    failForRefusal(code, text, isGroupName(_peerName));
    finishAttempt();
}

void SeaweedFSTransmitter::onSeaweedChunksUploadTokenSucc(QString requestId, QString url,
                                                          QString fid, qulonglong chunkSize,
                                                          QStringList chunkFids) {
    if (_requestTokenID.isEmpty() || _requestTokenID != requestId) return;
    _requestTokenID.clear();
    if (url.isEmpty() || fid.isEmpty()) {
        LOG_E(QStringLiteral(
            "SeaweedFSTransmitter onSeaweedChunksUploadTokenSucc but url or fid is empty."));
        failAndFinish(QNetworkReply::InternalServerError);
        return;
    }
    _uploadUrl = url;
    _uploadedFid = fid;
    // A plan without a chunk size or without chunk fids means that the whole file goes up in one
    // post under the main fid.
    if (chunkSize == 0 || chunkFids.isEmpty()) {
        LOG_I(QStringLiteral("SeaweedFSTransmitter onSeaweedChunksUploadTokenSucc,  go "
                             "UploadModeFile:%1")
                  .arg(_taskID));
        _uploadMode = UploadModeFile;
        uploadFileExec();
        return;
    }
    LOG_I(QStringLiteral("SeaweedFSTransmitter onSeaweedChunksUploadTokenSucc,  go chunks:%1")
              .arg(_taskID));
    // A chunk size beyond 32 bits, or more fids than the file fills, is a plan the store
    // cannot take: refused rather than cut to a wrong size.
    if (chunkSize > qulonglong(std::numeric_limits<int>::max())) {
        LOG_E(QStringLiteral("SeaweedFSTransmitter plan refused:%1, chunk size too large")
                  .arg(_taskID));
        failAndFinish(QNetworkReply::InternalServerError);
        return;
    }
    // Checked again because the file may have gone while the plan was being requested.
    if (!QFileInfo(_uploadFilePath).isFile()) {
        failAndFinish(QNetworkReply::UnknownServerError);
        return;
    }
    // The cast to int is exact here, since sizes above 2147483647 were turned away; 4294967300
    // would otherwise become 4.
    const QSharedPointer<SeaweedChunks> plan = SeaweedFSUploadTaskManager::genChunks(
        _uploadFileName, _uploadFilePath, url, fid, int(chunkSize), chunkFids);
    if (!plan) {
        LOG_E(QStringLiteral("SeaweedFSTransmitter plan refused:%1, chunks beyond the file")
                  .arg(_taskID));
        failAndFinish(QNetworkReply::InternalServerError);
        return;
    }
    // Stored before the loop starts, because checkAndUploadChunk() looks the plan up by task id.
    plans()->storeNewChunks(_taskID, plan);
    checkAndUploadChunk();
}

void SeaweedFSTransmitter::checkAndUploadChunk() {
    // This may be a call queued by onUploadFinished() that runs after abort().
    if (_isAborted) return;
    const QSharedPointer<SeaweedChunks> plan = plans()->chunksByID(_taskID);
    if (!plan) {
        failAndFinish(QNetworkReply::UnknownServerError);
        return;
    }
    qint64 done = 0;
    QSharedPointer<SeaweedChunkInfo> next;
    // The walk does not stop at the first open chunk, because finished ones behind it count as
    // well. Sizes 4, 4 and 2 with the middle one interrupted give done = 6 and next = the middle
    // one.
    for (const auto &chunk : plan->chunks) {
        if (chunk->state == SeaweedChunkInfo::ChunkDone) done += chunk->size;
        else if (!next) next = chunk;
    }
    // Set from the sum and not incremented, so a chunk sent twice is counted once.
    plan->uploadedSize = done;
    if (next) uploadChunk(next);
    else uploadManifest();
}

void SeaweedFSTransmitter::uploadChunk(const QSharedPointer<SeaweedChunkInfo> &chunk) {
    _uploadMode = UploadModeChunk;
    _currentChunk = chunk;
    chunk->state = SeaweedChunkInfo::ChunkUploading;
    QFile file(_uploadFilePath);
    QByteArray data;
    // The chunk is read into memory in full. A short read, as when the file has shrunk since the
    // plan was made, counts as a failure, so a chunk of the wrong length is not sent.
    const bool read = file.open(QIODevice::ReadOnly) && file.seek(chunk->offset) &&
                      (data = file.read(chunk->size)).size() == chunk->size;
    if (!read) {
        LOG_E(QStringLiteral("SeaweedFSTransmitter uploadChunk:%1, no file:%2")
                  .arg(_taskID)
                  .arg(_uploadFilePath));
        chunk->state = SeaweedChunkInfo::ChunkInterrupted;
        failAndFinish(QNetworkReply::UnknownServerError);
        return;
    }
    file.close();
    uploadDataExec(data, chunk->fid, chunk->fid, false);
}

void SeaweedFSTransmitter::uploadManifest() {
    _uploadMode = UploadModeManifest;
    const QSharedPointer<SeaweedChunks> plan = plans()->takeChunksByID(_taskID);
    if (!plan) {
        LOG_E(QStringLiteral("SeaweedFSTransmitter uploadManifest:%1, no chunks").arg(_taskID));
        failAndFinish(QNetworkReply::UnknownServerError);
        return;
    }
    // Copied because onProgress() reports from this field while the manifest is being sent.
    _manifestFileSize = plan->fileSize;
    uploadDataExec(SeaweedFSUploadTaskManager::manifestByChunks(plan), plan->fileName, _uploadedFid,
                   true);
}

void SeaweedFSTransmitter::uploadFileExec() {
    // An earlier file may still be in use by a reply, so it is released from the event loop.
    if (_uploadFile) _uploadFile->deleteLater();
    _uploadFile = new QFile(_uploadFilePath);
    if (!_uploadFile->open(QIODevice::ReadOnly)) {
        LOG_E(QStringLiteral("SeaweedFSTransmitter uploadFileExec:%1, can not open upload file :%2")
                  .arg(_taskID)
                  .arg(_uploadFilePath));
        failAndFinish(QNetworkReply::UnknownContentError);
        return;
    }
    // The file was opened for reading just above, so the builder does not return null, which
    // post() could not take.
    post(QNIOHelper::createBasicPutFileMultiPart(_uploadFile, _uploadFileName), _uploadedFid,
         false);
}

void SeaweedFSTransmitter::uploadDataExec(const QByteArray &data, const QString &fileName,
                                          const QString &fid, bool isManifest) {
    // The bytes are held by the form itself, so no file has to stay open for chunks and manifests.
    post(QNIOHelper::createBasicMultiPart(data, fileName), fid, isManifest);
}

// Common last step of the three modes. The body must not be null, and the mode must be set
// beforehand, because the reply's slots branch on it.
void SeaweedFSTransmitter::post(QHttpMultiPart *body, const QString &fid, bool isManifest) {
    QNetworkRequest request = secureRequest(storeUrl(_uploadUrl, fid, isManifest));
    // The access token goes only to the store the server's plan named.
    CloudSessionServices *services = cloudSessionServices();
    const QString token = services ? services->accessToken() : QString();
    if (!token.isEmpty()) request.setRawHeader("X-Access-Token", token.toUtf8());
    _reply = _networkManager.post(request, body);
    // The form has to live as long as the reply that reads it, and is deleted with it.
    body->setParent(_reply);
    connect(_reply, &QNetworkReply::finished, this, &SeaweedFSTransmitter::onUploadFinished);
    connect(_reply, &QNetworkReply::errorOccurred, this, &SeaweedFSTransmitter::onUploadFailed);
    connect(_reply, &QNetworkReply::uploadProgress, this, &SeaweedFSTransmitter::onProgress);
    // Restarted with each post, so the limit applies to one chunk and not to the whole file: with
    // 60 seconds, ten chunks get 60000 ms each.
    _timer.start(int(_uploadTimeout) * 1000);
}

void SeaweedFSTransmitter::onUploadFinished() {
    // finished also follows an error, which onUploadFailed() has handled, and an abort, which has
    // cleared _reply.
    if (_isAborted || !_reply || _reply->error() != QNetworkReply::NoError) return;
    if (_uploadMode == UploadModeChunk) {
        LOG_I(QStringLiteral("SeaweedFSTransmitter UploadModeChunk %1, %2")
                  .arg(_taskID)
                  .arg(_currentChunk ? _currentChunk->fid : QString()));
        if (_currentChunk) _currentChunk->state = SeaweedChunkInfo::ChunkDone;
        // Let go once it is done; otherwise finishAttempt() or the destructor would mark it as
        // interrupted and it would be sent again.
        _currentChunk.reset();
        // The next post starts from the event loop, after this reply's signal has returned, since
        // post() replaces _reply.
        QTimer::singleShot(1, this, &SeaweedFSTransmitter::checkAndUploadChunk);
        return;
    }
    LOG_I(QStringLiteral("SeaweedFSTransmitter onUploadFinished %1").arg(_taskID));
    emit finished(_uploadedFid);
    finishAttempt();
}

void SeaweedFSTransmitter::onUploadFailed(QNetworkReply::NetworkError code) {
    LOG_E(QStringLiteral("SeaweedFSTransmitter onFailed:%1 %2").arg(_taskID).arg(int(code)));
    if (_currentChunk) {
        // Marked even when the error comes from an abort, so that the plan can be resumed at this
        // chunk.
        _currentChunk->state = SeaweedChunkInfo::ChunkInterrupted;
        _currentChunk.reset();
    }
    // After abort() no failure is reported from here; onTimeout() reports its own.
    if (!_isAborted) failAndFinish(code);
}

void SeaweedFSTransmitter::onProgress(qint64 bytesSent, qint64 bytesTotal) {
    // Drops signals that arrive after the reply has ended or after abort() has let it go.
    if (!_reply || !_reply->isRunning()) return;
    // With 200 bytes done and a chunk of 100, 350 bytes sent including the form count as 100,
    // giving 300 in all.
    switch (_uploadMode) {
    case UploadModeChunk:
        // The form around the chunk adds a few hundred bytes: counted up to the chunk's size
        // only, so that progress never passes the file's size nor goes back at the next chunk.
        if (const QSharedPointer<SeaweedChunks> plan = plans()->chunksByID(_taskID))
            emit progress(plan->uploadedSize +
                              (_currentChunk ? qMin(bytesSent, _currentChunk->size) : bytesSent),
                          plan->fileSize);
        else emit progress(bytesSent, bytesTotal);
        break;
    // The chunks are all stored by now, so the file's full size is reported and the manifest's own
    // bytes are left out.
    case UploadModeManifest: emit progress(_manifestFileSize, _manifestFileSize); break;
    case UploadModeFile: emit progress(bytesSent, bytesTotal); break;
    }
}

void SeaweedFSTransmitter::onTimeout() {
    LOG_W(QStringLiteral("SeaweedFSTransmitter onTimeout %1").arg(_taskID));
    // The timer keeps running after the last post has ended, so it may fire for a finished reply.
    if (_reply && _reply->isFinished()) return;
    // Read before the signal, since a slot on timeout() may call abort() and abort() below sets
    // the flag as well. The flag keeps onUploadFailed() quiet during the abort, so failed() is
    // emitted here, unless the upload had been aborted earlier.
    const bool wasAborted = _isAborted;
    emit timeout();
    abort();
    if (!wasAborted) emit failed(QNetworkReply::OperationCanceledError);
}

void SeaweedFSTransmitter::abort() {
    LOG_I(QStringLiteral("SeaweedFSTransmitter abort:%1").arg(_taskID));
    _isAborted = true;
    if (QNetworkReply *reply = _reply) {
        // Cleared first because abort() on a reply can emit at once: onUploadFinished() and
        // onProgress() then find no reply and return.
        _reply = nullptr;
        reply->abort();
    }
    // A token answer still on its way no longer matches and is dropped.
    _requestTokenID.clear();
    finishAttempt();
}

// Releases what the attempt held, and may run more than once, since both members are cleared. The
// plan is not touched apart from the current chunk's state, so it remains for another attempt.
void SeaweedFSTransmitter::finishAttempt() {
    LOG_I(QStringLiteral("SeaweedFSTransmitter finished %1").arg(_taskID));
    if (_uploadFile) {
        // A reply may still hold the streamed file until its own end: let it go later.
        _uploadFile->deleteLater();
        _uploadFile = nullptr;
    }
    if (_currentChunk) {
        // A chunk still held here did not complete; the next checkAndUploadChunk() on this plan
        // picks it up again.
        _currentChunk->state = SeaweedChunkInfo::ChunkInterrupted;
        _currentChunk.reset();
    }
}

} // namespace cloudFile
