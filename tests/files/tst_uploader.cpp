// The upload front end: busy ids, request checks, how the results of several files make one
// report, progress, clear(), and one document through the manager to the object stand-in.
// Until the last test the manager is not started, so that its requests are refused and the
// test hands the results in itself.

#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/FileUploader.h"
#include "files/QNConf.h"
#include "protocol/DeploymentSettings.h"
#include "servers/ObjectStoreServer.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeCloudSessionServices.h"

#include <QtTest>

using TestSupport::FakeCloudSessionServices;
using TestSupport::LogCapture;

namespace {

struct Calls {
    QStringList done;
    QList<QPair<QString, quint64>> progress;
    QMap<QString, QString> keys;
    QMap<QString, qint64> bytes;

    FileUploadDone single() {
        return [this](bool ok, QString id, QString key, qint64 n) {
            done << QStringLiteral("%1 %2 %3 %4").arg(ok).arg(id, key).arg(n);
        };
    }
    FilesUploadDone files() {
        return [this](bool ok, QStringList ids, QMap<QString, QString> k, QMap<QString, qint64> b) {
            done << QStringLiteral("%1 %2").arg(ok).arg(ids.join(","));
            keys = k;
            bytes = b;
        };
    }
    FileUploadProgress onProgress() {
        return [this](QString id, quint64 n) { progress << qMakePair(id, n); };
    }
};

} // namespace

class UploaderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    QString _a, _b;

    QString file(const QString &name, int size) {
        const QString path = _dir->path() + name;
        return TestSupport::writeFileBytes(path, QByteArray(size, 'f')) ? path : QString();
    }

