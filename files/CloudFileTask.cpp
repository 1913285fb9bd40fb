#include "files/CloudFileTask.h"

CloudFileTask::CloudFileTask(TaskQueue *queue, const CloudFileKey &key,
                             QSharedPointer<FileAbstractResultHandler> handler, uint16 timeoutSec,
                             uint16 retries, bool crypt, const QString &cryptHead)
    : _key(key),
      _crypt(crypt),
      _cryptHead(cryptHead),
      _queue(queue),
      _retries(retries),
      _timeoutSec(timeoutSec),
      _handler(std::move(handler)) {}

void CloudFileTask::report(CloudFileResult result, const QString &path, const QString &text) const {
    if (_handler) (*_handler)(result, path, _key, text);
}
