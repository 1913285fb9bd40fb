/*
 * Loads one cached image in two steps: process reads, checks and decodes the file, and finish
 * delivers the outcome. It passes between them in _result, which stays null unless the file was
 * read and matched, so finish must run after process. An image that cannot be decoded still counts
 * as read: its bytes go out without a pixmap.
 */
#include "storage/cachedloadtask.h"

#include "core/logs.h"
#include "storage/localfile.h"
#include "storage/localkey.h"
#include "storage/localstorage.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

namespace Local {

BaseCachedLoadTask::BaseCachedLoadTask(uint64 fileKey, const QPair<QString, QString> &key,
                                       bool readImage, CachedImageReceiver *receiver)
    : _fileKey(fileKey), _key(key), _readImage(readImage), _receiver(receiver) {
    QDataStream keyStream(&_localKey, QIODevice::WriteOnly);
    // A failed write may leave part of a key, so the bytes are dropped.
    if (!localKey().write(keyStream)) _localKey.clear();
}

void BaseCachedLoadTask::process() {
    zvqAuthKey key;
    if (!key.setKey(_localKey)) return;
    FileReadDescriptor file;
    if (!readEncryptedFile(file, _fileKey, FileOption_User | FileOption_Safe, key)) return;
    QString first, second;
    quint32 type = 0;
    QByteArray data;
    if (!readFromStream(file.stream, first, second, type, data)) return;
    // The payload carries its own key; a file that holds another image's data counts as a miss.
    if (first != _key.first || second != _key.second) return;
    auto result = std::make_unique<Result>();
    result->image = StorageImageSaved(type, data);
    if (_readImage) {
        QBuffer buffer(&result->image.data);
        QImageReader reader(&buffer);
        const QByteArray format = reader.format(); // named from the content, before reading
        result->decoded = reader.read();
        if (!result->decoded.isNull()) result->format = format;
    }
    _result = std::move(result);
}

void BaseCachedLoadTask::finish() {
    if (!_result) {
        // Runs before the receiver is told, so a request made from localLoaded comes after the
        // entry was dropped.
        clearInMap();
        if (_receiver) _receiver->localLoaded(StorageImageSaved(), QByteArray(), QPixmap());
        return;
    }
    // Pixmaps belong to the user-interface thread: the decoded image becomes one here.
    QPixmap pixmap;
    // QPixmap needs a QGuiApplication; under a plain core application the bytes arrive with
    // neither pixmap nor format.
    if (!_result->decoded.isNull() && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        pixmap = QPixmap::fromImage(_result->decoded, Qt::ColorOnly);
    if (_receiver)
        _receiver->localLoaded(_result->image, pixmap.isNull() ? QByteArray() : _result->format,
                               pixmap);
}

bool CloudImageLoadTask::readFromStream(QDataStream &stream, QString &first, QString &second,
                                        quint32 &type, QByteArray &data) {
    stream >> first >> second >> type >> data;
    // One check after all four reads is enough, because QDataStream keeps its first error status
    // through later reads.
    if (!_checkStreamStatus(stream)) return false;
    LOG_I(QString("cloud image read from local: %1, %2, type %3, len %4")
              .arg(first, second)
              .arg(type)
              .arg(data.size()));
    return true;
}

void CloudImageLoadTask::clearInMap() { _forgetCloudImage(_key, _fileKey); }

} // namespace Local
