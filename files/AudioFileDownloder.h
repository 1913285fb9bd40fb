#pragma once

// Loads a voice note or audio file to its saved path through the cloud file manager and
// tells the audio record by the record's id. It has no end state of its own: its owner
// decides when it is over, and the audio record stores the location.

#include "files/CloudFileCallBack.h"

#include <QObject>

class AudioFileDownloder : public QObject, public CloudFileCallBack {
    Q_OBJECT

public:
    AudioFileDownloder(const QString &first, const QString &second, const QString &savedPath,
                       bool encrypted, const QString &head, quint64 size);

    void start();
    void cancel();
    QString SavedPath() const { return _savedPath; }

    void cloudFileLoaded(CloudFileResult result, QString path, CloudFileKey key, QString text);

signals:
    void audioDownloadSucceed(QString audioID);
    void audioDownloadProgress(QString audioID, qulonglong received, qulonglong total);
    void audioDownloadFailed(QString audioID);

public slots:
    // Any report of the record's id counts, whatever the object key.
    void onTaskProgress(CloudFileKey key, int32 ready);

private:
    QString _first;
    QString _second;
    QString _savedPath;
    bool _encrypted = false;
    QString _head;
    quint64 _size = 0;
};
