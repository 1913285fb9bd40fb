#include "files/CloudImageLoader.h"

#include "core/appfiles.h"
#include "core/imagereader.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/CloudFileManager.h"
#include "files/LoaderWindow.h"
#include "storage/filelocation.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

const QString kTag = QStringLiteral("CloudImageLoader");

QByteArray readWhole(const QString &path, bool *opened = nullptr) {
    QFile file(path);
    const bool ok = file.open(QIODevice::ReadOnly);
    if (opened) *opened = ok;
    return ok ? file.readAll() : QByteArray();
}

} // namespace

CloudImageLoader::CloudImageLoader(const QString &first, const QString &second, int32 size,
                                   bool encrypted, QString head)
    : _key(first, second), _size(size), _encrypted(encrypted), _head(std::move(head)) {}

QString CloudImageLoader::locationKey() const {
    return QStringLiteral("%1:%2").arg(_key.first, _key.second);
}

void CloudImageLoader::start() {
    if (_done) return;
    loadLocal();
    if (!_done) loadCloud();
}

void CloudImageLoader::loadLocal() {
    LOG_TAG(DebugLogLevelInfo, kTag,
            QStringLiteral("image load local (%1) state: %2").arg(_key.second).arg(_localStatus));
    if (_localStatus != LocalNotTried) return;
    // A record whose file is gone or changed reads as empty.
    const FileLocation location = Local::readFileLocation(locationKey(), true);
    if (!location.isEmpty()) {
        _localStatus = LocalReading;
        _bytes = readWhole(location.fname);
    }
    if (_bytes.isEmpty()) {
        _localStatus = LocalNotFound;
        LOG_TAG(DebugLogLevelInfo, kTag,
                QStringLiteral("image load local (%1) not found").arg(_key.second));
        return;
    }
    _localStatus = LocalLoaded;
    _done = true;
    cloudFile::notifyImageLoaded();
}

bool CloudImageLoader::done() {
    if (_done || !_sharedLoad) return _done;
    const bool running = fileManager()->isRegistered(_key);
    const FileLocation location = Local::readFileLocation(locationKey(), true);
    QByteArray bytes = location.isEmpty() ? QByteArray() : readWhole(location.fname);
    if (!bytes.isEmpty()) {
        _sharedLoad = false;
        _bytes = std::move(bytes);
        _localStatus = LocalLoaded;
        _done = true;
        return true;
    }
    if (!running) {
        // That load ended without a file of this image: a download of its own.
        _sharedLoad = false;
        loadCloud();
    }
    return _done;
}

void CloudImageLoader::loadCloud() {
    if (_done) return;
    if (fileManager()->isRegistered(_key)) {
        // The manager takes one download of a key at a time: this loader's request would be
        // dropped and never answered.
        LOG_TAG(DebugLogLevelInfo, kTag,
                QStringLiteral("image load (%1) waits for the load under way").arg(_key.second));
        _sharedLoad = true;
        return;
    }
    QString folder = Local::userPath();
    if (folder.isEmpty()) folder = cWorkingDir() + QStringLiteral("cache/");
    const QString md5 = App::toMD5(QStringLiteral("%1_%2_%3")
                                       .arg(_key.first, _key.second)
                                       .arg(QDateTime::currentMSecsSinceEpoch()));
    const QString name = App::correctNewFilename(folder, md5);
    const QString path = QDir(folder).absoluteFilePath(name);
    (void)fileManager()->downloadFile(
        _key, path, fileResultCallback(&CloudImageLoader::cloudFileLoaded), _size, _encrypted,
        _head, CloudFileManager::kDownloadTimeoutSec, CloudFileManager::kDownloadRetries);
}

void CloudImageLoader::cloudFileLoaded(CloudFileResult result, QString path, CloudFileKey,
                                       QString) {
    LOG_TAG(DebugLogLevelInfo, kTag,
            QStringLiteral("cloud file (%1) load request finish(data path %2), result %3")
                .arg(_key.second, path)
                .arg(int(result)));
    bool opened = false;
    const QByteArray bytes =
        (result == CloudFileSucceed && !path.isEmpty()) ? readWhole(path, &opened) : QByteArray();
    if (!opened) {
        finishFail();
        return;
    }
    _bytes = bytes;
    Local::writeFileLocation(locationKey(), FileLocation(StorageFileUnknown, path));
    _localStatus = LocalLoaded;
    _done = true;
    cloudFile::notifyImageLoaded();
    LOG_TAG(DebugLogLevelInfo, kTag,
            QStringLiteral("cloud file (%1) load finied").arg(_key.second));
}

void CloudImageLoader::finishFail() {
    LOG_TAG(DebugLogLevelError, kTag,
            QStringLiteral("cloud file (%1) load request fail!").arg(_key.second));
    _done = true;
    _bytes.clear();
}

QPixmap CloudImageLoader::imagePixmap() {
    if (_picture.isNull() && !_bytes.isEmpty()) readImage();
    return _picture;
}

void CloudImageLoader::readImage() {
    QByteArray format;
    const QImage image = App::readImage(_bytes, &format, false);
    if (image.isNull()) return;
    const QPixmap picture = QPixmap::fromImage(image, Qt::ColorOnly);
    if (picture.isNull()) return;
    _picture = picture;
    _imageFormat = format;
}
