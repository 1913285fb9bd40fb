#include "core/types.h"
#include "crypto/EncryptManager.h"
#include "storage/dbkeys.h"
#include "storage/leveldbenv.h"
#include "storage/localdb.h"
#include "storage/localpaths.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest/QtTest>

#include <leveldb/db.h>
#include <leveldb/env.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

using namespace Local;

namespace {

const QByteArray kKey =
    QByteArray::fromHex("00112233445566778899aabbccddeeff0f1e2d3c4b5a69788796a5b4c3d2e1f0");
const QByteArray kOtherKey(32, '\x5a');

// Direct access to a closed database folder, past our code.
struct RawDB {
    explicit RawDB(const QString &path) {
        leveldb::Options options;
        leveldb::DB *raw = nullptr;
        ok = leveldb::DB::Open(options, QFile::encodeName(path).toStdString(), &raw).ok();
        db.reset(raw);
    }
    QByteArray get(const QByteArray &key) {
        std::string v;
        return db->Get(leveldb::ReadOptions(), key.toStdString(), &v).ok()
                   ? QByteArray::fromStdString(v)
                   : QByteArray();
    }
    void put(const char *key, const QByteArray &value) {
        db->Put(leveldb::WriteOptions(), key, value.toStdString());
    }
    bool ok = false;
    std::unique_ptr<leveldb::DB> db;
};

// A script beside this test, or a command run through the interpreter: the output, or the
// reason it failed.
QByteArray script(const char *name, const QStringList &args) {
    const TestSupport::PythonResult r =
        TestSupport::runPythonFile(TestSupport::sourceDir() + "/tests/storage/" + name, args);
    return r.ok ? r.output : "failed: " + r.error.toUtf8();
}

QByteArray opensslCommand(const QStringList &args, const QByteArray &input) {
    const TestSupport::PythonResult r = TestSupport::runPython(
        "import subprocess, sys\n"
        "sys.stdout.buffer.write(subprocess.run(['openssl'] + sys.argv[1:], check=True,\n"
        "    input=sys.stdin.buffer.read(), capture_output=True).stdout)",
        args, input);
    return r.ok ? r.output : "failed: " + r.error.toUtf8();
}

} // namespace

class TestLocalDB : public QObject {
    Q_OBJECT

    InitOpenSSL openssl;
    std::unique_ptr<TestSupport::TempWorkingDir> dir;

    void reopen(const QString &name = QStringLiteral("abc")) {
        DB::closeDB();
        QVERIFY(DB::initDB(name, kKey));
    }

private slots:
    void init() {
        dir = std::make_unique<TestSupport::TempWorkingDir>();
        QVERIFY(dir->isValid());
    }
    void cleanup() {
        DB::closeDB();
        dir.reset();
    }

