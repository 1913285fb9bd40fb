#pragma once

// The upgrade of the account's databases, run once per run of the program on its own
// thread at the first sign-in, before the databases are opened. Format 0 keeps a database in
// the folder _oldDbName(name) with every value (a serialised QVariant) in the clear; format 1
// (storage/localdb.h) in _dbName(name) with every value encrypted under the database key.
// A migration marker ("upgrade:sync:flag") lives in a format-1 database only while a
// migration into it runs: a database that still holds it is rebuilt.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QThread>
#include <QVariant>

namespace Local {

class DBUpgradeThread : public QThread {
    Q_OBJECT

public:
    // "dbName": the account's bare address; "headKey": the 32-byte database key (empty when
    // the account's identity keys are missing).
    explicit DBUpgradeThread(const QMap<QString, QVariant> &parameters);

signals:
    void UpgradeFinish();

protected:
    void run() override;

private:
    QMap<QString, QVariant> _parameters;
};

namespace DB {

// Runs every upgrade step in order (one: format 0 to format 1) for the account database and
// then the message database of the name.
void upgradeDB(const QString &name, const QMap<QString, QVariant> &parameters);
void upgradeDB0To1(const QString &name, const QMap<QString, QVariant> &parameters);
// Deletes the format-1 database at path when it is reported missing or corrupt, or holds the
// migration marker; a lock or I/O error leaves it alone.
void checkValidDB1(const QString &path);
// Copies the format-0 database at oldPath into a format-1 one at newPath, encrypting each
// value under key, then deletes the old one. Nothing happens with an empty key. Any failed
// write keeps the marker and the old database, so the next sign-in starts again.
void moveOldDBToNew(const QString &oldPath, const QString &newPath, const QByteArray &key);

} // namespace DB
} // namespace Local
