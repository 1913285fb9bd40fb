#pragma once

// Upload plans of the SeaweedFS store, kept process-wide by the caller's task identifier so
// that a later attempt of the same upload sends only the chunks not stored yet.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace cloudFile {

struct SeaweedChunkInfo {
    enum State : int {
        ChunkWaiting = 0,
        ChunkInterrupted = 1,
        ChunkUploading = 2,
        ChunkDone = 3,
    };

    QString fid;
    qint64 offset = 0;
    qint64 size = 0;
    int state = ChunkWaiting;
};

struct SeaweedChunks {
    QString fileName;
    qint64 fileSize = 0;
    QString fid;
    int chunkSize = 0;
    QList<QSharedPointer<SeaweedChunkInfo>> chunks;
    QString uploadUrl;
    qint64 uploadedSize = 0;
};

class SeaweedFSUploadTaskManager {
public:
    static SeaweedFSUploadTaskManager *shareInstance();

    QSharedPointer<SeaweedChunks> chunksByID(uint taskId);
    QSharedPointer<SeaweedChunks> takeChunksByID(uint taskId);
    void storeNewChunks(uint taskId, const QSharedPointer<SeaweedChunks> &chunks);

    // One chunk per fid at i × chunkSize, the last one ending at the end of the file. Null
    // when no file is at the path, it is a folder, the chunk size is not positive, or the
    // fids are more than the file fills (a chunk of no bytes); fewer fids leave the rest
    // to the last chunk.
    static QSharedPointer<SeaweedChunks> genChunks(const QString &fileName, const QString &filePath,
                                                   const QString &url, const QString &fid,
                                                   int chunkSize, const QStringList &chunkFids);
    // Compact JSON: "chunks" [{"fid","offset","size"}], "mime", "name", "size".
    static QByteArray manifestByChunks(const QSharedPointer<SeaweedChunks> &chunks);
    static QJsonObject jsonObjByChunkInfo(const QSharedPointer<SeaweedChunkInfo> &chunk);

private:
    SeaweedFSUploadTaskManager() = default;

    QMutex _mutex;
    QMap<uint, QSharedPointer<SeaweedChunks>> _chunks;
};

} // namespace cloudFile
