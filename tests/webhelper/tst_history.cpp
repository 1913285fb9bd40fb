#include "webhelper/WebFileManager.h"

#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "webhelper/WebFileItem.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {

const QString DbFolder = QStringLiteral("zdata/a3b5bad3867e6a4c09c063f4947ff7ae");

// Records what the history asks of the transfers. Like the real ones, it reports from inside
// the call: an empty target path fails at once, a cancel reports done with an empty path.
class FakeTransfers : public WebFileTransfers {
public:
    void start(const QString &key, const QString &url, const QString &path,
               WebFileTransferSink *sink) override {
        calls << QStringLiteral("start %1 %2 %3").arg(key, url, path);
        running.insert(key, sink);
        if (path.isEmpty()) sink->_downloadFailed(key);
    }
    void cancel(const QString &key) override {
        calls << QStringLiteral("cancel %1").arg(key);
        if (WebFileTransferSink *sink = running.take(key)) sink->_downloadFinished(key, QString());
    }
    void release(const QString &key) override {
        calls << QStringLiteral("release %1").arg(key);
        running.remove(key);
    }

    QStringList calls;
    QHash<QString, WebFileTransferSink *> running;
};

QJsonArray array(const QByteArray &json) { return QJsonDocument::fromJson(json).array(); }

QJsonObject stored(WebFileManager &manager, const QString &key) {
    return QJsonDocument::fromJson(
               manager._readDBValue(QStringLiteral("webfile:item:") + key).toByteArray())
        .object();
}

// Reads the database with plyvel and decodes the stored variants without Qt.
const char StoreReader[] = R"(
import json, plyvel, struct, sys
db = plyvel.DB(sys.argv[1])
out = {}
for k, v in db:
    kind, null = struct.unpack('>IB', v[:5])
    assert null == 0
    if kind == 11:
        n, = struct.unpack('>I', v[5:9]); pos = 9; strings = []
        for _ in range(n):
            size, = struct.unpack('>I', v[pos:pos + 4]); pos += 4
            strings.append(v[pos:pos + size].decode('utf-16-be')); pos += size
        assert pos == len(v)
        out[k.decode()] = strings
    elif kind == 12:
        n, = struct.unpack('>I', v[5:9])
        assert len(v) == 9 + n
        out[k.decode()] = v[9:].decode()
    else:
        out[k.decode()] = 'type %d' % kind
db.close()
print(json.dumps(out))
)";

} // namespace

class HistoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    FakeTransfers _transfers;
    std::unique_ptr<WebFileManager> _manager;

    WebFileManager &open() {
        _manager = std::make_unique<WebFileManager>(&_transfers);
        _manager->init();
        return *_manager;
    }

