/*
 * Hands one download to the shared manager and turns its answers into signals for the owner.
 * start() passes the key, target path and a result callback to fileManager(); onTaskProgress()
 * then follows the offset and cloudFileLoaded() ends the run. Success, failure and cancel() all
 * set _done, after which start() does nothing. A slot on progress() reads done() to tell an end
 * from a step.
 */
#include "files/OrvoCloudFileDownloader.h"

#include "core/logs.h"
#include "files/CloudFileManager.h"
#include "files/LoaderWindow.h"
#include "storage/filelocation.h"
#include "storage/localstorage.h"

#include <QFileInfo>

OrvoCloudFileDownloader::OrvoCloudFileDownloader(const QString &first, const QString &second,
                                                 int32 size, bool encrypted, QString head,
                                                 LocationType locationType,
                                                 const QString &targetPath, bool keep)
    : _key(first, second),
      _encrypted(encrypted),
      _head(std::move(head)),
      _locationType(locationType),
      _size(size),
      _targetPath(targetPath),
      _keep(keep) {
    // The manager's signal carries the key of the file it is about, so onTaskProgress() has to
    // drop keys other than its own.
    connect(fileManager(), &CloudFileManager::onProgress, this,
            &OrvoCloudFileDownloader::onTaskProgress);
}

void OrvoCloudFileDownloader::start(bool loadFirst, bool prior) {
    if (_done) return;
    if (tryLoadLocal()) return;
    started(loadFirst, prior);
}

void OrvoCloudFileDownloader::started(bool, bool) { loadPart(); }

void OrvoCloudFileDownloader::loadPart() {
    // The manager ignores a key it already holds, so a second start is harmless.
    (void)fileManager()->downloadFile(
        _key, QFileInfo(_targetPath).absoluteFilePath(),
        fileResultCallback(&OrvoCloudFileDownloader::cloudFileLoaded), _size, _encrypted, _head,
        CloudFileManager::kDownloadTimeoutSec, CloudFileManager::kDownloadRetries);
}

void OrvoCloudFileDownloader::onTaskProgress(CloudFileKey key, int32 ready) {
    if (key != _key) return;
    // Once _done is set the offset stays frozen, but the signal still goes out.
    if (!_done) _currentOffset = ready;
    emit progress(this);
}

void OrvoCloudFileDownloader::cloudFileLoaded(CloudFileResult result, QString path, CloudFileKey,
                                              QString) {
    LOG_I(QStringLiteral("cloud file (%1) load request finish(data path %2), result %3")
              .arg(_key.second, path)
              .arg(int(result)));
    if (result != CloudFileSucceed) {
        orvoFinishFail(result);
        return;
    }
    // Set before progress() is emitted, because the owner reads done() inside that slot.
    _done = true;
    // With an empty path the requested target path stays in place and no location is recorded.
    if (!path.isEmpty()) {
        _targetPath = path;
        Local::writeFileLocation(_key.first, FileLocation(StorageFileUnknown, path));
    }
    cloudFile::notifyImageLoaded();
    emit progress(this);
}

void OrvoCloudFileDownloader::orvoFinishFail(CloudFileResult result) {
    _done = true;
    _bytes.clear();
    _targetPath.clear();
    // The second argument tells whether bytes had arrived: an offset of 0 gives false, 4096 gives
    // true.
    emit failed(this, _currentOffset > 0, result);
}

void OrvoCloudFileDownloader::cancel() {
    _done = true;
    (void)fileManager()->cancel(_key);
    _bytes.clear();
    emit progress(this);
}
