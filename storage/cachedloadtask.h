#pragma once

// Reading a cached image of the user folder on the local loader queue: the file is read and
// decrypted, and the image decoded, on the queue's worker thread; the result reaches its
// receiver on the user-interface thread.

#include "core/taskqueue.h"
#include "core/types.h"
#include "storage/filelocation.h"

#include <QByteArray>
#include <QImage>
#include <QPair>
#include <QPixmap>
#include <QString>

#include <memory>

class QDataStream;

namespace Local {

// Who asked for a cached image (the cloud file downloader). A result with the type
// StorageFileUnknown means nothing usable was cached.
class CachedImageReceiver {
public:
    virtual ~CachedImageReceiver() = default;
    virtual void localLoaded(const StorageImageSaved &image, const QByteArray &format,
                             const QPixmap &pixmap) = 0;
};

class BaseCachedLoadTask : public Task {
public:
    // The local key's bytes are taken now: the worker never reads the module's key.
    BaseCachedLoadTask(uint64 fileKey, const QPair<QString, QString> &key, bool readImage,
                       CachedImageReceiver *receiver);

    void process() override;
    void finish() override;

protected:
    // Reads the payload: first and second part of the key, type and bytes.
    virtual bool readFromStream(QDataStream &stream, QString &first, QString &second, quint32 &type,
                                QByteArray &data) = 0;
    // Forgets the cache entry of a file that turned out unusable.
    virtual void clearInMap() = 0;

    uint64 _fileKey;
    QPair<QString, QString> _key;

private:
    struct Result {
        StorageImageSaved image;
        QByteArray format;
        QImage decoded;
    };

    bool _readImage;
    CachedImageReceiver *_receiver;
    QByteArray _localKey;
    std::unique_ptr<Result> _result;
};

class CloudImageLoadTask : public BaseCachedLoadTask {
public:
    CloudImageLoadTask(uint64 fileKey, const QPair<QString, QString> &key,
                       CachedImageReceiver *receiver)
        : BaseCachedLoadTask(fileKey, key, true, receiver) {}

protected:
    bool readFromStream(QDataStream &stream, QString &first, QString &second, quint32 &type,
                        QByteArray &data) override;
    void clearInMap() override;
};

} // namespace Local