    void names_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("account folder") << DB::_dbName("abc") << QString("7C50D7C26079AC0C00");
        QTest::newRow("message folder")
            << DB::_dbName("abcmessage") << QString("02A302B273F3960800");
        QTest::newRow("first format, account")
            << DB::_oldDbName("abc") << QString("09100589C32DF40B");
        QTest::newRow("first format, message")
            << DB::_oldDbName("abcmessage") << QString("10F8078F34395D85");
        QTest::newRow("user folder") << userFolderName() << QString("D877F783D5D3EF8C");
        QTest::newRow("key 1") << toFilePart(1) << QString("1000000000000000");
        QTest::newRow("key 15") << toFilePart(15) << QString("F000000000000000");
        QTest::newRow("key digits")
            << toFilePart(0x0123456789ABCDEFull) << QString("FEDCBA9876543210");
    }
    void names() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void foldersAndVersionRecord() {
        QVERIFY(DB::initDB("abc", kKey));
        const QString info = dir->path() + "zdata/7C50D7C26079AC0C00/";
        const QString message = dir->path() + "zdata/02A302B273F3960800/";
        QCOMPARE(DB::infoDBPath("abc"), info);
        QCOMPARE(DB::messageDBPath("abc"), message);
        DB::closeDB();
        for (const QString &path : {info, message}) {
            RawDB raw(path);
            QVERIFY(raw.ok);
            QCOMPARE(raw.get(DB::Key::OrvoDBVersion), QByteArray("2.2.18"));
            raw.put(DB::Key::OrvoDBVersion, "older");
        }
        // A database that holds entries keeps its record.
        reopen();
        DB::closeDB();
        for (const QString &path : {info, message})
            QCOMPARE(RawDB(path).get(DB::Key::OrvoDBVersion), QByteArray("older"));
    }

    void roundTrip_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << QVariant(QStringLiteral("h\u00e9llo \u4f60\u597d"));
        QTest::newRow("empty text") << QVariant(QString(""));
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01\xff", 3));
        QTest::newRow("text list") << QVariant(QStringList{"u1", "", "u2_3"});
        QVariantMap map{{"a", 1}, {"b", QStringList{"x"}}, {"c", QVariantMap{{"d", true}}}};
        QTest::newRow("map") << QVariant(map);
        QTest::newRow("int") << QVariant(-7);
        QTest::newRow("uint64") << QVariant(quint64(0xFFFFFFFFFFFFFFFFull));
        QTest::newRow("date-time")
            << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 0, 1, 500), Qt::UTC));
        QTest::newRow("sixteen-byte multiple") << QVariant(QByteArray(7, 'x')); // 16 bytes
    }
    void roundTrip() {
        QFETCH(QVariant, value);
        reopen();
        QVERIFY(DB::setValueForKey("k", value));
        QVERIFY(DB::setMessageValueForKey("message:m1:content", value));
        reopen(); // from disk, not from any cache
        QCOMPARE(DB::valueForKey("k"), value);
        QCOMPARE(DB::messageValueForKey("message:m1:content"), value);
        QVERIFY(!DB::valueForKey("message:m1:content").isValid()); // the other database
    }

    // What a write stores is, byte for byte, the one-shot form (the data stream, then SM4
    // under the key) of the same value, for every kind of value, null and empty ones, long
    // values and keys past the ASCII range or past any short length, in both databases and
    // through a write batch; each reads back as written.
    void storedBytesAreTheStreamForm_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        const QString key = QStringLiteral("message:m1:content");
        QTest::newRow("text") << key << QVariant(QStringLiteral("h\u00e9llo \u4f60\u597d"));
        QTest::newRow("text past the BMP") << key << QVariant(QStringLiteral("a\U0001F600b"));
        QTest::newRow("empty text") << key << QVariant(QString(""));
        QTest::newRow("null text") << key << QVariant(QString());
        QTest::newRow("null text variant") << key << QVariant(QVariant::String);
        QTest::newRow("bytes") << key << QVariant(QByteArray("\x00\x01\xff", 3));
        QTest::newRow("bytes of 200") << key << QVariant(QByteArray(200, '\x5c'));
        QTest::newRow("empty bytes") << key << QVariant(QByteArray(""));
        QTest::newRow("null bytes") << key << QVariant(QByteArray());
        QTest::newRow("null bytes variant") << key << QVariant(QVariant::ByteArray);
        QTest::newRow("bytes to a whole block") << key << QVariant(QByteArray(7, 'x'));
        QTest::newRow("bytes past a block") << key << QVariant(QByteArray(8, 'x'));
        QTest::newRow("bytes of 100 KiB") << key << QVariant(QByteArray(100 * 1024, 'q'));
        QTest::newRow("true") << key << QVariant(true);
        QTest::newRow("false") << key << QVariant(false);
        QTest::newRow("null flag variant") << key << QVariant(QVariant::Bool);
        QTest::newRow("int") << key << QVariant(int(0x80000001));
        QTest::newRow("uint") << key << QVariant(0xFEDCBA98u);
        QTest::newRow("int64") << key << QVariant(qint64(-0x123456789abcdefll));
        QTest::newRow("uint64") << key << QVariant(quint64(0xFEDCBA9876543210ull));
        QTest::newRow("double") << key << QVariant(2.5);
        QTest::newRow("text list") << key << QVariant(QStringList{"u1", "", "u2_3"});
        QTest::newRow("invalid") << key << QVariant();
        QTest::newRow("key past ASCII")
            << QStringLiteral("user:\u00e9t\u00e9@x:name") << QVariant(QStringLiteral("v"));
        QTest::newRow("long key") << QString(300, QLatin1Char('k')) << QVariant(7);
    }
    void storedBytesAreTheStreamForm() {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        const QByteArray expected = DB::encodeValue(value, kKey);
        QVERIFY(!expected.isEmpty());
        reopen();
        QVERIFY(DB::setValueForKey(key, value));
        {
            DB::MessageWriteBatch batch;
            QVERIFY(DB::setMessageValueForKey(key, value));
            QVERIFY(batch.commit());
        }
        QVERIFY(DB::setMessageValueForKey(key + "2", value));
        DB::closeDB();
        const QByteArray utf8 = key.toUtf8();
        QCOMPARE(RawDB(DB::infoDBPath("abc")).get(utf8).toHex(), expected.toHex());
        RawDB message(DB::messageDBPath("abc"));
        QCOMPARE(message.get(utf8).toHex(), expected.toHex());
        QCOMPARE(message.get(utf8 + "2").toHex(), expected.toHex());
        message.db.reset();
        reopen();
        QCOMPARE(DB::valueForKey(key), value);
        QCOMPARE(DB::messageValueForKey(key), value);
    }

    void cache_data() {
        // Steps on one key that holds "old": R cached read, r plain read, W write "new",
        // D removal.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("cached");
        QTest::newRow("cached read fills") << QString("R") << true;
        QTest::newRow("plain read does not") << QString("r") << false;
        QTest::newRow("write never adds") << QString("W") << false;
        QTest::newRow("write refreshes") << QString("RW") << true;
        QTest::newRow("plain read keeps") << QString("Rr") << true;
        QTest::newRow("removal drops") << QString("RD") << false;
        QTest::newRow("write after removal") << QString("RDW") << false;
    }
    void cache() {
        QFETCH(QString, steps);
        QFETCH(bool, cached);
        reopen();
        QVERIFY(DB::setValueForKey("k", "old"));
        QString expected = "old";
        for (QChar step : steps) {
            switch (step.toLatin1()) {
            case 'R': QCOMPARE(DB::valueForKey("k", true).toString(), expected); break;
            case 'r': QCOMPARE(DB::valueForKey("k", false).toString(), expected); break;
            case 'W':
                QVERIFY(DB::setValueForKey("k", "new"));
                expected = "new";
                break;
            case 'D':
                QVERIFY(DB::removeKey("k"));
                expected.clear();
                break;
            }
        }
        QCOMPARE(DB::cacheContains("k"), cached);
        // A cached read never returns an older value than the last write.
        QCOMPARE(DB::valueForKey("k", true).toString(), expected);
    }

    void damagedValues_data() {
        QTest::addColumn<QByteArray>("stored");
        // Well-formed SM4 under the right key around a damaged serialised value.
        const auto sealed = [](const QByteArray &plain) {
            QByteArray cipher;
            return EncryptManager::encryptHead_ECDH(plain, cipher, kKey) ? cipher : QByteArray();
        };
        const auto serialised = [](auto... parts) {
            QByteArray out;
            QDataStream s(&out, QIODevice::WriteOnly);
            (s << ... << parts);
            return out;
        };
        const quint32 huge = 0x7FFFFFFF;
        QTest::newRow("not a multiple of 16") << QByteArray(17, 'x');
        QTest::newRow("other key") << DB::encodeValue(QStringLiteral("abc"), kOtherKey);
        QTest::newRow("bad padding") << sealed("abc").replace(15, 1, "\x55");
        // A type that needs a GUI application to exist.
        QTest::newRow("GUI type") << sealed(
            serialised(quint32(QMetaType::QPixmap), qint8(0), QByteArray(32, 'p')));
        // Counts that the toolkit would reserve before finding the bytes missing.
        QTest::newRow("text list count")
            << sealed(serialised(quint32(QMetaType::QStringList), qint8(0), huge));
        QTest::newRow("list count in a map")
            << sealed(serialised(quint32(QMetaType::QVariantMap), qint8(0), quint32(1),
                                 QString("k"), quint32(QMetaType::QVariantList), qint8(0), huge));
        QTest::newRow("truncated")
            << sealed(serialised(QVariant(QStringList{"a", "bc"})).chopped(3));
    }
    void damagedValues() {
        QFETCH(QByteArray, stored);
        reopen();
        DB::closeDB();
        RawDB(DB::infoDBPath("abc")).put("k", stored);
        reopen();
        QVERIFY(!DB::valueForKey("k", true).isValid());
        QVERIFY(!DB::cacheContains("k"));
        DB::closeDB();
        QCOMPARE(RawDB(DB::infoDBPath("abc")).get("k"), stored); // left in place
        reopen();
        QVERIFY(DB::setValueForKey("k", 5));
        QCOMPARE(DB::valueForKey("k"), QVariant(5));
    }

    // An empty key text, a closed database or a database key of the wrong size: reads are
    // invalid and writes and removals fail, on both databases.
    void refusals_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty key text") << QString("open") << QString("");
        QTest::newRow("null key text") << QString("open") << QString();
        QTest::newRow("closed") << QString("closed") << QString("k");
        QTest::newRow("empty database key") << QString("no key") << QString("k");
        QTest::newRow("short database key") << QString("short key") << QString("k");
    }
    void refusals() {
        QFETCH(QString, state);
        QFETCH(QString, key);
        reopen();
        QVERIFY(DB::setValueForKey("k", 1));
        QVERIFY(DB::setMessageValueForKey("k", 1));
        if (state == "closed") DB::closeDB();
        if (state == "no key") QVERIFY(DB::initDB("abc", QByteArray()));
        if (state == "short key") QVERIFY(DB::initDB("abc", kKey.left(31)));
        QVERIFY(!DB::valueForKey(key, true).isValid());
        QVERIFY(!DB::messageValueForKey(key, true).isValid());
        QVERIFY(!DB::setValueForKey(key, 2));
        QVERIFY(!DB::setMessageValueForKey(key, 2));
        QVERIFY(!DB::removeKey(key));
        QVERIFY(!DB::removeMessageKey(key));
        reopen();
        QCOMPARE(DB::valueForKey("k"), QVariant(1)); // untouched
        QCOMPARE(DB::messageValueForKey("k"), QVariant(1));
    }

    void removeAbsentKeySucceeds() {
        reopen();
        QVERIFY(DB::removeKey("never"));
        QVERIFY(DB::removeMessageKey("never"));
    }

    // Databases written before values were stored uncompressed hold snappy blocks: equal
    // values encrypt to equal bytes, so leveldb compressed them. They still read.
    void compressedTablesStillRead() {
        reopen();
        const QString text(300, QLatin1Char('x'));
        for (int i = 0; i < 400; ++i)
            QVERIFY(DB::setMessageValueForKey(QStringLiteral("message:%1:content").arg(i), text));
        DB::closeDB();
        {
            RawDB raw(DB::messageDBPath("abc"));
            QVERIFY(raw.ok);
            raw.db->CompactRange(nullptr, nullptr);
        }
        qint64 tables = 0;
        for (const QFileInfo &f :
             QDir(DB::messageDBPath("abc")).entryInfoList({QStringLiteral("*.ldb")}, QDir::Files))
            tables += f.size();
        QVERIFY2(tables > 0 && tables < 400 * 300, qPrintable(QString::number(tables)));
        reopen();
        for (int i = 0; i < 400; ++i)
            QCOMPARE(DB::messageValueForKey(QStringLiteral("message:%1:content").arg(i)),
                     QVariant(text));
        QVERIFY(DB::setMessageValueForKey(QStringLiteral("message:0:content"), 7));
        reopen();
        QCOMPARE(DB::messageValueForKey(QStringLiteral("message:0:content")), QVariant(7));
    }

    // After a burst of writes the memory leveldb held of them goes to the tables: every value
    // still reads, in this session and the next, and the tables already written stay as they
    // were (only the new one joins them).
    void flushWritesFreesHeldWrites() {
        reopen();
        DB::flushWrites(); // what the open itself wrote
        const QStringList tablesBefore =
            QDir(DB::messageDBPath("abc")).entryList({QStringLiteral("*.ldb")}, QDir::Files);
        const QString text(500, QLatin1Char('y'));
        for (int i = 0; i < 2000; ++i)
            QVERIFY(DB::setMessageValueForKey(QStringLiteral("message:%1:content").arg(i), text));
        QVERIFY(DB::setValueForKey(QStringLiteral("k"), 5));
        const quint64 held = DB::heldWriteBytes();
        QVERIFY2(held > 1000 * 500, qPrintable(QString::number(held)));
        DB::flushWrites();
        QVERIFY2(DB::heldWriteBytes() < held / 10,
                 qPrintable(QString::number(DB::heldWriteBytes())));
        const QStringList tablesAfter =
            QDir(DB::messageDBPath("abc")).entryList({QStringLiteral("*.ldb")}, QDir::Files);
        for (const QString &table : tablesBefore) QVERIFY(tablesAfter.contains(table));
        QCOMPARE(tablesAfter.size(), tablesBefore.size() + 1);
        for (int i : {0, 999, 1999})
            QCOMPARE(DB::messageValueForKey(QStringLiteral("message:%1:content").arg(i)),
                     QVariant(text));
        reopen();
        QCOMPARE(DB::messageValueForKey(QStringLiteral("message:1999:content")), QVariant(text));
        QCOMPARE(DB::valueForKey(QStringLiteral("k")), QVariant(5));
        DB::closeDB();
        DB::flushWrites(); // closed: nothing to do
        QCOMPARE(DB::heldWriteBytes(), quint64(0));

        // A close while a flush runs (outside the lock) waits for it: the sanitizers would see
        // the flush use a closed database.
        reopen();
        for (int i = 0; i < 2000; ++i)
            QVERIFY(DB::setMessageValueForKey(QStringLiteral("message:%1:content").arg(i), text));
        std::thread flusher([] { DB::flushWrites(); });
        DB::closeDB();
        flusher.join();
        reopen();
        QCOMPARE(DB::messageValueForKey(QStringLiteral("message:1999:content")), QVariant(text));
    }

    void removeDB() {
        reopen();
        QVERIFY(DB::setValueForKey("k", 1));
        QVERIFY(!DB::removeDB("abc"));
        QVERIFY(QDir(DB::infoDBPath("abc")).exists());
        QCOMPARE(DB::valueForKey("k"), QVariant(1));
        DB::closeDB();
        QVERIFY(DB::removeDB("abc"));
        QVERIFY(!QDir(DB::infoDBPath("abc")).exists());
        QVERIFY(!QDir(DB::messageDBPath("abc")).exists());
        reopen(); // starts empty
        QVERIFY(!DB::valueForKey("k").isValid());
    }

    // Removing the account's data but the kept keys: a fresh account database holds their
    // values as stored (readable with the account's key), nothing else of either database
    // stays; nothing kept leaves no folder, and nothing is removed while open.
    void removeDBKeeping() {
        reopen();
        QVERIFY(DB::setValueForKey("chat:background", QByteArray("picture")));
        QVERIFY(DB::setValueForKey("peer:sorted", QStringList{"u2", "u1_3"}));
        QVERIFY(DB::setValueForKey("contacts", QStringList{"u2"}));
        QVERIFY(DB::setMessageValueForKey("message:m1:content", "text"));
        const QStringList kept{"chat:background", "peer:sorted", "absent"};
        QVERIFY(!DB::removeDBKeeping("abc", kept));
        QCOMPARE(DB::valueForKey("contacts"), QVariant(QStringList{"u2"}));
        DB::closeDB();
        QVERIFY(DB::removeDBKeeping("abc", kept));
        QVERIFY(!QDir(DB::messageDBPath("abc")).exists());
        reopen();
        QCOMPARE(DB::valueForKey("chat:background"), QVariant(QByteArray("picture")));
        QCOMPARE(DB::valueForKey("peer:sorted"), QVariant(QStringList{"u2", "u1_3"}));
        QVERIFY(!DB::valueForKey("absent").isValid());
        QVERIFY(!DB::valueForKey("contacts").isValid());
        QVERIFY(!DB::messageValueForKey("message:m1:content").isValid());
        DB::closeDB();
        QVERIFY(DB::removeDBKeeping("abc", {"contacts"}));
        QVERIFY(!QDir(DB::infoDBPath("abc")).exists());
        QVERIFY(!QDir(DB::messageDBPath("abc")).exists());
    }

    void initTwiceSwitchesCleanly() {
        QVERIFY(DB::initDB("abc", kKey));
        QVERIFY(DB::setValueForKey("k", "abc's"));
        QCOMPARE(DB::valueForKey("k", true).toString(), QString("abc's"));
        // Again on the open account: no second handle (leveldb would refuse its lock).
        QVERIFY(DB::initDB("abc", kKey));
        QVERIFY(!DB::cacheContains("k"));
        QCOMPARE(DB::valueForKey("k").toString(), QString("abc's"));
        // Another account while open: its own folders and key, no stale cache.
        QVERIFY(DB::valueForKey("k", true).isValid());
        QVERIFY(DB::initDB("xyz", kOtherKey));
        QVERIFY(!DB::valueForKey("k", true).isValid());
        QVERIFY(DB::setValueForKey("k", "xyz's"));
        reopen();
        QCOMPARE(DB::valueForKey("k").toString(), QString("abc's"));
    }

    // A database whose "CURRENT" file went missing is never started empty over its tables
    // (leveldb deletes the tables of a database it starts anew): the open is refused with the
    // open-failure line, every file stays, and the records are there once "CURRENT" is back.
    void missingCurrentRefused_data() {
        QTest::addColumn<bool>("message");
        QTest::newRow("account database") << false;
        QTest::newRow("message database") << true;
    }
    void missingCurrentRefused() {
        QFETCH(bool, message);
        reopen();
        for (int i = 0; i < 200; ++i)
            QVERIFY(message ? DB::setMessageValueForKey(QString("m:%1").arg(i), i)
                            : DB::setValueForKey(QString("k:%1").arg(i), i));
        DB::closeDB();
        const QString path = message ? DB::messageDBPath("abc") : DB::infoDBPath("abc");
        {
            RawDB raw(path);
            QVERIFY(raw.ok);
            raw.db->CompactRange(nullptr, nullptr);
        }
        const QDir folder(path);
        QVERIFY(!folder.entryList({"*.ldb"}, QDir::Files).isEmpty());
        const QByteArray current = TestSupport::readFileBytes(folder.filePath("CURRENT"));
        QVERIFY(QFile::remove(folder.filePath("CURRENT")));
        const QStringList before = folder.entryList(QDir::Files, QDir::Name);

        TestSupport::LogCapture log;
        QVERIFY(!DB::initDB("abc", kKey));
        QVERIFY2(
            log.contains(QString("open %1 db file failed: ").arg(message ? "message" : "info")),
            qPrintable(log.text()));
        DB::closeDB();
        QStringList after = folder.entryList(QDir::Files, QDir::Name);
        after.removeAll("LOG");
        after.removeAll("LOG.old");
        after.removeAll("LOCK");
        QStringList expected = before;
        expected.removeAll("LOG");
        expected.removeAll("LOG.old");
        expected.removeAll("LOCK");
        QCOMPARE(after, expected);

        QVERIFY(TestSupport::writeFileBytes(folder.filePath("CURRENT"), current));
        reopen();
        QCOMPARE(message ? DB::messageValueForKey("m:199", false).toInt()
                         : DB::valueForKey("k:199").toInt(),
                 199);
    }

    void messageDatabaseFailsToOpen() {
        // A file where the message database's folder belongs.
        QVERIFY(QDir().mkpath(dir->path() + "zdata"));
        QFile blocker(DB::messageDBPath("abc").chopped(1));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TestSupport::LogCapture log;
        QVERIFY(!DB::initDB("abc", kKey));
        QVERIFY(log.contains("open message db file failed: "));
        QVERIFY(DB::isOpen()); // the account database, without a key
        QVERIFY(!DB::setValueForKey("k", 1));
        QVERIFY(!DB::valueForKey(DB::Key::OrvoDBVersion).isValid());
        DB::closeDB();
        QVERIFY(!DB::isOpen());
    }

    // Threads read and write while the databases are closed and opened again under them:
    // every read gives the thread's own value or nothing, and no handle is used after close.
    void threadsAcrossReopen() {
        reopen();
        std::atomic<int> wrong{0}, running{4};
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            threads << QThread::create([t, &wrong, &running] {
                const QString key = QStringLiteral("thread:%1").arg(t);
                for (int i = 0; i < 1500; ++i) {
                    (void)DB::setValueForKey(key, i);
                    const QVariant v = DB::valueForKey(key, i % 2);
                    if (v.isValid() && v.toInt() > i) ++wrong;
                    (void)DB::removeKey(key + QStringLiteral(":gone"));
                }
                --running;
            });
            threads.last()->start();
        }
        // A bounded number of reopens, each leaving the threads a turn at the lock: a loop
        // that reopens until they end can hold the lock so often that they hardly run.
        int reopened = 0;
        while (running.load() > 0 && reopened < 200) {
            DB::closeDB();
            QThread::yieldCurrentThread();
            QVERIFY(DB::initDB("abc", kKey));
            ++reopened;
            QThread::yieldCurrentThread();
        }
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        QCOMPARE(wrong.load(), 0);
        QVERIFY(reopened > 0);
    }

    // A value that does not decrypt under the account's key is read as none and logged once
    // per key, by the key's pattern: neither the value nor the key's identifiers reach the
    // log. A stored invalid value is a value, and logs nothing.
    void undecryptableValueLogged_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("message property") << "message:3f2a-uid-77:content"
                                          << "message:*:content";
        QTest::newRow("user property") << "user:u1001:nickname"
                                       << "user:*:nickname";
        QTest::newRow("user settings") << "user:settings:u1001@corp.example"
                                       << "user:settings:*";
        QTest::newRow("sequence index") << "message:peer:u1002:42"
                                        << "message:peer:*:*";
        QTest::newRow("file key") << "localfilekey::f9e8d7"
                                  << "localfilekey::*";
        QTest::newRow("fixed key") << "contacts"
                                   << "contacts";
        QTest::newRow("unknown shape") << "zq7:u1003"
                                       << "(a key of no known shape, 9 characters)";
    }
    void undecryptableValueLogged() {
        QFETCH(QString, key);
        QFETCH(QString, pattern);
        DB::closeDB();
        QVERIFY(DB::initDB("abc", kOtherKey));
        QVERIFY(DB::setValueForKey(key, QStringLiteral("visible-value-text")));
        reopen();
        QVERIFY(DB::setValueForKey(QStringLiteral("user:u1001:none"), QVariant()));
        TestSupport::LogCapture log;
        QVERIFY(!DB::valueForKey(key, true).isValid());
        QVERIFY(!DB::valueForKey(key, false).isValid());
        QVERIFY(!DB::valueForKey(QStringLiteral("user:u1001:none")).isValid());
        const QStringList lines = log.lines().filter("does not decrypt");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("stored value of %1 (").arg(pattern)),
                 qPrintable(lines.first()));
        QVERIFY(lines.first().contains(" E "));
        const QString text = log.text();
        QVERIFY(!text.contains("visible-value-text"));
        for (const char *secret : {"3f2a", "u1001", "u1002", "corp.example", "f9e8d7", "u1003"})
            QVERIFY2(!text.contains(QLatin1String(secret)), secret);
        // Opened again, a failing key is told again once.
        reopen();
        QVERIFY(!DB::valueForKey(key).isValid());
        QCOMPARE(log.lines().filter("does not decrypt").size(), 2);
    }

    void nothingSecretLogged() {
        TestSupport::LogCapture log;
        reopen();
        QVERIFY(DB::setValueForKey("k", "visible-value-text"));
        QCOMPARE(DB::valueForKey("k").toString(), QString("visible-value-text"));
        const QString text = log.text();
        QVERIFY(text.contains("init db, headkey length:32"));
        QVERIFY(text.contains("init db path:"));
        QVERIFY(!text.contains(QString::fromLatin1(kKey.toHex()), Qt::CaseInsensitive));
        QVERIFY(!text.contains("visible-value-text"));
    }

    // Table files are read, never mapped: a mapping stays resident once read, and the
    // account database holds every contact's key bundle.
    void tablesAreReadNotMapped() {
        reopen();
        const auto value = [](int i) {
            return QByteArray(QByteArray(1000, char('a' + i % 26)) + QByteArray::number(i));
        };
        for (int i = 0; i < 300; ++i) {
            QVERIFY(DB::setValueForKey(QString("user:u%1:keyBundle").arg(i), value(i)));
            QVERIFY(DB::setMessageValueForKey(QString("m:%1").arg(i), value(i)));
        }
        reopen(); // each database's log becomes a table file
        QStringList tables;
        QDirIterator it(dir->path(), {"*.ldb"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) tables << it.next();
        QVERIFY(tables.size() >= 2);
        for (int i = 0; i < 300; ++i) {
            QCOMPARE(DB::valueForKey(QString("user:u%1:keyBundle").arg(i)).toByteArray(), value(i));
            QCOMPARE(DB::messageValueForKey(QString("m:%1").arg(i)).toByteArray(), value(i));
        }
        QCOMPARE(DB::valuesUnderPrefix("user:u7:", {"keyBundle"}).value("user:u7:keyBundle"),
                 QVariant(value(7)));
        QFile maps("/proc/self/maps");
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        for (const QString &table : tables)
            QVERIFY2(!mapped.contains(QFile::encodeName(table)), qPrintable(table));
    }

    void unmappedEnvReads_data() {
        QTest::addColumn<quint64>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray file = "0123456789abcdefghij";
        QTest::newRow("inside") << quint64(3) << 5 << file.mid(3, 5);
        QTest::newRow("whole") << quint64(0) << 20 << file;
        QTest::newRow("across the end") << quint64(15) << 10 << file.mid(15);
        QTest::newRow("past the end") << quint64(40) << 4 << QByteArray();
        QTest::newRow("nothing") << quint64(2) << 0 << QByteArray();
    }
    void unmappedEnvReads() {
        QFETCH(quint64, offset);
        QFETCH(int, length);
        QFETCH(QByteArray, expected);
        const std::string name = QFile::encodeName(dir->path() + "table.ldb").toStdString();
        QFile out(QFile::decodeName(name.c_str()));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write("0123456789abcdefghij") == 20);
        out.close();
        leveldb::Env *env = unmappedLevelDbEnv();
        leveldb::RandomAccessFile *raw = nullptr;
        QVERIFY(env->NewRandomAccessFile(name, &raw).ok());
        std::unique_ptr<leveldb::RandomAccessFile> file(raw);
        std::string scratch(size_t(length) + 1, '\0');
        leveldb::Slice got;
        QVERIFY(file->Read(offset, size_t(length), &got, scratch.data()).ok());
        QCOMPARE(QByteArray(got.data(), int(got.size())), expected);
        // A missing table is "not found", as leveldb's own environment says, so that it
        // tries the older ".sst" name.
        raw = nullptr;
        QVERIFY(env->NewRandomAccessFile(name + ".gone", &raw).IsNotFound());
        QVERIFY(!raw);
    }

    // plyvel reads both folders; openssl's SM4 turns a stored value back into its bytes.
    void externalReaders() {
        reopen();
        QVERIFY(DB::setValueForKey("k", QStringLiteral("abc")));
        QVERIFY(DB::setMessageValueForKey("message:m1:content", QStringLiteral("abc")));
        DB::closeDB();
        QByteArray storedInfo, storedMessage;
        for (const QString &path : {DB::infoDBPath("abc"), DB::messageDBPath("abc")}) {
            const QByteArray out = script("leveldb_dump.py", {path});
            const QJsonObject records = QJsonDocument::fromJson(out).object();
            QVERIFY2(!records.isEmpty(), out.constData());
            QCOMPARE(records.size(), 2);
            QCOMPARE(QByteArray::fromHex(
                         records.value(QString::fromLatin1(QByteArray("orvo:db:version").toHex()))
                             .toString()
                             .toLatin1()),
                     QByteArray("2.2.18"));
            const QByteArray k =
                path == DB::infoDBPath("abc") ? QByteArray("k") : QByteArray("message:m1:content");
            const QByteArray stored = QByteArray::fromHex(
                records.value(QString::fromLatin1(k.toHex())).toString().toLatin1());
            (path == DB::infoDBPath("abc") ? storedInfo : storedMessage) = stored;
        }
        QCOMPARE(storedInfo.size(), 16);
        QCOMPARE(storedMessage, storedInfo); // one key and IV for every value
        const QStringList sm4{"enc",
                              "-d",
                              "-sm4-cbc",
                              "-K",
                              QString::fromLatin1(kKey.left(16).toHex()),
                              "-iv",
                              QString::fromLatin1(kKey.mid(16).toHex())};
        const QByteArray expected = QByteArray::fromHex("0000000a00000000060061006200"
                                                        "63");
        QCOMPARE(opensslCommand(sm4, storedInfo).toHex(), expected.toHex());
        QCOMPARE(opensslCommand(sm4 + QStringList{"-nopad"}, storedInfo).toHex(),
                 QByteArray(expected + '\x01').toHex());
    }
    // A message write batch lands whole at its commit or not at all. Meanwhile the batch's
    // own thread reads what it gathered, every other thread the database as it was; a
    // cached key takes the committed value. A failed write in the batch, a batch dropped
    // without commit and a database reopened under it leave nothing of the batch behind.
    void messageBatch_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("landed");
        QTest::newRow("committed") << QString("commit") << true;
        QTest::newRow("dropped") << QString("drop") << false;
        QTest::newRow("failed write") << QString("fail") << false;
        QTest::newRow("reopened") << QString("reopen") << false;
    }
    void messageBatch() {
        QFETCH(QString, end);
        QFETCH(bool, landed);
        reopen();
        QVERIFY(DB::setMessageValueForKey("m:kept", "old"));
        QVERIFY(DB::setMessageValueForKey("m:gone", "old"));
        QCOMPARE(DB::messageValueForKey("m:kept", true).toString(), QString("old"));
        QCOMPARE(DB::messageValueForKey("m:gone", true).toString(), QString("old"));
        const auto elsewhere = [](const char *key) {
            QVariant seen;
            std::unique_ptr<QThread> thread(
                QThread::create([&seen, key] { seen = DB::messageValueForKey(key); }));
            thread->start();
            thread->wait();
            return seen;
        };
        bool committed = false;
        {
            DB::MessageWriteBatch batch;
            QVERIFY(batch.gathering());
            for (int i = 0; i < 50; ++i)
                QVERIFY(DB::setMessageValueForKey(QStringLiteral("m:%1").arg(i), i));
            QVERIFY(DB::setMessageValueForKey("m:kept", "new"));
            QVERIFY(DB::removeMessageKey("m:gone"));
            QCOMPARE(DB::messageValueForKey("m:49").toInt(), 49);
            QCOMPARE(DB::messageValueForKey("m:kept", true).toString(), QString("new"));
            QVERIFY(!DB::messageValueForKey("m:gone").isValid());
            QVERIFY(!elsewhere("m:49").isValid());
            QCOMPARE(elsewhere("m:kept").toString(), QString("old"));
            QCOMPARE(elsewhere("m:gone").toString(), QString("old"));
            // The account database is not gathered.
            QVERIFY(DB::setValueForKey("info", 1));
            QCOMPARE(elsewhere("info"), QVariant());
            if (end == "fail") QVERIFY(!DB::setMessageValueForKey(QString(), 1));
            if (end == "reopen") {
                DB::closeDB();
                QVERIFY(DB::initDB("abc", kKey));
            }
            if (end != "drop") committed = batch.commit();
        }
        QCOMPARE(committed, landed);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(DB::messageValueForKey(QStringLiteral("m:%1").arg(i)).isValid(), landed);
        QCOMPARE(DB::messageValueForKey("m:kept", true).toString(),
                 QString(landed ? "new" : "old"));
        QCOMPARE(DB::messageValueForKey("m:gone").isValid(), !landed);
        QCOMPARE(DB::messageValueForKey("m:gone", true).isValid(), !landed);
        // After the batch the thread writes straight through again.
        QVERIFY(DB::setMessageValueForKey("m:after", 1));
        QCOMPARE(elsewhere("m:after").toInt(), 1);
        reopen();
        QCOMPARE(DB::messageValueForKey("m:49").isValid(), landed);
    }

    // Writes given for the commit run once for each key, the last given for it, as the batch
    // commits (what they read then is what lands), and land with the batch, a removal among
    // them. A dropped or failed batch lands none of it, and without a batch of this thread
    // (none open, another thread's, the account's) nothing is taken.
    void writesAtCommit_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("landed");
        QTest::newRow("committed") << QString("commit") << true;
        QTest::newRow("dropped") << QString("drop") << false;
        QTest::newRow("failed write") << QString("fail") << false;
    }
    void writesAtCommit() {
        QFETCH(QString, end);
        QFETCH(bool, landed);
        reopen();
        QVERIFY(DB::setMessageValueForKey("m:record", "old"));
        QVERIFY(DB::setMessageValueForKey("m:part", "old"));
        int firstCalls = 0, lastCalls = 0, source = 1;
        const auto write = [&source](int *calls) {
            return [calls, &source] {
                ++*calls;
                (void)DB::setMessageValueForKey("m:record", source);
                (void)DB::removeMessageKey("m:part");
            };
        };
        QVERIFY(!DB::writeAtCommit("m:record", write(&firstCalls)));
        {
            DB::AccountWriteBatch account;
            QVERIFY(account.gathering());
            QVERIFY(!DB::writeAtCommit("m:record", write(&firstCalls)));
            QVERIFY(account.commit());
        }
        bool committed = false;
        {
            DB::MessageWriteBatch batch;
            bool elsewhere = true;
            std::unique_ptr<QThread> thread(QThread::create(
                [&] { elsewhere = DB::writeAtCommit("m:record", write(&firstCalls)); }));
            thread->start();
            thread->wait();
            QVERIFY(!elsewhere);
            QVERIFY(DB::writeAtCommit("m:record", write(&firstCalls)));
            QVERIFY(DB::writeAtCommit("m:record", write(&lastCalls)));
            QVERIFY(DB::setMessageValueForKey("m:page", 7));
            source = 2;
            QCOMPARE(DB::messageValueForKey("m:record").toString(), QString("old"));
            if (end == "fail") QVERIFY(!DB::setMessageValueForKey(QString(), 1));
            if (end != "drop") committed = batch.commit();
        }
        QCOMPARE(committed, landed);
        QCOMPARE(firstCalls, 0);
        QCOMPARE(lastCalls, end == "drop" ? 0 : 1);
        reopen();
        QCOMPARE(DB::messageValueForKey("m:record").toString(), QString(landed ? "2" : "old"));
        QCOMPARE(DB::messageValueForKey("m:part").isValid(), !landed);
        QCOMPARE(DB::messageValueForKey("m:page").isValid(), landed);
    }

    // Reading many keys of one object in one pass gives what a read of each key gives: only
    // the asked names under that very prefix (not a longer identifier's, nor keys beyond the
    // names), nothing for an absent or undecryptable value, and within the thread's open
    // batch its pending writes and removals; a closed database gives nothing.
    void valuesUnderPrefixReadAsEachKey() {
        reopen();
        DB::closeDB();
        QVERIFY(DB::initDB("abc", kOtherKey));
        QVERIFY(DB::setValueForKey("user:a1:foreign", "other key"));
        reopen();
        QVERIFY(DB::setValueForKey("user:a1:nickname", "Ann"));
        QVERIFY(DB::setValueForKey("user:a1:age", 7));
        QVERIFY(DB::setValueForKey("user:a1:member:x:last", "not asked"));
        QVERIFY(DB::setValueForKey("user:a10:nickname", "longer id"));
        QVERIFY(DB::setValueForKey("user:a0:age", 3));
        const QStringList names{"nickname", "age", "missing", "foreign", "member:x"};
        const auto eachKey = [&names](auto readOne) {
            QHash<QString, QVariant> values;
            for (const QString &name : names) {
                const QVariant v = readOne("user:a1:" + name);
                if (v.isValid()) values.insert("user:a1:" + name, v);
            }
            return values;
        };
        const QHash<QString, QVariant> info = DB::valuesUnderPrefix("user:a1:", names);
        QCOMPARE(info.size(), 2);
        QCOMPARE(info, eachKey([](const QString &k) { return DB::valueForKey(k); }));
        QCOMPARE(info.value("user:a1:nickname").toString(), QString("Ann"));
        QVERIFY(DB::messageValuesUnderPrefix("user:a1:", names).isEmpty());

        QVERIFY(DB::setMessageValueForKey("user:a1:nickname", "stored"));
        QVERIFY(DB::setMessageValueForKey("user:a1:age", 1));
        {
            DB::MessageWriteBatch batch;
            QVERIFY(DB::setMessageValueForKey("user:a1:nickname", "pending"));
            QVERIFY(DB::setMessageValueForKey("user:a1:missing", "added"));
            QVERIFY(DB::removeMessageKey("user:a1:age"));
            const QHash<QString, QVariant> pending =
                DB::messageValuesUnderPrefix("user:a1:", names);
            QCOMPARE(pending, eachKey([](const QString &k) { return DB::messageValueForKey(k); }));
            QCOMPARE(pending.value("user:a1:nickname").toString(), QString("pending"));
            QVERIFY(!pending.contains("user:a1:age"));
        }
        DB::closeDB();
        QVERIFY(DB::valuesUnderPrefix("user:a1:", names).isEmpty());
    }

    // An object the store holds nothing of but the thread's open batch gathered is read from
    // the batch: each of its keys, a name holding ':' as well, whatever other objects were
    // gathered in between; an identifier that only starts the same finds nothing.
    void valuesUnderPrefixOfGatheredObjects() {
        reopen();
        DB::AccountWriteBatch batch;
        QVERIFY(batch.gathering());
        QVERIFY(DB::setValueForKey("user:b1:nickname", "Bea"));
        QVERIFY(DB::setValueForKey("user:b2:nickname", "Bo"));
        QVERIFY(DB::setValueForKey("user:b1:age", 4));
        QVERIFY(DB::setValueForKey("user:b10:nickname", "longer id"));
        QVERIFY(DB::setValueForKey("user:b3:member:x", "deep"));
        QVERIFY(DB::removeKey("user:b4:nickname"));
        const QStringList names{"nickname", "age", "member:x"};
        const auto eachKey = [&names](const QString &prefix) {
            QHash<QString, QVariant> values;
            for (const QString &name : names) {
                const QVariant v = DB::valueForKey(prefix + name);
                if (v.isValid()) values.insert(prefix + name, v);
            }
            return values;
        };
        for (const char *prefix : {"user:b1:", "user:b2:", "user:b3:", "user:b4:", "user:b"}) {
            const QHash<QString, QVariant> values = DB::valuesUnderPrefix(prefix, names);
            QCOMPARE(values, eachKey(prefix));
        }
        QCOMPARE(DB::valuesUnderPrefix("user:b1:", names).size(), 2);
        QCOMPARE(DB::valuesUnderPrefix("user:b3:", names).value("user:b3:member:x").toString(),
                 QString("deep"));
        QVERIFY(DB::valuesUnderPrefix("user:b1", {":nickname"}).contains("user:b1:nickname"));
        QVERIFY(DB::valuesUnderPrefix("user:b5:", names).isEmpty());
    }

    // One value under a prefix can be left undecrypted: a stored form longer than one block is
    // left out and said to be there; a shorter one (6 bytes of a byte array at most), an
    // absent one and one the thread's open batch holds are read as ever; the others are read
    // as without it.
    void valuesUnderPrefixLeavesOneUnread_data() {
        QTest::addColumn<QVariant>("stored"); // invalid: none stored
        QTest::addColumn<bool>("inBatch");
        QTest::addColumn<bool>("leftUnread");
        QTest::newRow("long bytes") << QVariant(QByteArray(9000, 'k')) << false << true;
        QTest::newRow("seven bytes") << QVariant(QByteArray(7, 'k')) << false << true;
        QTest::newRow("six bytes") << QVariant(QByteArray(6, 'k')) << false << false;
        QTest::newRow("empty bytes") << QVariant(QByteArray()) << false << false;
        QTest::newRow("absent") << QVariant() << false << false;
        QTest::newRow("in the open batch") << QVariant(QByteArray(9000, 'k')) << true << false;
    }
    void valuesUnderPrefixLeavesOneUnread() {
        QFETCH(QVariant, stored);
        QFETCH(bool, inBatch);
        QFETCH(bool, leftUnread);
        reopen();
        QVERIFY(DB::setValueForKey("user:u1:nickname", "Ann"));
        if (stored.isValid()) QVERIFY(DB::setValueForKey("user:u1:keyBundle", stored));
        std::unique_ptr<DB::AccountWriteBatch> batch;
        if (inBatch) {
            batch = std::make_unique<DB::AccountWriteBatch>();
            QVERIFY(DB::setValueForKey("user:u1:keyBundle", QByteArray(20, 'p')));
        }
        const QStringList names{"nickname", "keyBundle"};
        bool unread = !leftUnread;
        const QHash<QString, QVariant> values =
            DB::valuesUnderPrefix("user:u1:", names, "keyBundle", &unread);
        QCOMPARE(unread, leftUnread);
        QCOMPARE(values.value("user:u1:nickname").toString(), QString("Ann"));
        QHash<QString, QVariant> whole = DB::valuesUnderPrefix("user:u1:", names);
        if (leftUnread) whole.remove("user:u1:keyBundle");
        QCOMPARE(values, whole);
        if (inBatch) QCOMPARE(values.value("user:u1:keyBundle").toByteArray(), QByteArray(20, 'p'));
    }

    // The account database's batch: this thread reads what it gathered, others the store as
    // it was, until the commit lands it all; the message database is not gathered, and a
    // message batch made meanwhile gathers nothing; a dropped batch writes nothing.
    void accountBatch() {
        reopen();
        QVERIFY(DB::setValueForKey("user:u2:nickname", "old"));
        const auto elsewhere = [](const char *key) {
            QVariant seen;
            std::unique_ptr<QThread> thread(
                QThread::create([&seen, key] { seen = DB::valueForKey(key); }));
            thread->start();
            thread->wait();
            return seen;
        };
        for (const bool commit : {false, true}) {
            {
                DB::AccountWriteBatch batch;
                QVERIFY(batch.gathering());
                QVERIFY(DB::setValueForKey("user:u2:nickname", "new"));
                QVERIFY(DB::setValueForKey("user:u2:keyBundle", QByteArray(9000, 'k')));
                QCOMPARE(DB::valueForKey("user:u2:nickname").toString(), QString("new"));
                QCOMPARE(DB::valuesUnderPrefix("user:u2:", {"nickname", "keyBundle"}).size(), 2);
                QCOMPARE(elsewhere("user:u2:nickname").toString(), QString("old"));
                QVERIFY(DB::setMessageValueForKey("m:straight", 3));
                QCOMPARE(DB::messageValueForKey("m:straight").toInt(), 3);
                DB::MessageWriteBatch messages;
                QVERIFY(!messages.gathering());
                if (commit) QVERIFY(batch.commit());
            }
            QCOMPARE(DB::valueForKey("user:u2:nickname").toString(),
                     QString(commit ? "new" : "old"));
            QCOMPARE(DB::valueForKey("user:u2:keyBundle").toByteArray().size(), commit ? 9000 : 0);
        }
        reopen();
        QCOMPARE(DB::valueForKey("user:u2:keyBundle").toByteArray(), QByteArray(9000, 'k'));
    }

    // A batch of megabytes (a first sign-in's friends with their key bundles) is encrypted in
    // runs on other threads while it gathers: what lands is still, key by key, the one-shot
    // form of the last value written, a key removed stays removed, a key written again after
    // its removal holds the later value; a batch whose databases were opened again meanwhile
    // lands nothing.
    void largeBatchLandsInWriteOrder_data() {
        QTest::addColumn<bool>("message");
        QTest::addColumn<bool>("reopen");
        QTest::newRow("account database") << false << false;
        QTest::newRow("message database") << true << false;
        QTest::newRow("reopened while gathering") << true << true;
    }
    void largeBatchLandsInWriteOrder() {
        QFETCH(bool, message);
        QFETCH(bool, reopen);
        const auto set = [message](const QString &key, const QVariant &value) {
            return message ? DB::setMessageValueForKey(key, value) : DB::setValueForKey(key, value);
        };
        const auto drop = [message](const QString &key) {
            return message ? DB::removeMessageKey(key) : DB::removeKey(key);
        };
        this->reopen();
        QVERIFY(set("k:removed", "old"));
        QVERIFY(set("k:back", "old"));
        QMap<QString, QVariant> landed;
        bool committed = false;
        {
            std::unique_ptr<DB::AccountWriteBatch> account;
            std::unique_ptr<DB::MessageWriteBatch> messages;
            if (message) messages = std::make_unique<DB::MessageWriteBatch>();
            else account = std::make_unique<DB::AccountWriteBatch>();
            for (int i = 0; i < 400; ++i) {
                const QString key = QStringLiteral("user:u%1:keyBundle").arg(i);
                const QVariant value(QByteArray(9000 + i, char('a' + i % 26)));
                QVERIFY(set(key, value));
                landed.insert(key, value);
                if (i == 10) QVERIFY(set("k:twice", "first"));
                if (i == 100) QVERIFY(drop("k:removed"));
                if (i == 150) QVERIFY(drop("k:back"));
                if (i == 300) {
                    QVERIFY(set("k:twice", QVariant(QStringList{"second", "value"})));
                    QVERIFY(set("k:back", 42));
                }
            }
            landed.insert("k:twice", QStringList{"second", "value"});
            landed.insert("k:back", 42);
            QCOMPARE(DB::valueForKey("user:u399:keyBundle").toByteArray().size(),
                     message ? 0 : 9399);
            if (reopen) this->reopen();
            committed = message ? messages->commit() : account->commit();
        }
        QCOMPARE(committed, !reopen);
        DB::closeDB();
        RawDB raw(message ? DB::messageDBPath("abc") : DB::infoDBPath("abc"));
        QVERIFY(raw.ok);
        for (auto it = landed.cbegin(); it != landed.cend(); ++it) {
            const QByteArray stored = raw.get(it.key().toUtf8());
            if (reopen && it.key() != "k:back") QVERIFY2(stored.isEmpty(), qPrintable(it.key()));
            else if (!reopen) QCOMPARE(stored.toHex(), DB::encodeValue(it.value(), kKey).toHex());
        }
        QCOMPARE(raw.get("k:removed").isEmpty(), !reopen);
        if (reopen) QCOMPARE(raw.get("k:back").toHex(), DB::encodeValue("old", kKey).toHex());
    }

    // Batches committed one after another, large and small, each land their own writes only:
    // a key removed straight through after a batch stays removed when the next one commits,
    // and each key holds the value its last batch wrote.
    void batchesInARowLandTheirOwnWrites_data() {
        QTest::addColumn<QList<int>>("sizes"); // keys of each batch, in order
        QTest::newRow("large, large, small, large") << QList<int>{300, 300, 2, 300};
        QTest::newRow("small, large, smaller") << QList<int>{3, 300, 1};
    }
    void batchesInARowLandTheirOwnWrites() {
        QFETCH(QList<int>, sizes);
        reopen();
        QMap<QString, QByteArray> expected;
        for (int b = 0; b < sizes.size(); ++b) {
            DB::AccountWriteBatch batch;
            for (int i = 0; i < sizes[b]; ++i) {
                const QString key = QStringLiteral("user:u%1:keyBundle").arg(i);
                const QByteArray value(9000 + i, char('a' + b));
                QVERIFY(DB::setValueForKey(key, value));
                expected.insert(key, value);
            }
            QVERIFY(batch.commit());
            // Removed after its batch: a later commit must not bring it back.
            const QString removed = QStringLiteral("user:u%1:keyBundle").arg(sizes[b] - 1);
            QVERIFY(DB::removeKey(removed));
            expected.remove(removed);
        }
        reopen();
        for (int i = 0; i < 300; ++i) {
            const QString key = QStringLiteral("user:u%1:keyBundle").arg(i);
            QCOMPARE(DB::valueForKey(key).toByteArray(), expected.value(key));
        }
    }

    // Only one batch gathers at a time: one made meanwhile, here or on another thread,
    // writes straight through, and its commit has nothing to do.
    void oneBatchAtATime() {
        reopen();
        auto outer = std::make_unique<DB::MessageWriteBatch>();
        QVERIFY(outer->gathering());
        bool otherGathering = true, otherCommitted = false;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            DB::MessageWriteBatch other;
            otherGathering = other.gathering();
            (void)DB::setMessageValueForKey("m:other", 1);
            otherCommitted = other.commit();
        }));
        thread->start();
        thread->wait();
        QVERIFY(!otherGathering && otherCommitted);
        QCOMPARE(DB::messageValueForKey("m:other").toInt(), 1);
        {
            DB::MessageWriteBatch inner;
            QVERIFY(!inner.gathering());
            QVERIFY(DB::setMessageValueForKey("m:inner", 2));
            QVERIFY(inner.commit());
        }
        // Writes of this thread while the outer batch is open are the outer batch's.
        QCOMPARE(DB::messageValueForKey("m:inner").toInt(), 2);
        outer.reset();
        QVERIFY(!DB::messageValueForKey("m:inner").isValid());
        QCOMPARE(DB::messageValueForKey("m:other").toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLocalDB)
#include "tst_localdb.moc"
