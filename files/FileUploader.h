#pragma once

// The single entry through which the client uploads files: voice notes, documents, photos
// and videos with their thumbnails, profile photos and crash dumps. Each request is kept under its
// upload id (a request of several files under each file's id), asks the cloud file manager
// for one upload per file, and reports to the caller's done and progress callbacks. The
// task map is guarded by a read-write lock that is never held while the manager or a
// callback runs.

#include "files/CloudFileCallBack.h"
#include "files/FileUploadTask.h"

#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QSharedPointer>

class FileUploader : public QObject, public CloudFileCallBack {
    Q_OBJECT

public:
    static constexpr uint16 kPathUploadTimeoutSec = 20864;
    static constexpr uint16 kDumpUploadTimeoutSec = 3600;
    static constexpr uint16 kUploadRetries = 3;

    explicit FileUploader(QObject *parent = nullptr);

    // Virtual for the tests of the callers, which record what is asked and answer themselves.
    virtual void uploadAudio(const QString &peer, const QString &id, const QString &key,
                             const QString &path, bool encrypt, QString head, FileUploadDone done,
                             FileUploadProgress progress);
    virtual void uploadDocument(const QString &peer, const QString &id, const QString &key,
                                const QString &path, bool encrypt, QString head,
                                FileUploadDone done, FileUploadProgress progress);
    virtual void uploadImages(const QString &peer, const QStringList &ids, QStringList keys,
                              QStringList paths, bool encrypt, QString head, FilesUploadDone done,
                              FileUploadProgress progress);
    // Each id is also the file's object key; never encrypted.
    void uploadAvatar(const QString &peer, QStringList ids, QStringList paths, FilesUploadDone done,
                      FileUploadProgress progress);
    // A crash dump's bytes stored as "crashDump/<key>" of the dump bucket; done(ok, id) once,
    // no progress. A busy id only logs.
    void uploadDumpFile(const QString &id, const QString &key, const QByteArray &data,
                        DumpUploadDone done);
    // Forgets every task: uploads already asked for go on, their results are dropped.
    void clear();

    void fileTaskUploaded(CloudFileResult result, QString path, CloudFileKey key,
                          QString storedKey);

public slots:
    void onUploadTaskProgress(CloudFileKey key, int32 ready);

private:
    struct Upload {
        CloudFileKey key;
        QString path;
    };
    void uploadSingle(QSharedPointer<FileUploadTaskBase> task, bool logBusy, const QString &peer,
                      const QString &key, const QString &path, bool encrypt, const QString &head);
    // Enters the task under every free id; false when none was free.
    bool enterFiles(const QSharedPointer<FileUploadTaskBase> &task, const QStringList &ids);
    void requestUploads(const QString &peer, const QList<Upload> &uploads, bool encrypt,
                        const QString &head);

    QReadWriteLock _lock;
    QMap<QString, QSharedPointer<FileUploadTaskBase>> _tasks;
};

namespace App {
// The application's upload front end, or null; not owned. The application points it at its
// own, tests at theirs. The setter returns the one it replaces.
FileUploader *uploader();
FileUploader *setUploader(FileUploader *uploader);
} // namespace App
