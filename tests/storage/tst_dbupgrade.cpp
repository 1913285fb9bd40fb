/*
 * Runs DBUpgradeThread over leveldb folders prepared on disk and checks what it leaves: plain
 * databases in the old folders become encrypted ones in the new folders, and the old folders go.
 * makeDb() plants the records, runUpgrade() takes the thread to its end, and the outcome is read
 * through plain leveldb, through DB or by a Python script that shares no code with the program.
 * leveldb lets a folder be open only once, so a handle must be closed before the next step opens
 * the same folder, except where a test wants the lock held.
 */
#include "core/types.h"
#include "core/version.h"
#include "storage/dbupgradethread.h"
#include "storage/localdb.h"
#include "storage/localpaths.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest/QtTest>

#include <leveldb/db.h>

#include <sys/resource.h>

#include <csignal>

#include <memory>

using namespace Local;

namespace {

// The first 16 bytes are the SM4 key and the last 16 the IV, as kCompare splits them. All bytes
// differ, so swapped halves would show.
const QByteArray kKey =
    QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// Returns null when the open fails. The returned pointer holds the folder's lock until it is
// destroyed. Pass create as false where a missing database must not be made by the check itself.
std::unique_ptr<leveldb::DB> openLevel(const QString &path, bool create = true) {
    leveldb::Options options;
    options.create_if_missing = create;
    leveldb::DB *db = nullptr;
    leveldb::DB::Open(options, QFile::encodeName(path).toStdString(), &db);
    return std::unique_ptr<leveldb::DB>(db);
}

// The serialised QVariant, unencrypted, as the old databases hold it: a 4-byte type, a null flag
// and the data, so qint64(42) takes 4 + 1 + 8 = 13 bytes. The stream version is fixed because it
// decides these bytes.
QByteArray plainValue(const QVariant &v) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_4);
    s << v;
    return out;
}

// A database with the given records, values stored as they are.
void makeDb(const QString &path, const QMap<QByteArray, QByteArray> &records) {
    // The handle closes when this function returns, which frees the folder for the upgrade thread.
    auto db = openLevel(path);
    QVERIFY(db);
    for (auto i = records.cbegin(); i != records.cend(); ++i)
        QVERIFY(
            db->Put(leveldb::WriteOptions(), i.key().toStdString(), i.value().toStdString()).ok());
}

QMap<QByteArray, QByteArray> oldRecords() {
    return {{"peer:name:bob", plainValue(QString("Bob"))},
            {"sync:version:abc", plainValue(qint64(42))},
            {"empty", QByteArray()}};
}

// Both paths end in "/", so a test can append a file name directly.
QString oldPath(const QString &n) { return dataFolderPath() + DB::_oldDbName(n) + "/"; }
QString newPath(const QString &n) { return dataFolderPath() + DB::_dbName(n) + "/"; }

// Runs the upgrade thread for "abc" and waits for its end.
void runUpgrade(const QByteArray &key) {
    auto *thread = new DBUpgradeThread({{"dbName", "abc"}, {"headKey", key}});
    // The spy is attached before start(), so even a very quick run cannot finish unseen.
    QSignalSpy finished(thread, &DBUpgradeThread::UpgradeFinish);
    thread->start();
    // wait() counts only signals that arrive after it begins; the count catches one that came
    // between start() and here.
    QVERIFY(finished.wait(60000) || finished.count() == 1);
    // The signal comes while the thread is still running, and destroying a running QThread aborts
    // the program.
    QVERIFY(thread->wait(60000));
    delete thread;
}

// plyvel reads the new database and openssl's SM4 decrypts each value; compared with the
// old plain values given as JSON {key hex: value hex}.
const char kCompare[] = R"(
import json, subprocess, sys, plyvel
path, key, old = sys.argv[1], bytes.fromhex(sys.argv[2]), json.loads(sys.argv[3])
db = plyvel.DB(path, create_if_missing=False)
new = {k.hex(): v for k, v in db}
db.close()
assert new.pop(b'orvo:db:version'.hex()) == b'2.2.18', 'version record'
assert set(new) == set(old), (sorted(new), sorted(old))
for k, v in new.items():
    plain = subprocess.run(['openssl', 'enc', '-d', '-sm4-cbc', '-K', key[:16].hex(), '-iv',
                            key[16:32].hex()], input=v, capture_output=True, check=True).stdout
    assert plain.hex() == old[k], k
