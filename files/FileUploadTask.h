#pragma once

// The upload front end's record of one request: it gathers the stored keys and byte counts
// of the request's files and calls the caller's done and progress callbacks. Audio and
// document requests have one file; photo and avatar requests one or more, known by id.

#include <QMap>
#include <QObject>
#include <QStringList>

#include <functional>

class FileUploadTaskBase : public QObject {
    Q_OBJECT

public:
    explicit FileUploadTaskBase(const QString &taskId) : _taskId(taskId) {}

    virtual void setReadyKey(QString id, QString key) = 0;
    virtual bool finished() = 0;
    virtual void failed() = 0;
    virtual void succeed() = 0;
    virtual qint64 ready(QString id);
    virtual void setReady(QString id, qint64 bytes);

    QString taskID() const { return _taskId; }

protected:
    QString _taskId;
    qint64 _ready = 0;
};

typedef std::function<void(bool ok, QString id, QString key, qint64 bytes)> FileUploadDone;
typedef std::function<void(QString id, quint64 bytes)> FileUploadProgress;
typedef std::function<void(bool ok, QStringList ids, QMap<QString, QString> keys,
                           QMap<QString, qint64> bytes)>
    FilesUploadDone;
typedef std::function<void(bool ok, QString id)> DumpUploadDone;

// A voice note or a document: one file under the task id.
class FileUploadTaskSingle : public FileUploadTaskBase {
    Q_OBJECT

public:
    FileUploadTaskSingle(const QString &id, const QString &path, FileUploadDone done,
                         FileUploadProgress progress);

    void setReadyKey(QString id, QString key) override;
    bool finished() override { return !_storedKey.isEmpty(); }
    void failed() override;
    void succeed() override;
    void setReady(QString id, qint64 bytes) override;

private:
    QString _path;
    QString _storedKey;
    FileUploadDone _done;
    FileUploadProgress _progress;
};

class FileUploadTaskAudio : public FileUploadTaskSingle {
    Q_OBJECT
    using FileUploadTaskSingle::FileUploadTaskSingle;
};

class FileUploadTaskDocument : public FileUploadTaskSingle {
    Q_OBJECT
    using FileUploadTaskSingle::FileUploadTaskSingle;
};

// Several files known by id; done when every id has its stored key.
class FileUploadTaskFiles : public FileUploadTaskBase {
    Q_OBJECT

public:
    FileUploadTaskFiles(const QStringList &ids, FilesUploadDone done, FileUploadProgress progress);

    void setReadyKey(QString id, QString key) override;
    bool finished() override;
    void failed() override;
    qint64 ready(QString id) override;
    void setReady(QString id, qint64 bytes) override;

protected:
    QStringList _ids;
    QMap<QString, qint64> _bytes;
    QMap<QString, QString> _storedKeys;
    FilesUploadDone _done;
    FileUploadProgress _progress;
};

// Photos and videos with their thumbnails: done 300 ms after the last file, so that the
// thumbnail's record settles first. The report outlives the task, never the front end.
class FileUploadTaskPhoto : public FileUploadTaskFiles {
    Q_OBJECT

public:
    FileUploadTaskPhoto(const QStringList &ids, const QStringList &keys, const QStringList &paths,
                        FilesUploadDone done, FileUploadProgress progress, QObject *context);

    void succeed() override;

private:
    QMap<QString, QString> _keysById;
    QMap<QString, QString> _pathsById;
    QObject *_context;
};

// The profile photo: done in the call that handles the last file.
class FileUploadTaskAvatar : public FileUploadTaskFiles {
    Q_OBJECT

public:
    using FileUploadTaskFiles::FileUploadTaskFiles;

    void succeed() override;
};

// A crash dump held in memory: done with the upload id alone, no progress to report.
class FileUploadTaskDumpfile : public FileUploadTaskBase {
    Q_OBJECT

public:
    FileUploadTaskDumpfile(const QString &id, DumpUploadDone done)
        : FileUploadTaskBase(id), _done(std::move(done)) {}

    void setReadyKey(QString id, QString key) override;
    // A dump has one object: its success is the whole task's.
    bool finished() override { return true; }
    void failed() override;
    void succeed() override;

private:
    QString _storedKey;
    DumpUploadDone _done;
};
