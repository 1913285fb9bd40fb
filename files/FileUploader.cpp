/*
 * Each request becomes a task object entered in the map under its ids before the manager is asked,
 * so that progress and results can find it by the first string of the file key. Progress is passed
 * to the task; a result takes its id out of the map, and the task then decides whether the request
 * is complete. Callers and manager callbacks share only the map. Tasks are held by shared
 * pointers, which keep one alive while it is being used outside the lock.
 */
#include "files/FileUploader.h"

#include "core/logs.h"
#include "files/CloudFileManager.h"

#include <QFileInfo>

#include <atomic>

namespace {

// Atomic for the pointer alone, not for the object behind it: whoever owns the uploader must put
// another one or null here before destroying it.
std::atomic<FileUploader *> gUploader{nullptr};

} // namespace

FileUploader *App::uploader() { return gUploader.load(); }

FileUploader *App::setUploader(FileUploader *uploader) { return gUploader.exchange(uploader); }

FileUploader::FileUploader(QObject *parent) : QObject(parent) {
    // Uploads only: downloads' progress is not this front end's, and every report of one
    // would have read as a task it lost.
    connect(fileManager(), &CloudFileManager::onUploadProgress, this,
            &FileUploader::onUploadTaskProgress);
}

void FileUploader::uploadAudio(const QString &peer, const QString &id, const QString &key,
                               const QString &path, bool encrypt, QString head, FileUploadDone done,
                               FileUploadProgress progress) {
    uploadSingle(QSharedPointer<FileUploadTaskBase>(
                     new FileUploadTaskAudio(id, path, std::move(done), std::move(progress))),
                 false, peer, key, path, encrypt, head);
}

void FileUploader::uploadDocument(const QString &peer, const QString &id, const QString &key,
                                  const QString &path, bool encrypt, QString head,
                                  FileUploadDone done, FileUploadProgress progress) {
    uploadSingle(QSharedPointer<FileUploadTaskBase>(
                     new FileUploadTaskDocument(id, path, std::move(done), std::move(progress))),
                 true, peer, key, path, encrypt, head);
}

// A busy id leaves the running upload alone and the new request is dropped without calling its
// done callback; logBusy only decides whether that is logged, which it is for documents and not
// for audio.
void FileUploader::uploadSingle(QSharedPointer<FileUploadTaskBase> task, bool logBusy,
                                const QString &peer, const QString &key, const QString &path,
                                bool encrypt, const QString &head) {
    const QString id = task->taskID();
    {
        // Test and insert share one write lock, otherwise two calls with the same id could both
        // find it free and the second would replace the first one's task.
        QWriteLocker lock(&_lock);
        if (_tasks.contains(id)) {
            if (logBusy) LOG_W(QStringLiteral("id %1 has in uploading.").arg(id));
            return;
        }
        _tasks.insert(id, task);
    }
    // The lock is released by now, and the task is already entered, so even a result that comes at
    // once finds it.
    requestUploads(peer, {{{id, key}, path}}, encrypt, head);
}

// Takes no lock itself; the caller must hold the write lock. With a busy and b free, only b is
// entered and the result is true, while a stays with its earlier task.
bool FileUploader::enterFiles(const QSharedPointer<FileUploadTaskBase> &task,
                              const QStringList &ids) {
    bool entered = false;
    for (const QString &id : ids) {
        if (_tasks.contains(id)) {
            LOG_W(QStringLiteral("id %1 has in uploading.").arg(id));
            continue;
        }
        _tasks.insert(id, task);
        entered = true;
    }
    return entered;
}

void FileUploader::uploadImages(const QString &peer, const QStringList &ids, QStringList keys,
                                QStringList paths, bool encrypt, QString head, FilesUploadDone done,
                                FileUploadProgress progress) {
    // The three lists are read in parallel by index, so they must be equally long. A request
    // refused here gets no callback, only the log line.
    if (ids.isEmpty() || keys.size() != paths.size() || ids.size() != paths.size()) {
        LOG_W(QStringLiteral("uploadImages invalid request: %1 ids, %2 keys, %3 paths")
                  .arg(ids.size())
                  .arg(keys.size())
                  .arg(paths.size()));
        return;
    }
    // The uploader passes itself as the context of the delayed photo report, so a report still
    // waiting is dropped when the uploader is destroyed.
    QSharedPointer<FileUploadTaskBase> task(
        new FileUploadTaskPhoto(ids, keys, paths, std::move(done), std::move(progress), this));
    {
        QWriteLocker lock(&_lock);
        // If no id was free, the new task is held by nobody else and goes away on return, its
        // callbacks unused.
        if (!enterFiles(task, ids)) {
            LOG_W(QStringLiteral("uploadImages all ids has in uploading."));
            return;
        }
    }
    // Busy ids are asked for too: the manager ignores a key pair it already holds.
    QList<Upload> uploads;
    for (int i = 0; i < ids.size(); ++i) uploads.append({{ids.at(i), keys.at(i)}, paths.at(i)});
    requestUploads(peer, uploads, encrypt, head);
}