private slots:
    void initTestCase() {
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        _a = file("a.jpg", 700);
        _b = file("b.jpg", 90);
    }

    void busyIdsAreRefusedWithoutCallback() {
        FileUploader uploader;
        Calls first, second;
        LogCapture log;
        uploader.uploadAudio("u1", "v1", "k", _a, false, {}, first.single(), first.onProgress());
        uploader.uploadAudio("u1", "v1", "k", _a, false, {}, second.single(), second.onProgress());
        QVERIFY(!log.contains("id v1 has in uploading."));
        uploader.uploadDocument("u1", "d1", "k", _a, false, {}, first.single(), {});
        uploader.uploadDocument("u1", "d1", "k", _a, false, {}, second.single(), {});
        QVERIFY(log.contains("id d1 has in uploading."));
        uploader.fileTaskUploaded(CloudFileSucceed, _a, {"v1", "k"}, "s1");
        uploader.fileTaskUploaded(CloudFileUploadFailed, _a, {"d1", "k"}, {});
        QCOMPARE(first.done, QStringList({"1 v1 s1 700", "0 d1  0"}));
        QCOMPARE(second.done, QStringList());
        // Failures are logged as results too.
        QVERIFY(log.contains("upload task d1 success"));
    }

    void refusedRequests_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("paths");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no ids") << QStringList() << QStringList() << 0 << "0 ids, 0 keys, 0 paths";
        QTest::newRow("two keys for three paths")
            << QStringList{"x", "y", "z"} << QStringList{"1", "2"} << 3 << "3 ids, 2 keys, 3 paths";
    }
    void refusedRequests() {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, keys);
        QFETCH(int, paths);
        QFETCH(QString, warning);
        FileUploader uploader;
        Calls calls;
        LogCapture log;
        uploader.uploadImages("u1", ids, keys, QVector<QString>(paths, _a).toList(), false, {},
                              calls.files(), calls.onProgress());
        uploader.uploadAvatar("u1", ids, {}, calls.files(), calls.onProgress());
        QVERIFY(log.contains(warning));
        QVERIFY(log.contains(QStringLiteral("upload avatar failed, file path count 0, id count:%1")
                                 .arg(ids.size())));
        uploader.fileTaskUploaded(CloudFileSucceed, _a, {"x", "1"}, "s");
        QVERIFY(log.contains("result 0 with invalid task id x"));
        QCOMPARE(calls.done, QStringList());
    }

    // A photo and its thumbnail: each file's final size as progress, and done 300 ms after
    // the second result with both stored keys.
    void photoReportsAfterBothFiles() {
        FileUploader uploader;
        Calls calls;
        uploader.uploadImages("u1", {"m", "mthumb"}, {"km", "kt"}, {_a, _b}, true, "{}",
                              calls.files(), calls.onProgress());
        uploader.onUploadTaskProgress({"m", "km"}, 100);
        uploader.fileTaskUploaded(CloudFileSucceed, _a, {"m", "km"}, "sm");
        uploader.fileTaskUploaded(CloudFileSucceed, _b, {"mthumb", "kt"}, "st");
        QCOMPARE(calls.done, QStringList());
        QCOMPARE(calls.progress,
                 (QList<QPair<QString, quint64>>{{"m", 100}, {"m", 700}, {"mthumb", 90}}));
        QTRY_COMPARE(calls.done, QStringList({"1 m,mthumb"}));
        QCOMPARE(calls.keys, (QMap<QString, QString>{{"m", "sm"}, {"mthumb", "st"}}));
        QCOMPARE(calls.bytes, (QMap<QString, qint64>{{"m", 700}, {"mthumb", 90}}));
    }

    // The delayed report never reaches a callback after the front end is gone.
    void photoReportDiesWithTheUploader() {
        Calls calls;
        {
            FileUploader uploader;
            uploader.uploadImages("u1", {"g"}, {"kg"}, {_a}, false, {}, calls.files(), {});
            uploader.fileTaskUploaded(CloudFileSucceed, _a, {"g", "kg"}, "sg");
        }
        QTest::qWait(400);
        QCOMPARE(calls.done, QStringList());
    }

    void avatarReportsAtOnce() {
        FileUploader uploader;
        Calls calls;
        uploader.uploadAvatar("u1", {"av1", "av2"}, {_a, _b}, calls.files(), calls.onProgress());
        uploader.fileTaskUploaded(CloudFileSucceed, _a, {"av1", "av1"}, "s1");
        QCOMPARE(calls.done, QStringList());
        uploader.fileTaskUploaded(CloudFileSucceed, _b, {"av2", "av2"}, "s2");
        QCOMPARE(calls.done, QStringList({"1 av1,av2"}));
    }

    // (a, b) while a uploads for an earlier request: a's result goes to the earlier request,
    // and the new one never succeeds; the same for one id twice in one request.
    void overlappingIds() {
        FileUploader uploader;
        Calls earlier, later, twice;
        LogCapture log;
        uploader.uploadImages("u1", {"a"}, {"ka"}, {_a}, false, {}, earlier.files(), {});
        uploader.uploadImages("u1", {"a", "b"}, {"ka", "kb"}, {_a, _b}, false, {}, later.files(),
                              {});
        uploader.uploadImages("u1", {"c", "c"}, {"kc", "kc"}, {_a, _a}, false, {}, twice.files(),
                              {});
        QVERIFY(log.contains("id a has in uploading."));
        QVERIFY(log.contains("id c has in uploading."));
        uploader.fileTaskUploaded(CloudFileSucceed, _a, {"a", "ka"}, "sa");
        uploader.fileTaskUploaded(CloudFileSucceed, _b, {"b", "kb"}, "sb");
        uploader.fileTaskUploaded(CloudFileSucceed, _a, {"a", "ka"}, "sa");
        uploader.fileTaskUploaded(CloudFileSucceed, _a, {"c", "kc"}, "sc");
        QTest::qWait(400);
        QCOMPARE(earlier.done, QStringList({"1 a"}));
        QCOMPARE(later.done, QStringList());
        QCOMPARE(twice.done, QStringList());
    }

    void progressOfOthersAndClear() {
        FileUploader uploader;
        Calls calls;
        LogCapture log;
        // A download's progress is not the front end's to hear; another upload's (the log
        // collection's) is nothing wrong.
        emit fileManager()->onProgress({"download1", "x"}, 5);
        emit fileManager()->onUploadProgress({"collect1", "logs.zip"}, 5);
        QVERIFY(!log.contains("download1"));
        for (const QString &line : log.lines().filter("collect1")) QVERIFY(!line.contains(" W "));
        uploader.uploadDocument("u1", "d2", "k", _a, false, {}, calls.single(), calls.onProgress());
        uploader.clear();
        uploader.fileTaskUploaded(CloudFileSucceed, _a, {"d2", "k"}, "s");
        QVERIFY(log.contains("result 0 with invalid task id d2"));
        QCOMPARE(calls.done, QStringList());
    }

    // Through the manager and a real store: the document's stored key and size.
    void documentThroughTheStore() {
        TestServers::ObjectStoreServer store;
        QVERIFY(store.start());
        FakeCloudSessionServices services;
        TestSupport::ScopedCloudSessionServices use(&services);
        services.authorities = {store.caCertificate()};
        services.tokenAnswer = FakeCloudSessionServices::TokenAnswer{true, "tok", 0, {}};
        QVERIFY(QNConf::setUploadHost(store.baseUrl()));
        cloudFile::initByVendor("qiniu");
        fileManager()->init();
        FileUploader uploader;
        Calls calls;
        uploader.uploadDocument("u1", "doc", "store/doc.pdf", _a, false, {}, calls.single(),
                                calls.onProgress());
        QTRY_COMPARE(calls.done, QStringList({"1 doc store/doc.pdf 700"}));
        QCOMPARE(calls.progress.last(), qMakePair(QStringLiteral("doc"), quint64(700)));
        QCOMPARE(store.object("/store/doc.pdf").value_or(QByteArray()), QByteArray(700, 'f'));
        fileManager()->deinit();
        cloudFile::resetFactory();
        QVERIFY(QNConf::setUploadHost(QString()));
    }

    // A dump: done(ok, id) when stored, nothing for a second request under a busy id.
    void dumpThroughTheStore() {
        TestServers::ObjectStoreServer store;
        QVERIFY(store.start());
        FakeCloudSessionServices services;
        TestSupport::ScopedCloudSessionServices use(&services);
        services.authorities = {store.caCertificate()};
        QVERIFY(QNConf::setUploadHost(store.baseUrl()));
        QVERIFY(QNConf::setDumpDownloadBase(QStringLiteral("https://dumps.example.org")));
        QVERIFY(Xmpp::DeploymentSettings::setFileServerKeys(
            QStringLiteral("AKdumpAccess0123456789-_abcdefghijklmnop"),
            QStringLiteral("SKdumpSecret9876543210_-ABCDEFGHIJKLMNOP")));
        FileUploader uploader;
        QStringList done;
        LogCapture log;
        uploader.uploadDumpFile("c1", "d1.dmp", "dump bytes", [&](bool ok, QString id) {
            done << QStringLiteral("%1 %2").arg(ok).arg(id);
        });
        uploader.uploadDumpFile("c1", "d1.dmp", "other", [&](bool, QString) { done << "again"; });
        QVERIFY(log.contains("id c1 has in uploading."));
        QTRY_COMPARE(done, QStringList({"1 c1"}));
        QCOMPARE(store.object("/crashDump/d1.dmp").value_or(QByteArray()),
                 QByteArray("dump bytes"));
        QTest::qWait(50);
        QCOMPARE(done, QStringList({"1 c1"}));
        Xmpp::DeploymentSettings::reset();
        QVERIFY(QNConf::setUploadHost(QString()));
        QVERIFY(QNConf::setDumpDownloadBase(QString()));
    }
};

QTEST_GUILESS_MAIN(UploaderTest)
#include "tst_uploader.moc"
