/*
 * Asks the shared file manager for one audio object and turns its answers into signals that carry
 * the record's id. Progress comes from a manager-wide signal, so it is filtered by that id, while
 * the end arrives through a result callback tied to this object. cancel() rebuilds the key that
 * start() used.
 */
#include "files/AudioFileDownloder.h"

#include "core/logs.h"
#include "files/CloudFileManager.h"

AudioFileDownloder::AudioFileDownloder(const QString &first, const QString &second,
                                       const QString &savedPath, bool encrypted,
                                       const QString &head, quint64 size)
    : _first(first),
      _second(second),
      _savedPath(savedPath),
      _encrypted(encrypted),
      _head(head),
      _size(size) {}

void AudioFileDownloder::start() {
    // The unique connection lets start() run again without progress reports arriving twice.
    connect(fileManager(), &CloudFileManager::onProgress, this, &AudioFileDownloder::onTaskProgress,
            Qt::UniqueConnection);
    (void)fileManager()->downloadFile(
        {_first, _second}, _savedPath, fileResultCallback(&AudioFileDownloder::cloudFileLoaded),
        int32(_size), _encrypted, _head, CloudFileManager::kDownloadTimeoutSec,
        CloudFileManager::kDownloadRetries);
}

void AudioFileDownloder::onTaskProgress(CloudFileKey key, int32 ready) {
    if (key.first != _first) return;
    LOG_I(QStringLiteral("AudioFileDownloder onTaskProgress (%1, %2), ready %3")
              .arg(key.first, key.second)
              .arg(ready));
    // A negative count becomes 0: cast to unsigned, -1 would turn into 18446744073709551615.
    emit audioDownloadProgress(_first, qulonglong(qMax(ready, 0)), _size);
}

void AudioFileDownloder::cloudFileLoaded(CloudFileResult result, QString path, CloudFileKey key,
                                         QString) {
    if (key.first != _first) return;
    LOG_I(QStringLiteral("AudioFileDownloder (%1, %2) load request finish(data path %3), result %4")
              .arg(key.first, key.second, path)
              .arg(int(result)));
    // Any result but success ends as a failure; its code goes only to the log.
    if (result == CloudFileSucceed) emit audioDownloadSucceed(_first);
    else emit audioDownloadFailed(_first);
}

void AudioFileDownloder::cancel() { (void)fileManager()->cancel({_first, _second}); }
