/*
 * Keeps what is known of a request while its files go up and turns it into the caller's callbacks.
 * The uploader feeds in byte counts and stored keys, asks finished() after each stored file, and
 * then calls succeed(), or failed() as soon as a file fails. Ids that are not the task's own leave
 * its records unchanged. Nothing here locks.
 */
#include "files/FileUploadTask.h"

#include <QPointer>
#include <QTimer>

namespace {

constexpr int kPhotoDoneDelayMs = 300;

} // namespace

qint64 FileUploadTaskBase::ready(QString id) { return id == _taskId ? _ready : 0; }

void FileUploadTaskBase::setReady(QString id, qint64 bytes) {
    if (id == _taskId) _ready = bytes;
}

FileUploadTaskSingle::FileUploadTaskSingle(const QString &id, const QString &path,
                                           FileUploadDone done, FileUploadProgress progress)
    : FileUploadTaskBase(id), _path(path), _done(std::move(done)), _progress(std::move(progress)) {}

void FileUploadTaskSingle::setReadyKey(QString id, QString key) {
    if (id == _taskId) _storedKey = key;
}

void FileUploadTaskSingle::setReady(QString id, qint64 bytes) {
    FileUploadTaskBase::setReady(id, bytes);
    if (_progress) _progress(id, quint64(bytes));
}

// The key is empty if none was stored, and the byte count is the last one recorded, so the caller
// sees how far the file got.
void FileUploadTaskSingle::failed() {
    if (_done) _done(false, _taskId, _storedKey, ready(_taskId));
}

void FileUploadTaskSingle::succeed() {
    if (_done) _done(true, _taskId, _storedKey, ready(_taskId));
}

// The first id serves as the task id, empty for an empty list. Each id starts with 0 bytes and an
// empty key, so the maps handed to the callback name all files even when some never progressed.
FileUploadTaskFiles::FileUploadTaskFiles(const QStringList &ids, FilesUploadDone done,
                                         FileUploadProgress progress)
    : FileUploadTaskBase(ids.value(0)),
      _ids(ids),
      _done(std::move(done)),
      _progress(std::move(progress)) {
    for (const QString &id : ids) {
        _bytes.insert(id, 0);
        _storedKeys.insert(id, QString());
    }
}

void FileUploadTaskFiles::setReadyKey(QString id, QString key) {
    if (_ids.contains(id)) _storedKeys.insert(id, key);
}

// An empty key marks a file still missing: with ids a and b, a's key alone gives false, and b's
// then gives true. The ids must be distinct, because the map would hold a repeated one once and
// the sizes would never match.
bool FileUploadTaskFiles::finished() {
    if (_storedKeys.size() != _ids.size()) return false;
    for (const QString &id : qAsConst(_ids))
        if (_storedKeys.value(id).isEmpty()) return false;
    return true;
}

// Reports the whole request as failed, with the keys and counts gathered so far; files stored
// earlier can be told by their non-empty keys.
void FileUploadTaskFiles::failed() {
    if (_done) _done(false, _ids, _storedKeys, _bytes);
}

qint64 FileUploadTaskFiles::ready(QString id) { return _ids.contains(id) ? _bytes.value(id) : 0; }

void FileUploadTaskFiles::setReady(QString id, qint64 bytes) {
    // An unknown id must not enter the map, which the callback receives whole.
    if (!_ids.contains(id)) return;
    _bytes.insert(id, bytes);
    if (_progress) _progress(id, quint64(bytes));
}

FileUploadTaskPhoto::FileUploadTaskPhoto(const QStringList &ids, const QStringList &keys,
                                         const QStringList &paths, FilesUploadDone done,
                                         FileUploadProgress progress, QObject *context)
    : FileUploadTaskFiles(ids, std::move(done), std::move(progress)), _context(context) {
    for (int i = 0; i < ids.size(); ++i) {
        _keysById.insert(ids.at(i), keys.value(i));
        _pathsById.insert(ids.at(i), paths.value(i));
    }
}

void FileUploadTaskPhoto::succeed() {
    if (!_done) return;
    // Copies: the task may be gone when the timer fires.
    const FilesUploadDone done = _done;
    const QStringList ids = _ids;
    const QMap<QString, QString> keys = _storedKeys;
    const QMap<QString, qint64> bytes = _bytes;
    auto report = [done, ids, keys, bytes] { done(true, ids, keys, bytes); };
    // With a context, Qt drops the pending report if that object is destroyed first.
    if (_context) QTimer::singleShot(kPhotoDoneDelayMs, _context, report);
    else QTimer::singleShot(kPhotoDoneDelayMs, report);
}

// Calls back directly, without the photo task's delay, so the callback runs before this returns.
void FileUploadTaskAvatar::succeed() {
    if (_done) _done(true, _ids, _storedKeys, _bytes);
}

void FileUploadTaskDumpfile::setReadyKey(QString id, QString key) {
    if (id == _taskId) _storedKey = key;
}

void FileUploadTaskDumpfile::failed() {
    if (_done) _done(false, _taskId);
}

void FileUploadTaskDumpfile::succeed() {
    if (_done) _done(true, _taskId);
}
