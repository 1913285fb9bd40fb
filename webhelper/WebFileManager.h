#pragma once

// The history of the downloads the browser helper's pages asked for, kept in a leveldb
// database under the working directory, and the coupling of each record to its transfer.
// All calls arrive on the main thread; two locks still guard the state. Lock order: the item
// lock may be held while the database lock is taken, never the other way round, and no lock
// is held while a transfer starts or is cancelled (it may report from inside that call).

#include "webhelper/WebFileItem.h"
#include "webhelper/WebFileTransfers.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace leveldb {
class DB;
}

class WebFileManager : public QObject, public WebFileTransferSink {
    Q_OBJECT

public:
    // The process-wide manager over the transfers installed by setTransfers, opened once.
    static WebFileManager *shareInstance();
    // Installed at start by the layer that runs plain-file transfers.
    static void setTransfers(WebFileTransfers *transfers);
    // The installed transfers, or null.
    static WebFileTransfers *transfersInstalled();
    // Shows a saved file in the file manager; installed at start by the platform side.
    using Revealer = std::function<void(const QString &path)>;
    static void setRevealer(Revealer revealer);
    static bool revealerInstalled();

    // Tests create their own managers; the program uses shareInstance().
    explicit WebFileManager(WebFileTransfers *transfers);
    ~WebFileManager() override;
    // Opens the database in the working directory; without one the manager works in memory.
    void init();

    QByteArray fileStatusJson(uint start, uint count);
    QByteArray fileDownloadProcessJson(QStringList keys);
    QString addFile(QString url, QString name);
    void downloadFile(QString key, QString path);
    QString fileName(QString key);
    void openFileFolder(QString key);
    void deleteHistory(QString key);
    void cancelDownload(QString key);
    void deleteAllHistory();

    // What the transfers report.
    void _downloadOffset(QString key, qint32 offset, qint32 total) override;
    void _downloadFinished(QString key, QString path) override;
    void _downloadFailed(QString key) override;

    // The store's values as serialised variants; false or invalid without a database.
    bool _writeDBValue(const QString &key, const QVariant &value);
    QVariant _readDBValue(const QString &key);
    bool _removeDBKey(const QString &key);

private:
    void _loadFileKeys();
    void _saveFileKeys();
    // The record of `key` from the cache or the store, or null; the item lock is held.
    QSharedPointer<WebFileItem> lookup(const QString &key);
    bool writeItem(const WebFileItem &item);
    void reveal(const QString &path);

    QMutex dbMutex;
    leveldb::DB *db = nullptr;
    QMutex itemMutex;
    QStringList fileKeys;
    QHash<QString, QSharedPointer<WebFileItem>> items;
    WebFileTransfers *transfers;
};
