#pragma once

// The two encrypted leveldb databases of the signed-in account: the account database
// (peers, lists, synchronisation versions, user settings, file locations) and the message
// database (messages property by property, sequence index, topics).
//
// Folders: cWorkingDir() + "zdata/" + _dbName(account) for the account database and
// _dbName(account + "message") for the message database.
//
// Record format: the key is the UTF-8 key text (storage/dbkeys.h); the value is one
// QVariant written by QDataStream version Qt_5_4 (big-endian: type number, null flag, data)
// and encrypted with SM4-CBC under the database key (key = bytes 0-15, IV = bytes 16-31,
// padding of 1 to 16 bytes each holding the pad length). Every value is encrypted with the
// same key and IV, so equal values give equal stored bytes: existing databases are written
// so and stay readable only this way. A new, empty database also receives the version
// record "orvo:db:version" = the raw application version (neither serialised nor encrypted).
//
// One mutex serialises every operation (leveldb access and encryption included); all
// functions may be called from any thread. One read cache serves both databases: a read
// with the cache flag fills it, a write refreshes a cached key (never adds one), a removal
// drops it. Values and keys never reach the log.

#include "core/types.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QMutex;

namespace leveldb {
class DB;
}

namespace Local {
namespace DB {

// Opens both databases of the account (bare JID) with the 32-byte database key (the
// account's head key with itself). Databases already open are closed first. True when
// both opened. When the account database opens and the message database does not, the
// account database stays open without a key: its reads give invalid values and its writes
// fail until closeDB(). An empty or short key opens both, but every read then gives an
// invalid value and every write or removal fails.
[[nodiscard]] bool initDB(const QString &name, const QByteArray &key);

// Closes both databases and forgets the key and the read cache. Safe when closed.
void closeDB();

// Whether either database is open.
bool isOpen();
// A number that changes with every opening and closing of the databases: what a caller
// holds of the stored values under the one it read is stale under another.
quint64 opening();

// Writes what both databases hold in memory of their recent writes (up to a few MiB each,
// until leveldb would write it out on its own) to their tables and frees it: after a large
// burst of writes (the first sign-in's history pull) that memory would stay for the rest of
// the session. Nothing else is compacted and nothing stored changes. Blocks while the table
// is written, so it is for a worker thread; safe when closed.
void flushWrites();
// The memory the open databases hold of their recent writes, in bytes.
quint64 heldWriteBytes();

// Deletes both database folders of the account; does nothing (false) while a database is
// open. True when both folders are gone.
bool removeDB(const QString &name);
// The same, but the values of the `kept` keys of the account database stay: a fresh account
// database holds them as they were stored (encrypted, for the account's own key). False, with
// nothing removed, while a database is open; false when a kept value could not be written
// back (the folders are gone all the same).
[[nodiscard]] bool removeDBKeeping(const QString &name, const QStringList &kept);

// Account database. An absent, undecryptable or damaged value reads as an invalid QVariant
// and stays in place (the next write replaces it). Writes and removals return false when
// the database is closed, no 32-byte key is set, the key text is empty, or leveldb fails;
// removing an absent key succeeds.
QVariant valueForKey(const QString &key, bool cache = false);
[[nodiscard]] bool setValueForKey(const QString &key, const QVariant &value);
[[nodiscard]] bool removeKey(const QString &key);

// The same on the message database.
QVariant messageValueForKey(const QString &key, bool cache = false);
[[nodiscard]] bool setMessageValueForKey(const QString &key, const QVariant &value);
[[nodiscard]] bool removeMessageKey(const QString &key);

// The values of the keys `prefix` + name for the given names, keyed by the whole key, each as
// the reads above (without the cache) give it, absent and unreadable ones left out: one pass
// over the keys under the prefix, for reading many keys of one object at once.
QHash<QString, QVariant> valuesUnderPrefix(const QString &prefix, const QStringList &names);
// The same, except that the value of `prefix` + deferredName is not decrypted when its stored
// form is longer than one block (a byte array or text of more than 6 bytes): it is left out,
// and *deferred says it is there, for the caller to read when it needs it. A value the
// calling thread's open batch holds is given as the batch holds it.
QHash<QString, QVariant> valuesUnderPrefix(const QString &prefix, const QStringList &names,
                                           const QString &deferredName, bool *deferred);
QHash<QString, QVariant> messageValuesUnderPrefix(const QString &prefix, const QStringList &names);

// Gathers the message database writes and removals the calling thread makes while it lives
// into one leveldb write batch, which commit() writes at once: a page of pulled history lands
// whole or not at all, in one write instead of one per property. Meanwhile reads on this
// thread see the gathered values; other threads see the database as it was until the commit.
// Only one batch is open at a time: a batch made while another is open (on any thread)
// gathers nothing, and the writes go straight to the database as without it. A write the
// batch cannot take (closed database, no key, empty key text) fails as it would without it
// and fails the commit too. Destroying a batch that was not committed drops what it gathered.
class MessageWriteBatch {
public:
    MessageWriteBatch();
    ~MessageWriteBatch();
    MessageWriteBatch(const MessageWriteBatch &) = delete;
    MessageWriteBatch &operator=(const MessageWriteBatch &) = delete;