private slots:
    void init() {
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        _transfers = FakeTransfers();
    }
    void cleanup() {
        _manager.reset();
        _dir.reset();
    }

    void freshFolderAndStoredBytes() {
        WebFileManager &manager = open();
        QVERIFY(QFileInfo(_dir->path() + DbFolder).isDir());
        QCOMPARE(manager.fileStatusJson(0, 1000), QByteArray("[]"));
        const QString first =
            manager.addFile(QStringLiteral("http://h/a"), QString::fromUtf8("ä.txt"));
        QTest::qWait(2);
        const QString second =
            manager.addFile(QStringLiteral("http://h/a"), QString::fromUtf8("ä.txt"));
        QVERIFY(first != second);
        QCOMPARE(first.size(), 32);
        const QJsonArray list = array(manager.fileStatusJson(0, 1000));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].toObject().value("key").toString(), second);
        _manager.reset();

        const auto result =
            TestSupport::runPython(QString::fromLatin1(StoreReader), {_dir->path() + DbFolder});
        QVERIFY2(result.ok, qPrintable(result.error));
        const QJsonObject store = QJsonDocument::fromJson(result.output).object();
        QCOMPARE(store.value("webfile:list").toArray(), (QJsonArray{second, first}));
        const QString item = store.value(QStringLiteral("webfile:item:") + first).toString();
        const QJsonObject record = QJsonDocument::fromJson(item.toUtf8()).object();
        QVERIFY(!item.contains(QLatin1Char(' ')));
        QCOMPARE(record.keys(), (QStringList{"createTime", "fileSize", "name", "savedPath",
                                             "status", "updateTime", "url"}));
        QCOMPARE(record.value("name").toString(), QString::fromUtf8("ä.txt"));
        QCOMPARE(record.value("status").toInt(), 0);
        QCOMPARE(record.value("createTime"), record.value("updateTime"));
    }

    void transferRoad() {
        WebFileManager &manager = open();
        const QString key = manager.addFile(QStringLiteral("http://h/f"), QStringLiteral("f"));
        manager.downloadFile(key, QStringLiteral("/save/f"));
        QCOMPARE(_transfers.calls, QStringList{"start " + key + " http://h/f /save/f"});
        QCOMPARE(stored(manager, key).value("status").toInt(), 1);
        manager.downloadFile(key, QStringLiteral("/save/f")); // running: nothing
        QCOMPARE(_transfers.calls.size(), 1);

        manager._downloadOffset(key, 10, 100);
        QCOMPARE(stored(manager, key).value("fileSize").toInt(), 100);
        // Progress with the same total writes nothing: a marker value stays.
        QVERIFY(manager._writeDBValue("webfile:item:" + key, QByteArray(R"({"fileSize":1})")));
        manager._downloadOffset(key, 50, 100);
        QCOMPARE(stored(manager, key).value("fileSize").toInt(), 1);
        manager._downloadOffset(key, 60, 200);
        QCOMPARE(stored(manager, key).value("fileSize").toInt(), 200);
        const QJsonObject progress = array(manager.fileDownloadProcessJson({key}))[0].toObject();
        QCOMPARE(progress.value("downloadOffset").toInt(), 60);
        QCOMPARE(progress.value("status").toInt(), 1);

        QTemporaryDir saved;
        const QString path = saved.filePath(QStringLiteral("f"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        manager._downloadFinished(key, path);
        QCOMPARE(stored(manager, key).value("status").toInt(), 2);
        QCOMPARE(stored(manager, key).value("savedPath").toString(), path);
        QVERIFY(array(manager.fileStatusJson(0, 10))[0].toObject().value("fileExists").toBool());

        // A finished record is only revealed.
        QStringList revealed;
        WebFileManager::setRevealer([&](const QString &p) { revealed << p; });
        manager.downloadFile(key, QStringLiteral("/other"));
        manager.openFileFolder(key);
        WebFileManager::setRevealer(nullptr);
        QCOMPARE(revealed, (QStringList{path, path}));
        QCOMPARE(_transfers.calls.size(), 1);
        QVERIFY(QFile::remove(path));
        QVERIFY(!array(manager.fileStatusJson(0, 10))[0].toObject().value("fileExists").toBool());
    }

    void failureReleasesAndRestartDownloads() {
        WebFileManager &manager = open();
        const QString key = manager.addFile(QStringLiteral("u"), QStringLiteral("n"));
        // An empty target path fails from inside the start.
        manager.downloadFile(key, QString());
        QCOMPARE(stored(manager, key).value("status").toInt(), 3);
        QCOMPARE(_transfers.calls, (QStringList{"start " + key + " u ", "release " + key}));
        manager.downloadFile(key, QStringLiteral("/p"));
        QCOMPARE(_transfers.calls.last(), "start " + key + " u /p");
        QCOMPARE(manager.fileName(key), QStringLiteral("n"));
        QCOMPARE(manager.fileName(QStringLiteral("none")), QString());
    }

    void downloadingRecordReadsFailedAfterRestart() {
        QString key;
        {
            WebFileManager &manager = open();
            key = manager.addFile(QStringLiteral("u"), QStringLiteral("n"));
            manager.downloadFile(key, QStringLiteral("/p"));
            manager._downloadOffset(key, 7, 9);
        }
        _manager.reset();
        WebFileManager &manager = open();
        const QJsonObject entry = array(manager.fileStatusJson(0, 1000))[0].toObject();
        QCOMPARE(entry.value("status").toInt(), 3);
        QCOMPARE(entry.value("downloadOffset").toInt(), 0);
        QCOMPARE(entry.value("fileSize").toInt(), 9);
        QCOMPARE(
            array(manager.fileDownloadProcessJson({key}))[0].toObject().value("status").toInt(), 3);
    }

    void keysWithoutRecords() {
        WebFileManager &manager = open();
        const QString a = manager.addFile(QStringLiteral("u"), QStringLiteral("a"));
        QTest::qWait(2);
        const QString b = manager.addFile(QStringLiteral("u"), QStringLiteral("b"));
        _manager.reset();
        WebFileManager &reopened = open();
        QVERIFY(reopened._removeDBKey("webfile:item:" + a));
        // Progress in request order, unknown keys skipped and left in the list.
        const QJsonArray progress = array(reopened.fileDownloadProcessJson({b, a, "x", b}));
        QCOMPARE(progress.size(), 2);
        QCOMPARE(reopened._readDBValue("webfile:list").toStringList(), (QStringList{b, a}));
        // The list answer drops the key and stores the shortened list.
        const QJsonArray list = array(reopened.fileStatusJson(0, 1000));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].toObject().value("key").toString(), b);
        QCOMPARE(reopened._readDBValue("webfile:list").toStringList(), QStringList{b});
    }

    void deleteRunningDownload() {
        WebFileManager &manager = open();
        const QString key = manager.addFile(QStringLiteral("u"), QStringLiteral("n"));
        const QString other = manager.addFile(QStringLiteral("v"), QStringLiteral("m"));
        manager.downloadFile(key, QStringLiteral("/p"));
        // The cancel reports from inside the call; nothing may block.
        manager.deleteHistory(key);
        QCOMPARE(_transfers.calls.last(), "cancel " + key);
        QCOMPARE(manager._readDBValue("webfile:list").toStringList(), QStringList{other});
        QVERIFY(!manager._readDBValue("webfile:item:" + key).isValid());
        QCOMPARE(array(manager.fileStatusJson(0, 1000)).size(), 1);
        QCOMPARE(array(manager.fileDownloadProcessJson({key})).size(), 0);
    }

    void deleteAll() {
        WebFileManager &manager = open();
        const QString a = manager.addFile(QStringLiteral("u"), QStringLiteral("a"));
        QTest::qWait(2);
        const QString b = manager.addFile(QStringLiteral("u"), QStringLiteral("b"));
        manager.downloadFile(b, QStringLiteral("/p"));
        manager.deleteAllHistory();
        QVERIFY(_transfers.calls.contains("cancel " + a));
        QVERIFY(_transfers.calls.contains("cancel " + b));
        QCOMPARE(manager._readDBValue("webfile:list").toStringList(), QStringList());
        QVERIFY(!manager._readDBValue("webfile:item:" + a).isValid());
        QVERIFY(!manager._readDBValue("webfile:item:" + b).isValid());
        QCOMPARE(manager.fileStatusJson(0, 1000), QByteArray("[]"));
    }

    // A history whose "CURRENT" file went missing is never started empty over its files
    // (leveldb deletes what a database it starts anew does not name): the open is refused
    // with its line, the history lives in memory, no file is touched, and the records are
    // there once "CURRENT" is back.
    void missingCurrentRefused() {
        const QString key = open().addFile(QStringLiteral("http://h/a"), QStringLiteral("a"));
        _manager.reset();
        const QDir folder(_dir->path() + DbFolder);
        QFile currentFile(folder.filePath(QStringLiteral("CURRENT")));
        QVERIFY(currentFile.open(QIODevice::ReadOnly));
        const QByteArray current = currentFile.readAll();
        currentFile.close();
        QVERIFY(currentFile.remove());
        const auto files = [&folder] {
            QStringList names = folder.entryList(QDir::Files, QDir::Name);
            for (const char *own : {"LOG", "LOG.old", "LOCK"}) names.removeAll(QLatin1String(own));
            return names;
        };
        const QStringList before = files();
        {
            TestSupport::LogCapture log;
            WebFileManager &manager = open();
            QVERIFY(log.contains(QStringLiteral("open web file db failed: ")));
            QCOMPARE(manager.fileStatusJson(0, 1000), QByteArray("[]"));
            _manager.reset();
        }
        QCOMPARE(files(), before);
        QVERIFY(currentFile.open(QIODevice::WriteOnly));
        QCOMPARE(currentFile.write(current), qint64(current.size()));
        currentFile.close();
        const QJsonArray list = array(open().fileStatusJson(0, 1000));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].toObject().value("key").toString(), key);
    }

    // A stored number that is no whole number of the unsigned 64-bit range reads as 0, as in
    // the helper's list, and what was read is written back the same.
    void storedNumbers_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<quint64>("read");
        QTest::newRow("milliseconds") << QByteArray("1700000000000") << quint64(1700000000000);
        QTest::newRow("a fraction") << QByteArray("2.5") << quint64(2);
        QTest::newRow("negative") << QByteArray("-1") << quint64(0);
        QTest::newRow("past the range") << QByteArray("1e300") << quint64(0);
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << quint64(0);
        QTest::newRow("text") << QByteArray("\"5\"") << quint64(0);
    }
    void storedNumbers() {
        QFETCH(QByteArray, number);
        QFETCH(quint64, read);
        WebFileItem item(QStringLiteral("k"));
        item.fromJson("{\"createTime\":" + number + ",\"fileSize\":" + number + "}");
        QCOMPARE(item.createTime(), read);
        QCOMPARE(item.fileSize(), read);
        WebFileItem again(QStringLiteral("k"));
        again.fromJson(item.toJson());
        QCOMPARE(again.createTime(), read);
        QCOMPARE(again.toJson(), item.toJson());
    }

    // The store's values are a byte array or a list of texts; any other type, or a list whose
    // count the bytes cannot hold, reads as no value before Qt makes room for it.
    void storedValuesRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        const auto variant = [](quint32 type, const QByteArray &value) -> QByteArray {
            QByteArray bytes;
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream << type << qint8(0);
            return bytes + value;
        };
        const QByteArray k1 = QByteArray::fromHex("00000004006b0031");
        QTest::newRow("byte array") << variant(12, QByteArray::fromHex("00000002") + "{}") << true;
        QTest::newRow("list") << variant(11, QByteArray::fromHex("00000001") + k1) << true;
        QTest::newRow("list claiming 2^31-1 texts")
            << variant(11, QByteArray::fromHex("7fffffff") + k1) << false;
        QTest::newRow("a text") << variant(10, k1) << false;
        QTest::newRow("a picture")
            << variant(QMetaType::QImage, QByteArray::fromHex("00000001")) << false;
        QTest::newRow("cut short") << QByteArray::fromHex("0000000c00") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void storedValuesRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        const QVariant value = webFileStoreValue(bytes);
        QCOMPARE(value.isValid(), valid);
        if (valid) QCOMPARE(webFileStoreValue(webFileStoreBytes(value)), value);
    }

    // A value of another type in the store reads as none, with one log line that names its
    // key and size only.
    void refusedStoreValueLogged() {
        WebFileManager &manager = open();
        QVERIFY(manager._writeDBValue(QStringLiteral("webfile:item:k9"),
                                      QVariant(QStringLiteral("SECRET"))));
        TestSupport::LogCapture log;
        QVERIFY(!manager._readDBValue(QStringLiteral("webfile:item:k9")).isValid());
        QVERIFY(log.contains(QStringLiteral("web file db value of webfile:item:k9 refused: 21 "
                                            "bytes")));
        QVERIFY(!log.contains(QStringLiteral("SECRET")));
    }

    void unopenableFolderWorksInMemory() {
        QVERIFY(QDir().mkpath(_dir->path() + QStringLiteral("zdata")));
        QFile blocker(_dir->path() + DbFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TestSupport::LogCapture log;
        WebFileManager &manager = open();
        QVERIFY(log.contains(QStringLiteral("open web file db failed: ")));
        const QString key = manager.addFile(QStringLiteral("u"), QStringLiteral("n"));
        const QJsonArray list = array(manager.fileStatusJson(0, 1000));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].toObject().value("key").toString(), key);
        QVERIFY(!manager._readDBValue("webfile:list").isValid());
    }
};

QTEST_GUILESS_MAIN(HistoryTest)
#include "tst_history.moc"
