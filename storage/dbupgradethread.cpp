#include "storage/dbupgradethread.h"

#include "core/logs.h"
#include "core/version.h"
#include "crypto/EncryptManager.h"
#include "storage/dbkeys.h"
#include "storage/leveldbenv.h"
#include "storage/localdb.h"
#include "storage/localpaths.h"

#include <QDir>
#include <QMutexLocker>

#include <leveldb/db.h>
#include <leveldb/options.h>

#include <memory>
#include <string>

namespace Local {
namespace {

#define UPGRADE_LOG(text) LOG_MODULE(DebugLogLevelInfo, DebugLogModuleDB, (text))

const QString kHeadKey = QStringLiteral("headKey");

std::unique_ptr<leveldb::DB> openAt(const QString &path, bool create, leveldb::Status &status) {
    leveldb::Options options;
    options.env = unmappedLevelDbEnv();
    options.create_if_missing = create;
    leveldb::DB *db = nullptr;
    status = leveldb::DB::Open(options, QFile::encodeName(path).toStdString(), &db);
    return std::unique_ptr<leveldb::DB>(status.ok() ? db : nullptr);
}

QString statusText(const leveldb::Status &status) {
    return QString::fromStdString(status.ToString());
}

} // namespace

DBUpgradeThread::DBUpgradeThread(const QMap<QString, QVariant> &parameters)
    : QThread(nullptr), _parameters(parameters) {}

void DBUpgradeThread::run() {
    const QString name = _parameters.value(QStringLiteral("dbName")).toString();
    QMap<QString, QVariant> parameters;
    parameters.insert(kHeadKey, _parameters.value(kHeadKey));
    DB::upgradeDB(name, parameters);
    emit UpgradeFinish();
}

namespace DB {

void upgradeDB(const QString &name, const QMap<QString, QVariant> &parameters) {
    UPGRADE_LOG(QStringLiteral("upgrade db to:%1").arg(1));
    upgradeDB0To1(name, parameters);
    UPGRADE_LOG(QStringLiteral("upgrade db over"));
}

void upgradeDB0To1(const QString &name, const QMap<QString, QVariant> &parameters) {
    const QString data = dataFolderPath();
    if (!QDir(data).exists()) {
        UPGRADE_LOG(QStringLiteral("no data folder, upgrade to 1 skipped"));
        return;
    }
    for (const QString &n : QStringList{name, name + QStringLiteral("message")}) {
        const QString newPath = data + _dbName(n) + QLatin1Char('/');
        checkValidDB1(newPath);
        if (QDir(newPath).exists()) continue;
        const QString oldPath = data + _oldDbName(n) + QLatin1Char('/');
        if (QDir(oldPath).exists())
            moveOldDBToNew(oldPath, newPath, parameters.value(kHeadKey).toByteArray());
    }
}

void checkValidDB1(const QString &path) {
    QMutexLocker lock(&databaseMutex());
    UPGRADE_LOG(QStringLiteral("check valid DB 1:%1").arg(path));
    leveldb::Status status;
    auto db = openAt(path, false, status);
    if (!db) {
        // Missing (leveldb reports it as an invalid argument) or corrupt: a fresh one is made
        // later. A lock or I/O error says nothing about the data: it stays.
        if (status.IsInvalidArgument() || status.IsCorruption()) {
            UPGRADE_LOG(QStringLiteral("check valid DB 1, cant open, remove all"));
            if (!removeFolder(path)) UPGRADE_LOG(QStringLiteral("check valid DB 1, remove failed"));
        } else {
            UPGRADE_LOG(
                QStringLiteral("check valid DB 1, cant open, kept: %1").arg(statusText(status)));
        }
        return;
    }
    std::string value;
    const leveldb::Status read = db->Get(leveldb::ReadOptions(), Key::UpgradeSyncFlag, &value);
    if (read.ok() && value == Key::UpgradeSyncFlag) {
        UPGRADE_LOG(QStringLiteral("check valid DB 1, has sync flag, remove all"));
        db.reset();
        if (!removeFolder(path)) UPGRADE_LOG(QStringLiteral("check valid DB 1, remove failed"));
        return;
    }
    db.reset();
    UPGRADE_LOG(QStringLiteral("check valid DB over"));
}

void moveOldDBToNew(const QString &oldPath, const QString &newPath, const QByteArray &key) {
    if (key.isEmpty()) return;
    QMutexLocker lock(&databaseMutex());
    UPGRADE_LOG(QStringLiteral("move old DB %1 to %2").arg(oldPath, newPath));
    leveldb::Status status;
    auto oldDb = openAt(oldPath, false, status);
    if (!oldDb) {
        UPGRADE_LOG(QStringLiteral("cant open old DB, over"));
        return;
    }
    auto newDb = openAt(newPath, true, status);
    if (!newDb) {
        UPGRADE_LOG(QStringLiteral("cant open new DB, over"));
        return;
    }
    const leveldb::WriteOptions options; // sync off
    bool ok = newDb->Put(options, Key::UpgradeSyncFlag, Key::UpgradeSyncFlag).ok();
    std::unique_ptr<leveldb::Iterator> it(oldDb->NewIterator(leveldb::ReadOptions()));
    for (it->SeekToFirst(); ok && it->Valid(); it->Next()) {
        const leveldb::Slice value = it->value();
        QByteArray cipher;
        ok =
            EncryptManager::encryptHead_ECDH(QByteArray(value.data(), int(value.size())), cipher,
                                             key) &&
            newDb
                ->Put(options, it->key(), leveldb::Slice(cipher.constData(), size_t(cipher.size())))
                .ok();
    }
    ok = ok && it->status().ok();
    it.reset();
    if (!ok) {
        // The marker stays: the next sign-in rebuilds this database from the old one.
        UPGRADE_LOG(QStringLiteral("move DB failed, old DB kept"));
        return;
    }
    // The version record (replacing the copied one) is written synced: the marker's removal
    // before it, and every value, are on disk before the old database is deleted.
    leveldb::WriteOptions synced;
    synced.sync = true;
    ok = newDb->Delete(options, Key::UpgradeSyncFlag).ok() &&
         newDb->Put(synced, Key::OrvoDBVersion, appVersionStr()).ok();
    newDb.reset();
    oldDb.reset();
    if (!ok) {
        UPGRADE_LOG(QStringLiteral("move DB failed, old DB kept"));
        return;
    }
    if (!removeFolder(oldPath)) UPGRADE_LOG(QStringLiteral("move DB, old DB not removed"));
    UPGRADE_LOG(QStringLiteral("move DB over"));
}

} // namespace DB
} // namespace Local
