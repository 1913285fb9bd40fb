/*
 * Hands one download to the shared file manager and turns its callbacks into progress() and
 * failed(). Success, failure and cancel() all set _done, after which start() does nothing. A
 * listener tells the outcomes apart by the path, which failure and cancel() clear before they
 * emit.
 */
#include "files/NormalCloudFileLoader.h"

#include "core/logs.h"
#include "files/CloudFileManager.h"
#include "storage/filelocation.h"
#include "storage/localstorage.h"

NormalCloudFileLoader::NormalCloudFileLoader(const QString &first, const QString &second,
                                             const QString &filePath, LocationType locationType)
    : _key(first, second), _locationType(locationType), _filePath(filePath) {
    connect(fileManager(), &CloudFileManager::onProgressWithTotal, this,
            &NormalCloudFileLoader::onTaskProgressWidthTotal);
}

void NormalCloudFileLoader::start(bool, bool) {
    if (_done) return;
    if (_filePath.isEmpty()) {
        finishFail();
        return;
    }
    (void)fileManager()->downloadFile(
        _key, _filePath, fileResultCallback(&NormalCloudFileLoader::cloudFileLoaded), 0, false,
        QString(), CloudFileManager::kDownloadTimeoutSec, CloudFileManager::kDownloadRetries);
}

void NormalCloudFileLoader::onTaskProgressWidthTotal(CloudFileKey key, int32 ready, int32 total) {
    // The manager is shared, so notices for other keys are dropped.
    if (key != _key) return;
    // A notice that comes after the end still updates the total but leaves the offset alone.
    if (!_done) _currentOffset = ready;
    _fullSize = total;
    emit progress(this);
}

void NormalCloudFileLoader::cloudFileLoaded(CloudFileResult result, QString path, CloudFileKey,
                                            QString) {
    LOG_I(QStringLiteral("normal cloud file (%1, %2) load request finish(data path %3), result %4")
              .arg(_key.first, _key.second, path)
              .arg(int(result)));
    if (result != CloudFileSucceed) {
        finishFail();
        return;
    }
    _done = true;
    // Recorded before progress(), so a slot that looks the file up finds its location.
    if (!_filePath.isEmpty())
        Local::writeFileLocation(_key.first, FileLocation(StorageFileUnknown, _filePath));
    emit progress(this);
}

void NormalCloudFileLoader::finishFail() {
    _done = true;
    _filePath.clear();
    // The flag tells whether any bytes had been reported before the failure.
    emit failed(this, _currentOffset > 0);
}

void NormalCloudFileLoader::cancel() {
    _done = true;
    (void)fileManager()->cancel(_key);
    _filePath.clear();
    // Cancelling is announced through progress(), not failed(); listeners see done() with an empty
    // path.
    emit progress(this);
}
