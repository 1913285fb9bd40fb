#include "files/SeaweedFSUploadTaskManager.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace cloudFile {

SeaweedFSUploadTaskManager *SeaweedFSUploadTaskManager::shareInstance() {
    static SeaweedFSUploadTaskManager instance; // made once, thread-safe
    return &instance;
}

QSharedPointer<SeaweedChunks> SeaweedFSUploadTaskManager::chunksByID(uint taskId) {
    QMutexLocker lock(&_mutex);
    return _chunks.value(taskId);
}

QSharedPointer<SeaweedChunks> SeaweedFSUploadTaskManager::takeChunksByID(uint taskId) {
    QMutexLocker lock(&_mutex);
    return _chunks.take(taskId);
}

void SeaweedFSUploadTaskManager::storeNewChunks(uint taskId,
                                                const QSharedPointer<SeaweedChunks> &chunks) {
    QMutexLocker lock(&_mutex);
    _chunks.insert(taskId, chunks);
}

QSharedPointer<SeaweedChunks>
SeaweedFSUploadTaskManager::genChunks(const QString &fileName, const QString &filePath,
                                      const QString &url, const QString &fid, int chunkSize,
                                      const QStringList &chunkFids) {
    const QFileInfo info(filePath);
    if (!info.exists() || info.isDir() || chunkSize <= 0 || chunkFids.isEmpty()) return {};
    auto plan = QSharedPointer<SeaweedChunks>::create();
    plan->fileName = fileName;
    plan->fileSize = info.size();
    plan->fid = fid;
    plan->chunkSize = chunkSize;
    plan->uploadUrl = url;
    for (int i = 0; i < chunkFids.size(); ++i) {
        auto chunk = QSharedPointer<SeaweedChunkInfo>::create();
        chunk->fid = chunkFids.at(i);
        chunk->offset = qint64(i) * chunkSize;
        chunk->size = chunkSize;
        plan->chunks.append(chunk);
    }
    const auto &last = plan->chunks.last();
    last->size = plan->fileSize - last->offset;
    if (last->size <= 0) return {};
    return plan;
}

QJsonObject
SeaweedFSUploadTaskManager::jsonObjByChunkInfo(const QSharedPointer<SeaweedChunkInfo> &chunk) {
    QJsonObject object;
    object.insert(QStringLiteral("fid"), chunk->fid);
    object.insert(QStringLiteral("offset"), chunk->offset);
    object.insert(QStringLiteral("size"), chunk->size);
    return object;
}

QByteArray SeaweedFSUploadTaskManager::manifestByChunks(const QSharedPointer<SeaweedChunks> &plan) {
    if (!plan) return {};
    QJsonArray chunks;
    for (const auto &chunk : plan->chunks) chunks.append(jsonObjByChunkInfo(chunk));
    QJsonObject object;
    object.insert(QStringLiteral("name"), plan->fileName);
    object.insert(QStringLiteral("mime"), QStringLiteral("application/json"));
    object.insert(QStringLiteral("size"), plan->fileSize);
    object.insert(QStringLiteral("chunks"), chunks);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace cloudFile
