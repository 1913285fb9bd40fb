// Path uploads through the manager to the object stand-in: encryption once per task, the
// retries of failed attempts, refusals, stops, and what becomes of the encrypted copy.

#include "core/taskqueue.h"
#include "core/types.h"
#include "crypto/filecrypt.h"
#include "files/CloudFileManager.h"
#include "files/CloudFilePathUploadTask.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/QNConf.h"
#include "servers/ObjectStoreServer.h"
#include "support/CloudResults.h"
#include "support/CloudTransferFixture.h"
#include "support/FileBytes.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeCloudSessionServices.h"

#include <QDir>
#include <QtTest>

using namespace cloudFile;
using TestServers::ObjectStoreServer;
using TestSupport::CloudResults;
using TestSupport::FakeCloudSessionServices;

class UploadTaskTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    ObjectStoreServer _store;
    FakeCloudSessionServices _services;
    std::unique_ptr<TestSupport::ScopedCloudSessionServices> _useServices;
    TestSupport::SelfAttachmentKeys _keys;
    QString _head;

    QString source(const QString &name, int size) {
        const QString path = _dir->path() + name;
        return TestSupport::writeFileBytes(path, TestSupport::patternedBytes(size)) ? path
                                                                                    : QString();
    }
    QList<ObjectStoreServer::Request> uploads() {
        QList<ObjectStoreServer::Request> result;
        for (const auto &r : _store.requests())
            if (r.method == QLatin1String("POST")) result << r;
        return result;
    }

