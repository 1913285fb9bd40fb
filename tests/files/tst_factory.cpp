#include "files/CloudFileTransmitterFactory.h"
#include "files/QNConf.h"
#include "files/QNIOHelper.h"
#include "files/QNMac.h"
#include "files/QNPutPolicy.h"
#include "files/QiniuCloudFileTransmitterFactoryImpl.h"
#include "files/SeaweedFSUploadTaskManager.h"
#include "support/PythonScript.h"
#include "support/fakes/FakeCloudSessionServices.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace cloudFile;

namespace {

// What python3 prints for the script, given the arguments.
QByteArray python(const char *script, const QStringList &args) {
    const TestSupport::PythonResult result =
        TestSupport::runPython(QString::fromLatin1(script), args);
    return result.ok ? result.output.trimmed() : "python failed: " + result.error.toUtf8();
}

QString sparseFile(const QTemporaryDir &dir, qint64 size) {
    const QString path = dir.filePath(QStringLiteral("f%1").arg(size));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) return QString();
    return path;
}

constexpr qint64 MiB = 1024 * 1024;

} // namespace

class FactoryTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { resetFactory(); }

    void vendorWords_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("vendor");
        QTest::newRow("seaweedfs") << "seaweedfs"
                                   << "seaweedfs";
        QTest::newRow("SeaweedFS") << "SeaweedFS"
                                   << "seaweedfs";
        QTest::newRow("SEAWEEDFS") << "SEAWEEDFS"
                                   << "seaweedfs";
        QTest::newRow("qiniu") << "qiniu"
                               << "qiniu";
        QTest::newRow("QINIU") << "QINIU"
                               << "qiniu";
        QTest::newRow("empty") << ""
                               << "qiniu";
        QTest::newRow("unknown") << "aliyun"
                                 << "qiniu";
    }
    void vendorWords() {
        QFETCH(QString, word);
        QFETCH(QString, vendor);
        std::unique_ptr<CloudFileTransmitterFactory> made(
            CloudFileTransmitterFactory::factoryByVendor(word));
        QCOMPARE(made->vendor(), vendor);
        QCOMPARE(initByVendor(word)->vendor(), vendor);
        QCOMPARE(cloudFileTransmitterFactory()->vendor(), vendor);
        resetFactory();
        QCOMPARE(cloudFileTransmitterFactory()->vendor(), QStringLiteral("qiniu"));
    }

    void partialParamsKeepTheOthers() {
        QiniuCloudFileTransmitterFactoryImpl factory;
        factory.setParams(
            {{CloudFileTransmitterFactory::ParamsKeyQNUploadUrl, "https://up"},
             {CloudFileTransmitterFactory::ParamsKeyQNDownloadUrlPrefix, "https://dl/"},
             {CloudFileTransmitterFactory::ParamsKeyQNBucketName, "b1"}});
        factory.setParams({{CloudFileTransmitterFactory::ParamsKeyQNBucketName, "b2"},
                           {QStringLiteral("other"), "x"}});
        QCOMPARE(factory.bucketName(), QStringLiteral("b2"));
        QCOMPARE(factory.uploadUrl(), QStringLiteral("https://up"));
        QCOMPARE(factory.downloadUrlPrefix(), QStringLiteral("https://dl/"));
    }

    void serverConfigurationChoosesTheStore() {
        configureFromServer(QJsonObject{{"cloudfstype", "qiniu"},
                                        {"download_url_prefix", "https://dl/"},
                                        {"upload_url", ""},
                                        {"file_bucket_name", "bk"}});
        auto *qiniu =
            dynamic_cast<QiniuCloudFileTransmitterFactoryImpl *>(cloudFileTransmitterFactory());
        QVERIFY(qiniu);
        QCOMPARE(qiniu->bucketName(), QStringLiteral("bk"));
        QCOMPARE(qiniu->downloadUrlPrefix(), QStringLiteral("https://dl/"));
        QVERIFY(qiniu->uploadUrl().isEmpty());
        configureFromServer(QJsonObject{{"cloudfstype", "SeaweedFS"}});
        QCOMPARE(cloudFileTransmitterFactory()->vendor(), QStringLiteral("seaweedfs"));
    }

    void policyIsIndentedScope() {
        QiniuCloudFileTransmitterFactoryImpl factory;
        factory.setParams({{CloudFileTransmitterFactory::ParamsKeyQNBucketName, "b"}});
        QCOMPARE(factory.policy(), QByteArray("{\n    \"scope\": \"b\"\n}\n"));
    }

    void qiniuUrlFromKey_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("prefix") << "https://dl.example/"
                                << "https://dl.example/a%20b%2F%C3%BC";
        QTest::newRow("no prefix") << ""
                                   << "a%20b%2F%C3%BC";
    }
    void qiniuUrlFromKey() {
        QFETCH(QString, prefix);
        QFETCH(QString, expected);
        QiniuCloudFileTransmitterFactoryImpl factory;
        factory.setParams({{CloudFileTransmitterFactory::ParamsKeyQNDownloadUrlPrefix, prefix}});
        const QString key = QStringLiteral("a b/\u00fc");
        QCOMPARE(factory.downloadUrlFromKey(key), expected);
        QCOMPARE(factory.urlFromKey(key, 3).toString(QUrl::FullyEncoded), expected);
        QCOMPARE(factory.urlFromKey(key, 0), factory.urlFromKey(key, 3));
    }

    void seaweedUrlFromKey_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("retriesLeft");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first attempt") << 8443 << 3
                                       << "https://app.example:8443/app/seaweedfsdownload"
                                          "?fid=3%2C01ab&retryCount=0";
        QTest::newRow("last attempt") << 8443 << 0
                                      << "https://app.example:8443/app/seaweedfsdownload"
                                         "?fid=3%2C01ab&retryCount=3";
        QTest::newRow("port 0") << 0 << 3
                                << "https://app.example/app/seaweedfsdownload"
                                   "?fid=3%2C01ab&retryCount=0";
    }
    void seaweedUrlFromKey() {
        QFETCH(int, port);
        QFETCH(int, retriesLeft);
        QFETCH(QString, expected);
        TestSupport::FakeCloudSessionServices services;
        TestSupport::ScopedCloudSessionServices use(&services);
        services.host = QStringLiteral("app.example");
        services.port = quint16(port);
        CloudFileTransmitterFactory *factory = initByVendor(QStringLiteral("seaweedfs"));
        const QUrl url = factory->urlFromKey(QStringLiteral("3,01ab"), ushort(retriesLeft));
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        QCOMPARE(factory->downloadUrlFromKey(QStringLiteral("3,01ab")), QStringLiteral("3,01ab"));
    }

    // The signer against Python's hmac and base64 for a fixed policy and key pair.
    void uploadTokenMatchesPython() {
        const QString access = QStringLiteral("AK0123456789abcdefghijABCDEFGHIJ-_klmnop");
        const QByteArray secret = "SK0123456789abcdefghijABCDEFGHIJ-_klmnop";
        QNPutPolicy policy(QStringLiteral("com-example-dumps"));
        policy.setDeadline(1700000000);
        const QString token = policy.makeUploadToken(QNMac(access, secret));
        const QByteArray expected =
            python("import sys, hmac, hashlib, base64, json\n"
                   "p = json.dumps({'scope': sys.argv[3], 'deadline': 1700000000},"
                   " sort_keys=True, separators=(',', ':')).encode()\n"
                   "e = base64.urlsafe_b64encode(p)\n"
                   "s = base64.urlsafe_b64encode(hmac.new(sys.argv[2].encode(), e, hashlib.sha1)"
                   ".digest())\n"
                   "print(sys.argv[1] + ':' + s.decode() + ':' + e.decode())\n",
                   {access, QString::fromLatin1(secret), policy.scope()});
        QCOMPARE(token.toLatin1(), expected);
    }

    void policyDeadlineDefaultsToAnHour() {
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QNPutPolicy policy(QStringLiteral("b"));
        (void)policy.makeUploadToken(QNMac(QStringLiteral("a"), "s"));
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QVERIFY(policy.deadline() >= before + 3600 && policy.deadline() <= after + 3600);
    }

    void uploadHostIsHttpsOnly() {
        QVERIFY(!QNConf::setUploadHost(QStringLiteral("http://up.example")));
        QCOMPARE(QNConf::uploadHost(), QNConf::defaultUploadHost());
        QVERIFY(QNConf::setUploadHost(QStringLiteral("https://up.example:8443")));
        QCOMPARE(QNConf::uploadHost(), QStringLiteral("https://up.example:8443"));
        QVERIFY(QNConf::setUploadHost(QString()));
        QCOMPARE(QNConf::uploadHost(), QNConf::defaultUploadHost());
    }

    void streamedBuildersNeedAnOpenFile() {
        QTemporaryDir dir;
        QFile file(sparseFile(dir, 10));
        QVERIFY(!QNIOHelper::createBasicPutFileMultiPart(&file, QStringLiteral("f")));
        QVERIFY(!QNIOHelper::createBasicPutFileMultiPart(nullptr, QStringLiteral("f")));
        QVERIFY(
            !QNIOHelper::createPutFileMultiPart(QStringLiteral("t"), &file, QStringLiteral("k")));
    }

    void chunkPlans_data() {
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<int>("chunkSize");
        QTest::addColumn<int>("fids");
        QTest::addColumn<QList<qint64>>("sizes"); // empty: no plan
        QTest::newRow("three fids")
            << 10 * MiB << int(4 * MiB) << 3 << QList<qint64>{4 * MiB, 4 * MiB, 2 * MiB};
        QTest::newRow("two fids") << 10 * MiB << int(4 * MiB) << 2
                                  << QList<qint64>{4 * MiB, 6 * MiB};
        QTest::newRow("fids beyond the file") << 10 * MiB << int(4 * MiB) << 4 << QList<qint64>{};
        QTest::newRow("exact fit")
            << 8 * MiB << int(4 * MiB) << 2 << QList<qint64>{4 * MiB, 4 * MiB};
        QTest::newRow("chunk size 0") << 10 * MiB << 0 << 2 << QList<qint64>{};
    }
    void chunkPlans() {
        QFETCH(qint64, fileSize);
        QFETCH(int, chunkSize);
        QFETCH(int, fids);
        QFETCH(QList<qint64>, sizes);
        QTemporaryDir dir;
        const QString path = sparseFile(dir, fileSize);
        QStringList chunkFids;
        for (int i = 0; i < fids; ++i) chunkFids << QStringLiteral("3,0%1").arg(i);
        const auto plan = SeaweedFSUploadTaskManager::genChunks(
            QStringLiteral("name"), path, QStringLiteral("store"), QStringLiteral("3,f"), chunkSize,
            chunkFids);
        QCOMPARE(bool(plan), !sizes.isEmpty());
        if (!plan) return;
        QCOMPARE(plan->fileSize, fileSize);
        qint64 offset = 0;
        QCOMPARE(plan->chunks.size(), sizes.size());
        for (int i = 0; i < sizes.size(); ++i) {
            QCOMPARE(plan->chunks.at(i)->offset, offset);
            QCOMPARE(plan->chunks.at(i)->size, sizes.at(i));
            QCOMPARE(plan->chunks.at(i)->state, int(SeaweedChunkInfo::ChunkWaiting));
            offset += sizes.at(i);
        }
    }

    void planOfAFolderOrNothing() {
        QTemporaryDir dir;
        QVERIFY(!SeaweedFSUploadTaskManager::genChunks("n", dir.path(), "u", "f", 4, {"a"}));
        QVERIFY(
            !SeaweedFSUploadTaskManager::genChunks("n", dir.filePath("none"), "u", "f", 4, {"a"}));
        QVERIFY(SeaweedFSUploadTaskManager::manifestByChunks({}).isEmpty());
    }

    // The manifest bytes equal Python's compact, sorted JSON of the same plan.
    void manifestMatchesPython() {
        QTemporaryDir dir;
        const auto plan = SeaweedFSUploadTaskManager::genChunks(
            QStringLiteral("r\u00e9sum\u00e9 \"1\".pdf"), sparseFile(dir, 10 * MiB),
            QStringLiteral("store"), QStringLiteral("3,f"), int(4 * MiB),
            {QStringLiteral("3,a"), QStringLiteral("3,b"), QStringLiteral("3,c")});
        QVERIFY(plan);
        const QByteArray manifest = SeaweedFSUploadTaskManager::manifestByChunks(plan);
        const QByteArray expected =
            python("import sys, json\n"
                   "M = 1024 * 1024\n"
                   "chunks = [{'fid': f, 'offset': i * 4 * M, 'size': s} for i, (f, s) in"
                   " enumerate(zip(['3,a', '3,b', '3,c'], [4 * M, 4 * M, 2 * M]))]\n"
                   "sys.stdout.buffer.write(json.dumps({'name': sys.argv[1], 'mime':"
                   " 'application/json', 'size': 10 * M, 'chunks': chunks}, sort_keys=True,"
                   " separators=(',', ':'), ensure_ascii=False).encode())\n",
                   {plan->fileName});
        QCOMPARE(manifest, expected);
    }

    void planStoreKeepsPlansByTask() {
        auto *store = SeaweedFSUploadTaskManager::shareInstance();
        auto plan = QSharedPointer<SeaweedChunks>::create();
        store->storeNewChunks(77, plan);
        QCOMPARE(store->chunksByID(77), plan);
        QCOMPARE(store->takeChunksByID(77), plan);
        QVERIFY(!store->chunksByID(77));
    }
};

QTEST_GUILESS_MAIN(FactoryTest)
#include "tst_factory.moc"