print('same')
)";

// Keys and values go as hex because JSON text cannot carry arbitrary bytes; kCompare builds the
// same lower-case hex for its side.
QString recordsJson(const QMap<QByteArray, QByteArray> &records) {
    QJsonObject o;
    for (auto i = records.cbegin(); i != records.cend(); ++i)
        o.insert(QString::fromLatin1(i.key().toHex()), QString::fromLatin1(i.value().toHex()));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

class TestDBUpgrade : public QObject {
    Q_OBJECT

    InitOpenSSL openssl;
    std::unique_ptr<TestSupport::TempWorkingDir> dir;

private slots:
    void init() {
        dir = std::make_unique<TestSupport::TempWorkingDir>();
        // The upgrade does not create the data folder itself, as noDataFolder() shows.
        QVERIFY(QDir().mkpath(dataFolderPath()));
    }
    void cleanup() { dir.reset(); }

    void folderNames() {
        // The names are spelled out because they are what finds a database already on disk: a
        // changed name would leave its data behind, unseen.
        QCOMPARE(DB::_oldDbName("abc"), QString("09100589C32DF40B"));
        QCOMPARE(DB::_dbName("abc"), QString("7C50D7C26079AC0C00"));
    }

    void formatZeroMigrated() {
        makeDb(oldPath("abc"), oldRecords());
        makeDb(oldPath("abcmessage"), {{"msg:1", plainValue(QString("hi"))}});
        runUpgrade(kKey);
        QVERIFY(!QFileInfo::exists(oldPath("abc")));
        QVERIFY(!QFileInfo::exists(oldPath("abcmessage")));
        // The script runs before DB::initDB() takes the folder's lock. It demands exactly the old
        // set of keys plus the version record, so a marker left behind fails here too.
        const TestSupport::PythonResult r = TestSupport::runPython(
            kCompare, {newPath("abc"), kKey.toHex(), recordsJson(oldRecords())});
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.output.trimmed(), QByteArray("same"));
        QVERIFY(DB::initDB("abc", kKey));
        QCOMPARE(DB::valueForKey("peer:name:bob").toString(), QString("Bob"));
        QCOMPARE(DB::messageValueForKey("msg:1").toString(), QString("hi"));
        QVERIFY(!DB::valueForKey("upgrade:sync:flag").isValid());
        DB::closeDB();
    }

    // A broken migration (the marker left) is rebuilt from the old database, or stays
    // absent without one.
    void markerLeftRebuilds_data() {
        QTest::addColumn<bool>("withOld");
        QTest::newRow("old database present") << true;
        QTest::newRow("no old database") << false;
    }
    void markerLeftRebuilds() {
        QFETCH(bool, withOld);
        // The marker says that a migration did not end, and "half" stands for what it had written.
        // kCompare accepts no extra key, so "half" must be gone after the rebuild.
        makeDb(newPath("abc"), {{"upgrade:sync:flag", "upgrade:sync:flag"}, {"half", "x"}});
        if (withOld) makeDb(oldPath("abc"), oldRecords());
        runUpgrade(kKey);
        QCOMPARE(QFileInfo::exists(newPath("abc")), withOld);
        if (!withOld) return;
        const TestSupport::PythonResult r = TestSupport::runPython(
            kCompare, {newPath("abc"), kKey.toHex(), recordsJson(oldRecords())});
        QVERIFY2(r.ok, qPrintable(r.error));
    }

    // What is left alone: a sound format-1 database and the old one beside it; everything
    // without a key; a database that is locked (an I/O error says nothing of its data).
    void leftAlone_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("newExists");
        QTest::addColumn<bool>("oldExists");
        QTest::newRow("sound format 1") << "new+old" << true << true;
        QTest::newRow("empty key") << "old" << false << true;
        QTest::newRow("locked format 1") << "locked+old" << true << true;
        // The exception among these rows: the new database cannot be read, so it is rebuilt and
        // the old one is used up.
        QTest::newRow("corrupt format 1") << "corrupt+old" << true << false;
    }
    void leftAlone() {
        QFETCH(QString, setup);
        QFETCH(bool, newExists);
        QFETCH(bool, oldExists);
        makeDb(oldPath("abc"), oldRecords());
        std::unique_ptr<leveldb::DB> holder;
        if (setup.startsWith("new") || setup.startsWith("locked") || setup.startsWith("corrupt"))
            makeDb(newPath("abc"), {{"peer:name:bob", "stored"}});
        // Held open during the upgrade, so that the thread's own open fails on the lock.
        if (setup.startsWith("locked")) holder = openLevel(newPath("abc"), false);
        // CURRENT now names a manifest that does not exist, so leveldb cannot open the database
        // although its other files are whole.
        if (setup.startsWith("corrupt"))
            QVERIFY(TestSupport::writeFileBytes(newPath("abc") + "CURRENT", "MANIFEST-999999\n"));
        runUpgrade(setup == "old" ? QByteArray() : kKey);
        // Lets go of the lock, or the open below would be refused as well.
        holder.reset();
        QCOMPARE(QFileInfo::exists(newPath("abc")), newExists);
        QCOMPARE(QFileInfo::exists(oldPath("abc")), oldExists);
        if (setup == "new+old" || setup == "locked+old") {
            auto db = openLevel(newPath("abc"), false);
            QVERIFY(db);
            std::string value;
            QVERIFY(db->Get(leveldb::ReadOptions(), "peer:name:bob", &value).ok());
            // Still the planted text: a rebuild would have put the encrypted form of "Bob" in its
            // place.
            QCOMPARE(QByteArray::fromStdString(value), QByteArray("stored"));
        }
    }

    void noDataFolder() {
        QVERIFY(QDir(dataFolderPath()).removeRecursively());
        TestSupport::LogCapture log;
        // runUpgrade() also checks that the thread reports its end when it has nothing to work on.
        runUpgrade(kKey);
        QVERIFY(log.contains("[DB]"));
        QVERIFY(log.contains("no data folder"));
        QVERIFY(!QFileInfo::exists(dataFolderPath()));
    }

    // A write that fails part way (a full device) keeps the marker and the old database;
    // the next run rebuilds the new one from it.
    void failedWriteRetriedNextRun() {
        QMap<QByteArray, QByteArray> records = oldRecords();
        records.insert("big", plainValue(QByteArray(256 * 1024, 'b')));
        makeDb(oldPath("abc"), records);
        {
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            // By default SIGXFSZ ends the process; when ignored, a write past the limit fails with
            // an error that leveldb can return.
            const auto handler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = old;
            // The 256 KiB value cannot fit in a file of at most 64 KiB. Only the soft limit is
            // lowered, so it can be raised again below. It holds for the whole process, hence the
            // old database is made before it.
            limit.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            runUpgrade(kKey);
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, handler);
        }
        QVERIFY(QFileInfo::exists(oldPath("abc")));
        runUpgrade(kKey);
        QVERIFY(!QFileInfo::exists(oldPath("abc")));
        QVERIFY(DB::initDB("abc", kKey));
        QCOMPARE(DB::valueForKey("big").toByteArray(), QByteArray(256 * 1024, 'b'));
        QCOMPARE(DB::valueForKey("peer:name:bob").toString(), QString("Bob"));
        QVERIFY(!DB::valueForKey("upgrade:sync:flag").isValid());
        DB::closeDB();
    }

    // The old folder is removed without following a link inside it.
    void oldFolderLinksNotFollowed() {
        makeDb(oldPath("abc"), oldRecords());
        QTemporaryDir outside;
        QVERIFY(TestSupport::writeFileBytes(outside.path() + "/kept", "x"));
        // The link sits inside the old folder and points to a folder outside, whose file must
        // outlive the removal.
        QVERIFY(QFile::link(outside.path(), oldPath("abc") + "link"));
        runUpgrade(kKey);
        QVERIFY(!QFileInfo::exists(oldPath("abc")));
        QVERIFY(QFile::exists(outside.path() + "/kept"));
    }
};

QTEST_GUILESS_MAIN(TestDBUpgrade)
#include "tst_dbupgrade.moc"