private slots:
    void initTestCase() {
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        fileManager()->init();
        _useServices = std::make_unique<TestSupport::ScopedCloudSessionServices>(&_services);
        QVERIFY(_store.start());
        QVERIFY(QNConf::setUploadHost(_store.baseUrl()));
        _services.authorities = {_store.caCertificate()};
        QVERIFY(_keys.setUp(QStringLiteral("u5001")));
        _head = _keys.head;
    }
    void init() {
        initByVendor(QStringLiteral("qiniu"))
            ->setParams({{CloudFileTransmitterFactory::ParamsKeyQNBucketName, "bk"}});
        _services.tokenAnswer = FakeCloudSessionServices::TokenAnswer{true, "tok", 0, {}};
        _services.tokenRequests.clear();
        QVERIFY(_store.clearBehaviours());
    }
    void cleanupTestCase() {
        fileManager()->deinit();
        resetFactory();
        QVERIFY(QNConf::setUploadHost(QString()));
    }

    // Three failed attempts and a fourth that succeeds: one encryption, the same copy sent
    // four times, the copy gone a second after the success.
    void encryptedUploadRetriesWithOneCopy() {
        const QString file = source(QStringLiteral("photo.jpg"), 513);
        QVERIFY(_store.setBehaviour("/", QJsonObject{{"status", 500}, {"times", 3}}));
        CloudResults results;
        const int before = uploads().size();
        QVERIFY(fileManager()->upload(_keys.self.name, {"m1", "obj/m1"}, file, results.handler(),
                                      true, _head, 20864, 3));
        QTRY_COMPARE_WITH_TIMEOUT(results.list.size(), 1, 15000);
        const CloudResults::Result r = results.list.first();
        QCOMPARE(r.result, CloudFileSucceed);
        QCOMPARE(r.text, QStringLiteral("obj/m1"));
        QVERIFY(r.path.startsWith(cWorkingDir() + "cache/"));
        QVERIFY(r.path.endsWith(QLatin1String("_encr")));
        QCOMPARE(QFileInfo(r.path).size(), qint64(544)); // still there for the handler
        QCOMPARE(TestSupport::cacheFolderFiles().size(), 1);

        const auto sent = uploads().mid(before);
        QCOMPARE(sent.size(), 4);
        const QByteArray copy = sent.first().part("file")->data;
        QCOMPARE(copy.size(), 544);
        for (const auto &request : sent) QCOMPARE(request.part("file")->data, copy);
        QCOMPARE(_store.object("/obj/m1").value_or(QByteArray()), copy);
        QTRY_VERIFY(!QFileInfo::exists(r.path));
        QVERIFY(QFileInfo::exists(file));
    }

    void failures_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("pathIsSource");
        QTest::addColumn<int>("tokenRequests");
        QTest::newRow("empty source, encrypted")
            << 0 << true << false << int(CloudFileEncryptionFailed) << false << 0;
        QTest::newRow("refusal is not retried")
            << 10 << false << true << int(CloudFileUploadFailed) << true << 1;
        QTest::newRow("refusal of an encrypted copy")
            << 10 << true << true << int(CloudFileUploadFailed) << true << 1;
    }
    void failures() {
        QFETCH(int, size);
        QFETCH(bool, encrypt);
        QFETCH(bool, refused);
        QFETCH(int, result);
        QFETCH(bool, pathIsSource);
        QFETCH(int, tokenRequests);
        if (refused)
            _services.tokenAnswer = FakeCloudSessionServices::TokenAnswer{false, {}, 10106, {}};
        const QString file = source(QStringLiteral("f%1.bin").arg(size), size);
        CloudResults results;
        const int before = uploads().size();
        QVERIFY(fileManager()->upload(_keys.self.name, {"m2", "obj/m2"}, file, results.handler(),
                                      encrypt, _head, 20864, 3));
        QTRY_COMPARE(results.list.size(), 1);
        QCOMPARE(int(results.list.first().result), result);
        QCOMPARE(results.list.first().path, pathIsSource ? file : QString());
        QCOMPARE(_services.tokenRequests.size(), tokenRequests);
        QCOMPARE(uploads().size(), before);
        // No copy outlives the task.
        QTRY_COMPARE(TestSupport::cacheFolderFiles(), QStringList());
        QTest::qWait(1200);
        QCOMPARE(results.list.size(), 1);
        QVERIFY(QFileInfo::exists(file));
    }

    // A task stopped while its file is encrypted reports nothing and leaves no copy.
    void stopDuringEncryption() {
        const QString file = source(QStringLiteral("big.bin"), 4 * 1024 * 1024);
        CloudResults results;
        QVERIFY(fileManager()->upload(_keys.self.name, {"m3", "obj/m3"}, file, results.handler(),
                                      true, _head, 20864, 3));
        QTRY_VERIFY(fileManager()->uploadTaskQueue()->isThreadRunning());
        QVERIFY(fileManager()->cancel({"m3", "obj/m3"}));
        QTest::qWait(1500);
        QVERIFY(results.list.isEmpty());
        QCOMPARE(TestSupport::cacheFolderFiles(), QStringList());
        QVERIFY(_services.tokenRequests.isEmpty());
    }

    // The chunk store's transmitter reports nothing after abort(): a stop while it waits for
    // its plan still removes the encrypted copy, and nothing is reported.
    void stopWhileTheTransmitterWaits() {
        initByVendor(QStringLiteral("seaweedfs"));
        const QString file = source(QStringLiteral("waits.bin"), 600);
        CloudResults results;
        const int plans = _services.planRequests.size();
        QVERIFY(fileManager()->upload(_keys.self.name, {"m5", "obj/m5"}, file, results.handler(),
                                      true, _head, 20864, 3));
        QTRY_COMPARE(_services.planRequests.size(), plans + 1);
        QCOMPARE(TestSupport::cacheFolderFiles().size(), 1);
        QVERIFY(fileManager()->cancel({"m5", "obj/m5"}));
        QTRY_COMPARE(TestSupport::cacheFolderFiles(), QStringList());
        QVERIFY(results.list.isEmpty());
    }

    // Without encryption the source itself is sent, reported and kept.
    void plainUploadReportsTheSource() {
        const QString file = source(QStringLiteral("plain.txt"), 100);
        CloudResults results;
        QVERIFY(fileManager()->upload(_keys.self.name, {"m4", "obj/m4"}, file, results.handler(),
                                      false, QString(), 20864, 3));
        QTRY_COMPARE(results.list.size(), 1);
        QCOMPARE(results.list.first().result, CloudFileSucceed);
        QCOMPARE(results.list.first().path, file);
        QTest::qWait(1200);
        QCOMPARE(TestSupport::readFileBytes(file), TestSupport::patternedBytes(100));
        QCOMPARE(_store.object("/obj/m4").value_or(QByteArray()), TestSupport::patternedBytes(100));
    }

    // A copy name that is taken: the encryption writes to a free one and that name is
    // reported; the file that held the name is left alone.
    void takenCopyName() {
        const QString file = source(QStringLiteral("taken.bin"), 20);
        QString reported;
        bool delivered = false;
        auto job = std::make_unique<FilePathEncryptionTask>(file, _head, [&](bool ok, QString p) {
            delivered = ok;
            reported = p;
        });
        const QString chosen = job->outPath();
        QVERIFY(TestSupport::writeFileBytes(chosen, "someone else's"));
        job->process();
        job->finish();
        QVERIFY(delivered);
        QCOMPARE(reported, chosen + "1");
        QCOMPARE(QFileInfo(reported).size(), qint64(32));
        QCOMPARE(TestSupport::readFileBytes(chosen), QByteArray("someone else's"));
        job.reset();
        QVERIFY(QFileInfo::exists(reported)); // delivered: the receiver owns it now
        QFile::remove(reported);
        QFile::remove(chosen);
    }

    // A copy made for nobody (the job was dropped after it ran) is removed with the job.
    void undeliveredCopyIsRemoved() {
        const QString file = source(QStringLiteral("dropped.bin"), 20);
        auto job = std::make_unique<FilePathEncryptionTask>(file, _head, nullptr);
        job->process();
        const QString out = job->outPath();
        QVERIFY(QFileInfo::exists(out));
        job.reset();
        QVERIFY(!QFileInfo::exists(out));
    }
};

QTEST_GUILESS_MAIN(UploadTaskTest)
#include "tst_uploadtask.moc"