void FileUploader::uploadAvatar(const QString &peer, QStringList ids, QStringList paths,
                                FilesUploadDone done, FileUploadProgress progress) {
    // Checking the paths for emptiness covers the ids too, as the counts must match.
    if (paths.isEmpty() || ids.size() != paths.size()) {
        LOG_W(QStringLiteral("upload avatar failed, file path count %1, id count:%2")
                  .arg(paths.size())
                  .arg(ids.size()));
        return;
    }
    QSharedPointer<FileUploadTaskBase> task(
        new FileUploadTaskAvatar(ids, std::move(done), std::move(progress)));
    {
        QWriteLocker lock(&_lock);
        // The lock ends with this block, before the manager is asked for anything.
        if (!enterFiles(task, ids)) {
            LOG_W(QStringLiteral("upload avatar: all ids are already uploading."));
            return;
        }
    }
    QList<Upload> uploads;
    for (int i = 0; i < ids.size(); ++i) uploads.append({{ids.at(i), ids.at(i)}, paths.at(i)});
    requestUploads(peer, uploads, false, QString());
}

void FileUploader::uploadDumpFile(const QString &id, const QString &key, const QByteArray &data,
                                  DumpUploadDone done) {
    {
        QWriteLocker lock(&_lock);
        // Dump ids live in the same map as those of the other uploads, so an id in use by any kind
        // of request is busy here.
        if (_tasks.contains(id)) {
            LOG_W(QStringLiteral("id %1 has in uploading.").arg(id));
            return;
        }
        _tasks.insert(id, QSharedPointer<FileUploadTaskBase>(
                              new FileUploadTaskDumpfile(id, std::move(done))));
    }
    // Outside the lock: a dump task that cannot sign reports from the event loop, but the
    // front end does not count on that.
    (void)fileManager()->upload(id, key, data, fileResultCallback(&FileUploader::fileTaskUploaded),
                                kDumpUploadTimeoutSec, kUploadRetries);
}

// Called with the lock released: a manager that reported from inside upload() would
// otherwise meet the lock in fileTaskUploaded().
void FileUploader::requestUploads(const QString &peer, const QList<Upload> &uploads, bool encrypt,
                                  const QString &head) {
    // One request to the manager per file, each with its own result callback; the files of one
    // request come together again only through the task their ids share.
    for (const Upload &upload : uploads)
        (void)fileManager()->upload(peer, upload.key, upload.path,
                                    fileResultCallback(&FileUploader::fileTaskUploaded), encrypt,
                                    head, kPathUploadTimeoutSec, kUploadRetries);
}

// A task whose progress or result is being handled at this moment survives until that call ends,
// through the copy of its shared pointer held there.
void FileUploader::clear() {
    QWriteLocker lock(&_lock);
    _tasks.clear();
}

void FileUploader::onUploadTaskProgress(CloudFileKey key, int32 ready) {
    QSharedPointer<FileUploadTaskBase> task;
    {
        // A read lock is enough for the lookup. The copied pointer keeps the task alive after the
        // lock is gone, even if clear() empties the map meanwhile.
        QReadLocker lock(&_lock);
        task = _tasks.value(key.first);
    }
    // An upload this front end did not start (the log collection's): nothing to follow, and
    // nothing wrong.
    if (!task) {
        LOG_D(
            QStringLiteral("progress %1 of upload %2, not one of ours").arg(ready).arg(key.first));
        return;
    }
    // Outside the lock, because this may run the caller's progress callback, which may itself
    // start an upload and need the write lock.
    task->setReady(key.first, ready);
}

void FileUploader::fileTaskUploaded(CloudFileResult result, QString path, CloudFileKey key,
                                    QString storedKey) {
    const QString id = key.first;
    QSharedPointer<FileUploadTaskBase> task;
    {
        // A write lock, since lookup and removal must be one step: a second result for the same id
        // then finds no task and is only logged.
        QWriteLocker lock(&_lock);
        task = _tasks.value(id);
        if (!task) {
            LOG_W(QStringLiteral("result %1 with invalid task id %2").arg(int(result)).arg(id));
            return;
        }
        // Written for every result of a known id, failures included.
        LOG_I(QStringLiteral("upload task %1 success").arg(id));
        // Only this file's id is taken out; the request's other ids keep pointing to the task. As
        // the id is free before any callback runs, a done callback can upload under it again.
        _tasks.remove(id);
    }
    // One failed file reports the whole request as failed at once, while its other files go on.
    // The failed one never gets a key, so a photo or avatar task cannot report success afterwards.
    if (result != CloudFileSucceed) {
        task->failed();
        LOG_W(QStringLiteral("result %1 with task id %2").arg(int(result)).arg(id));
        return;
    }
    // The key has to be stored before finished() is asked, which for all but dumps looks at the
    // keys. For files a and b, a's result stores its key and stops there; b's completes the set
    // and leads to succeed().
    task->setReadyKey(id, storedKey);
    const QFileInfo sent(path);
    // The final count is the local file's size as it is now, sent as a last progress before the
    // done callback. Without a path, or if the file is gone, it is 0.
    task->setReady(id, (!path.isEmpty() && sent.isFile()) ? sent.size() : 0);
    if (task->finished()) {
        LOG_I(QStringLiteral("upload task %1 finished").arg(id));
        // The map may hold no reference to the task any more, so it can be destroyed when this
        // call returns; whatever reports later has to carry its own copies.
        task->succeed();
    }
}