    // Whether this batch gathers the writes (false when another one was open).
    bool gathering() const { return m_gathering; }
    // Writes what was gathered in one leveldb write; after it the thread writes straight to
    // the database again. False, with nothing written, when a gathered write failed, the
    // database was closed or reopened meanwhile, or leveldb refused the write. True for a
    // batch that gathers nothing.
    [[nodiscard]] bool commit();

private:
    bool m_gathering = false;
};

// Writes to the message database that the calling thread's open MessageWriteBatch makes as it
// commits, once for each key however often they were given meanwhile (the last `write` given
// under the key counts): a record that many steps of one page change lands once, as it is at
// the end. `write` runs on this thread before the batch takes the database's lock, so it may
// take the caller's own locks; the writes and removals it makes join the batch and land with
// it (a failed one fails the commit). A batch dropped uncommitted drops it too. False, with
// nothing kept, when no message batch of this thread gathers: the caller writes at once.
[[nodiscard]] bool writeAtCommit(const QString &key, std::function<void()> write);

// The same for the account database: a run of contacts applied from the account data (ten
// thousand at a first sign-in, some twenty properties each) lands in one write instead of
// one per property. It shares the one open batch with MessageWriteBatch: while either is
// open, a batch of the other gathers nothing either.
class AccountWriteBatch {
public:
    AccountWriteBatch();
    ~AccountWriteBatch();
    AccountWriteBatch(const AccountWriteBatch &) = delete;
    AccountWriteBatch &operator=(const AccountWriteBatch &) = delete;

    bool gathering() const { return m_gathering; }
    [[nodiscard]] bool commit();

private:
    bool m_gathering = false;
};

// Whether the read cache holds the key text (diagnostics and tests).
bool cacheContains(const QString &key);

// Folder names (18 characters): toFilePart of the first 8 MD5 bytes of UTF-8(name + "gm"),
// then "00". _dbName("abc") = "7C50D7C26079AC0C00".
QString _dbName(const QString &name);
// The folder name of the first format (16 characters): toFilePart of the first 8 MD5 bytes
// of UTF-8(name). Only a migration of old databases needs it.
QString _oldDbName(const QString &name);

// The database folders of an account, ending in "/".
QString infoDBPath(const QString &name);
QString messageDBPath(const QString &name);

// The stored form of a value and back (serialise + encrypt under a 32-byte key). The
// reverse gives an invalid QVariant for anything that is not such a value under that key.
QByteArray encodeValue(const QVariant &value, const QByteArray &key);
QVariant decodeValue(const QByteArray &stored, const QByteArray &key);

// ---- For the migration of databases of earlier formats ----
//
// The one mutex every function above holds for its whole run. A migration holds it for each
// of its steps; it is not recursive, so nothing above may be called meanwhile.
QMutex &databaseMutex();
// True when the database holds no entry at all.
bool dbIsNew(leveldb::DB *db);
// Puts the version record (the raw application version) into the database.
void writeDBVersion(leveldb::DB *db);

} // namespace DB
} // namespace Local
