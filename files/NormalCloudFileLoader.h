#pragma once

// Loads a plain, unencrypted file (an attachment of a poll or review, a web download) to
// the owner's path through the cloud file manager and records where it lies. Progress
// carries the total when the server announced one (-1 otherwise).

#include "files/CloudFileCallBack.h"

#include <QObject>

class NormalCloudFileLoader : public QObject, public CloudFileCallBack {
    Q_OBJECT

public:
    NormalCloudFileLoader(const QString &first, const QString &second, const QString &filePath,
                          LocationType locationType);

    // The flags are accepted and not used. An empty file path fails at once.
    void start(bool loadFirst = false, bool prior = true);
    void cancel();

    bool done() const { return _done; }
    QString objId() const { return _key.first; }
    int32 currentOffset() const { return _currentOffset; }
    int32 fullSize() const { return _fullSize; }
    QString filePath() const { return _filePath; }

    void cloudFileLoaded(CloudFileResult result, QString path, CloudFileKey key, QString text);

signals:
    void progress(NormalCloudFileLoader *loader);
    void failed(NormalCloudFileLoader *loader, bool started);

public slots:
    void onTaskProgressWidthTotal(CloudFileKey key, int32 ready, int32 total);

private:
    void finishFail();

    CloudFileKey _key;
    bool _done = false;
    LocationType _locationType = 0;
    int32 _currentOffset = 0;
    int32 _fullSize = 0;
    QString _filePath;
};
