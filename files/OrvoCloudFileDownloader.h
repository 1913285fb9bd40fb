#pragma once

// Loads a document or a video of a message to its target path through the cloud file
// manager, decrypting it when the stored object is encrypted, and records where the file
// now lies. The owner starts it, reads its progress, cancels it before deleting a running
// loader, and learns of the end through progress() or failed().

#include "files/CloudFileCallBack.h"

#include <QByteArray>
#include <QObject>

class OrvoCloudFileDownloader : public QObject, public CloudFileCallBack {
    Q_OBJECT

public:
    OrvoCloudFileDownloader(const QString &first, const QString &second, int32 size, bool encrypted,
                            QString head, LocationType locationType, const QString &targetPath,
                            bool keep);

    // The flags (load first, priority) are accepted and not used.
    void start(bool loadFirst = false, bool prior = true);
    void cancel();

    bool done() const { return _done; }
    QString objId() const { return _key.first; }
    int32 currentOffset() const { return _currentOffset; }
    QString fileName() const { return _targetPath; }
    const QByteArray &bytes() const { return _bytes; }

    void cloudFileLoaded(CloudFileResult result, QString path, CloudFileKey key, QString text);

signals:
    void progress(OrvoCloudFileDownloader *loader);
    void failed(OrvoCloudFileDownloader *loader, bool started, CloudFileResult result);

public slots:
    void onTaskProgress(CloudFileKey key, int32 ready);

private:
    // The loader holds no bytes of its own: nothing is found locally.
    bool tryLoadLocal() { return false; }
    void started(bool loadFirst, bool prior);
    void loadPart();
    void orvoFinishFail(CloudFileResult result);

    CloudFileKey _key;
    bool _encrypted = false;
    QString _head;
    bool _done = false;
    LocationType _locationType = 0;
    int32 _currentOffset = 0;
    int32 _size = 0;
    QString _targetPath;
    bool _keep = true;
    QByteArray _bytes;
};
