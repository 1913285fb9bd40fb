#include "webhelper/WebFileManager.h"

#include "core/dbfolder.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <leveldb/db.h>

#include <mutex>

namespace {

const QString ListKey = QStringLiteral("webfile:list");

QString itemKey(const QString &key) { return QStringLiteral("webfile:item:%1").arg(key); }

WebFileTransfers *installedTransfers = nullptr;

WebFileManager::Revealer &revealer() {
    static WebFileManager::Revealer function;
    return function;
}

QByteArray compact(const QJsonArray &array) {
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

WebFileManager *WebFileManager::shareInstance() {
    static std::once_flag once;
    static WebFileManager *instance = nullptr;
    std::call_once(once, [] {
        instance = new WebFileManager(installedTransfers);
        instance->init();
    });
    return instance;
}

void WebFileManager::setTransfers(WebFileTransfers *transfers) { installedTransfers = transfers; }

WebFileTransfers *WebFileManager::transfersInstalled() { return installedTransfers; }

void WebFileManager::setRevealer(Revealer function) { revealer() = std::move(function); }

bool WebFileManager::revealerInstalled() { return bool(revealer()); }

WebFileManager::WebFileManager(WebFileTransfers *transfers) : transfers(transfers) {}

WebFileManager::~WebFileManager() {
    QMutexLocker lock(&dbMutex);
    delete db;
    db = nullptr;
}

void WebFileManager::init() {
    {
        QMutexLocker lock(&dbMutex);
        const QString dataFolder = cWorkingDir() + QStringLiteral("zdata/");
        const QString dbFolder = dataFolder + md5String(QStringLiteral("webfiledb"));
        QDir().mkdir(dataFolder);
        QDir().mkdir(dbFolder);
        leveldb::Options options;
        // A new database only in a folder without one: a folder whose "CURRENT" is gone is
        // refused and left as it is (the history then lives in memory for this run).
        options.create_if_missing = !LevelDbFolder::holdsDatabase(dbFolder);
        leveldb::DB *opened = nullptr;
        const leveldb::Status status =
            leveldb::DB::Open(options, dbFolder.toUtf8().toStdString(), &opened);
        if (!status.ok()) {
            LOG_MODULE(DebugLogLevelError, DebugLogModuleDB,
                       QStringLiteral("open web file db failed: %1")
                           .arg(QString::fromStdString(status.ToString())));
            return;
        }
        db = opened;
    }
    _loadFileKeys();
}

bool WebFileManager::_writeDBValue(const QString &key, const QVariant &value) {
    QMutexLocker lock(&dbMutex);
    if (!db || key.isEmpty()) return false;
    const QByteArray bytes = webFileStoreBytes(value);
    const QByteArray name = key.toUtf8();
    leveldb::WriteOptions options;
    options.sync = false;
    return db
        ->Put(options, leveldb::Slice(name.constData(), size_t(name.size())),
              leveldb::Slice(bytes.constData(), size_t(bytes.size())))
        .ok();
}

QVariant WebFileManager::_readDBValue(const QString &key) {
    QMutexLocker lock(&dbMutex);
    if (!db || key.isEmpty()) return QVariant();
    const QByteArray name = key.toUtf8();
    std::string value;
    if (!db->Get(leveldb::ReadOptions(), leveldb::Slice(name.constData(), size_t(name.size())),
                 &value)
             .ok()) {
        return QVariant();
    }
    const QVariant result = webFileStoreValue(QByteArray::fromStdString(value));
    if (!result.isValid()) {
        LOG_W(QStringLiteral("web file db value of %1 refused: %2 bytes that are no byte array "
                             "or list of texts")
                  .arg(key)
                  .arg(value.size()));
    }
    return result;
}

bool WebFileManager::_removeDBKey(const QString &key) {
    QMutexLocker lock(&dbMutex);
    if (!db || key.isEmpty()) return false;
    const QByteArray name = key.toUtf8();
    return db
        ->Delete(leveldb::WriteOptions(), leveldb::Slice(name.constData(), size_t(name.size())))
        .ok();
}

void WebFileManager::_loadFileKeys() {
    QMutexLocker lock(&itemMutex);
    fileKeys = _readDBValue(ListKey).toStringList();
    fileKeys.removeDuplicates();
}

void WebFileManager::_saveFileKeys() {
    QMutexLocker lock(&itemMutex);
    (void)_writeDBValue(ListKey, QVariant(fileKeys));
}

QSharedPointer<WebFileItem> WebFileManager::lookup(const QString &key) {
    if (const auto cached = items.value(key)) return cached;
    const QByteArray json = _readDBValue(itemKey(key)).toByteArray();
    if (json.isEmpty()) return {};
    auto item = QSharedPointer<WebFileItem>::create(key);
    item->fromJson(json);
    // A stored record has no live transfer any more.
    if (item->status() == WebFileItemStatusDownloading) item->setStatus(WebFileItemStatusFailed);
    items.insert(key, item);
    return item;
}

bool WebFileManager::writeItem(const WebFileItem &item) {
    return _writeDBValue(itemKey(item.key()), QVariant(item.toJson()));
}

void WebFileManager::reveal(const QString &path) {
    if (revealer()) {
        revealer()(path);
    } else {
        LOG_W(QStringLiteral("Showing a file in its folder is not available"));
    }
}

QByteArray WebFileManager::fileStatusJson(uint start, uint count) {
    QJsonArray answer;
    QStringList missing;
    {
        QMutexLocker lock(&itemMutex);
        uint taken = 0;
        for (int i = int(qMin<uint>(start, uint(fileKeys.size())));
             i < fileKeys.size() && taken < count; ++i) {
            const auto item = lookup(fileKeys[i]);
            if (!item) {
                missing << fileKeys[i];
                continue;
            }
            answer.append(item->toWebObj());
            ++taken;
        }
        for (const QString &key : missing) fileKeys.removeAll(key);
    }
    if (!missing.isEmpty()) _saveFileKeys();
    return compact(answer);
}

QByteArray WebFileManager::fileDownloadProcessJson(QStringList keys) {
    QJsonArray answer;
    QMutexLocker lock(&itemMutex);
    for (const QString &key : keys) {
        if (const auto item = lookup(key)) answer.append(item->toDownloadOffsetObj());
    }
    return compact(answer);
}

QString WebFileManager::addFile(QString url, QString name) {
    QString key;
    {
        QMutexLocker lock(&itemMutex);
        key = md5String(url + name + QString::number(QDateTime::currentMSecsSinceEpoch()));
        auto item = QSharedPointer<WebFileItem>::create(key);
        item->setUrl(url);
        item->setName(name);
        items.insert(key, item);
        (void)writeItem(*item);
        // The same key within one millisecond replaces its record; it stands once.
        fileKeys.removeAll(key);
        fileKeys.prepend(key);
    }
    _saveFileKeys();
    return key;
}

void WebFileManager::downloadFile(QString key, QString path) {
    QString url;
    QString revealPath;
    bool finished = false;
    {
        QMutexLocker lock(&itemMutex);
        const auto item = lookup(key);
        if (!item || item->status() == WebFileItemStatusDownloading) return;
        if (item->status() == WebFileItemStatusFinished) {
            finished = true;
            revealPath = item->savedPath();
        } else {
            item->setDownloadOffset(0);
            item->setStatus(WebFileItemStatusDownloading);
            (void)writeItem(*item);
            url = item->url();
        }
    }
    if (finished) {
        if (!revealPath.isEmpty()) reveal(revealPath);
        return;
    }
    if (!transfers) {
        LOG_E(QStringLiteral("Web download without a transfer service"));
        _downloadFailed(key);
        return;
    }
    transfers->start(key, url, path, this);
}

QString WebFileManager::fileName(QString key) {
    QMutexLocker lock(&itemMutex);
    const auto item = lookup(key);
    return item ? item->name() : QString();
}

void WebFileManager::openFileFolder(QString key) {
    QString path;
    {
        QMutexLocker lock(&itemMutex);
        if (const auto item = lookup(key)) path = item->savedPath();
    }
    if (!path.isEmpty()) reveal(path);
}

void WebFileManager::cancelDownload(QString key) {
    {
        QMutexLocker lock(&itemMutex);
        const auto item = lookup(key);
        if (!item || item->status() != WebFileItemStatusDownloading) return;
    }
    if (transfers) transfers->cancel(key);
    QMutexLocker lock(&itemMutex);
    if (const auto item = lookup(key)) item->setStatus(WebFileItemStatusFailed);
}

void WebFileManager::deleteHistory(QString key) {
    cancelDownload(key);
    bool listed = false;
    {
        QMutexLocker lock(&itemMutex);
        listed = fileKeys.removeAll(key) > 0;
    }
    if (listed) _saveFileKeys();
    QMutexLocker lock(&itemMutex);
    items.remove(key);
    (void)_removeDBKey(itemKey(key));
}

void WebFileManager::deleteAllHistory() {
    QStringList keys;
    {
        QMutexLocker lock(&itemMutex);
        keys = fileKeys;
        fileKeys.clear();
    }
    _saveFileKeys();
    for (const QString &key : keys) {
        if (transfers) transfers->cancel(key);
        (void)_removeDBKey(itemKey(key));
    }
}

void WebFileManager::_downloadOffset(QString key, qint32 offset, qint32 total) {
    if (key.isEmpty()) return;
    QMutexLocker lock(&itemMutex);
    const auto item = lookup(key);
    if (!item) return;
    const quint64 size = quint64(qint64(total));
    if (size != item->fileSize()) {
        item->setFileSize(size);
        (void)writeItem(*item);
    }
    item->setDownloadOffset(quint64(qint64(offset)));
}

void WebFileManager::_downloadFinished(QString key, QString path) {
    if (key.isEmpty()) return;
    QMutexLocker lock(&itemMutex);
    const auto item = lookup(key);
    if (!item) return;
    item->setSavedPath(path);
    item->setStatus(WebFileItemStatusFinished);
    (void)writeItem(*item);
}

void WebFileManager::_downloadFailed(QString key) {
    if (key.isEmpty()) return;
    {
        QMutexLocker lock(&itemMutex);
        const auto item = lookup(key);
        if (!item) return;
        item->setStatus(WebFileItemStatusFailed);
        (void)writeItem(*item);
    }
    // An ended transfer held by its key would make "download again" attach to it and
    // wait for reports that never come.
    if (transfers) transfers->release(key);
}
