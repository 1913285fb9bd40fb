// Downloads through the manager from the object stand-in: the address of a key, redirects and
// their cap, the access token per host, retries and final failures, the copy or decryption
// into the target, stops, and encrypted round trips with the upload task.

#include "core/logs.h"
#include "core/types.h"
#include "crypto/filecrypt.h"
#include "crypto/legacycrypt.h"
#include "crypto/legacysettings.h"
#include "files/CloudDownloadHosts.h"
#include "files/CloudFileDownloadPathTask.h"
#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/FileUploader.h"
#include "files/QNConf.h"
#include "servers/HttpTestServer.h"
#include "servers/ObjectStoreServer.h"
#include "support/CloudResults.h"
#include "support/CloudTransferFixture.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeCloudSessionServices.h"

#include <QDir>
#include <QtTest>

using namespace cloudFile;
using TestServers::HttpTestServer;
using TestServers::ObjectStoreServer;
using TestSupport::CloudResults;
using TestSupport::FakeCloudSessionServices;
using TestSupport::LogCapture;
using TestSupport::readFileBytes;
using TestSupport::writeFileBytes;

namespace {

// Starts downloads through fileManager() against a local object store, then checks the reported
// result, the target file, the requests the store received and the temporary files left behind.
// Most tests use download(), which waits for the one result; others call the manager directly
// because they stop a transfer, watch its progress or upload first. The store, services and folder
// live for the whole run, so request counts are taken against an earlier mark or a new path.
// init() sets the vendor, address prefix and application host again before each test, since some
// tests change them. The token here must reach some hosts and not others.
const QString kToken = QStringLiteral("access-7d2e-secret");

} // namespace

class DownloadTaskTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    ObjectStoreServer _store;
    FakeCloudSessionServices _services;
    // Declared after _services and therefore destroyed before it, so the fake is never gone while
    // still installed.
    std::unique_ptr<TestSupport::ScopedCloudSessionServices> _useServices;
    TestSupport::SelfAttachmentKeys _keys;
    QString _head;
    // Counts the targets handed out. outcomes() also builds its object paths from it.
    int _n = 0;

    // Each call gives a new name, such as out1.bin and then out2.bin, so a test keeps the returned
    // value if it needs the path again.
    QString target() { return _dir->path() + QStringLiteral("out%1.bin").arg(++_n); }
    // The path must match exactly, so a request that follows a redirect is counted under its new
    // path and not under the first one. The order of arrival is kept, which makes last() the
    // newest request.
    QList<ObjectStoreServer::Request> gets(const QString &path) {
        QList<ObjectStoreServer::Request> result;
        for (const auto &r : _store.requests())
            if (r.method == QLatin1String("GET") && r.path == path) result << r;
        return result;
    }
    // Downloads the key into target with the given retries and waits for the one result.
    CloudResults::Result download(const QString &key, const QString &to, uint16 retries = 3,
                                  bool decrypt = false, const QString &head = QString(),
                                  int plainSize = 0) {
        CloudResults results;
        // Trouble in the helper itself is told apart by result numbers: -1 when the manager
        // refused the download, -2 when no result came within 20 seconds, -3 when more than one
        // came. A failing comparison then shows which it was.
        if (!fileManager()->downloadFile({"id", key}, to, results.handler(), plainSize, decrypt,
                                         head, 60, retries))
            return {CloudFileResult(-1), {}, {}, {}};
        if (!QTest::qWaitFor([&] { return !results.list.isEmpty(); }, 20000))
            return {CloudFileResult(-2), {}, {}, {}};
        // Keeps the event loop running a moment longer, so that a second result for the same
        // download would be noticed.
        QTest::qWait(20);
        return results.list.size() == 1 ? results.list.first()
                                        : CloudResults::Result{CloudFileResult(-3), {}, {}, {}};
    }

private slots:
    void initTestCase() {
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        fileManager()->init();
        _useServices = std::make_unique<TestSupport::ScopedCloudSessionServices>(&_services);
        QVERIFY(_store.start());
        QVERIFY(QNConf::setUploadHost(_store.baseUrl()));
        // The store's certificate comes from its own authority, which the transfers have to accept
        // before a TLS connection can succeed.
        _services.authorities = {_store.caCertificate()};
        // Used by the tests that upload an object before they fetch it.
        _services.tokenAnswer = FakeCloudSessionServices::TokenAnswer{true, "tok", 0, {}};
        _services.token = kToken;
        QVERIFY(_keys.setUp(QStringLiteral("u6001")));
        _head = _keys.head;
        // These 3000 bytes serve as the common source and as the goal of the redirects. Tests may
        // change how the path behaves, but they leave the object as it is.
        QVERIFY(_store.putObject("/plain.bin", TestSupport::patternedBytes(3000)));
    }
    void init() {
        initByVendor(QStringLiteral("qiniu"))
            ->setParams({{CloudFileTransmitterFactory::ParamsKeyQNBucketName, QVariant("bk")},
                         {CloudFileTransmitterFactory::ParamsKeyQNDownloadUrlPrefix,
                          QVariant(_store.baseUrl() + "/")}});
        // An application host that differs from the store, so an ordinary download has no reason
        // to carry the token. The chunk store test replaces both host and port.
        _services.host = QStringLiteral("app.example");
        _services.port = 0;
        // Rules from an earlier test, such as a hang on "/plain.bin", would otherwise still apply.
        QVERIFY(_store.clearBehaviours());
    }
    // The hosts are set through static functions and so outlive a test; without the reset they
    // would change how later tests resolve keys.
    void cleanup() { CloudDownloadHosts::reset(); }
    void cleanupTestCase() {
        fileManager()->deinit();
        resetFactory();
        QVERIFY(QNConf::setUploadHost(QString()));
    }

    void addressOfAKey_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("address");
        // The slash inside the key is encoded too, so the whole key becomes a single path segment
        // behind the prefix.
        QTest::newRow("bare key") << "att/a b.jpg"
                                  << "https://store.example/att%2Fa%20b.jpg";
        // Of the old address only the last path part is kept and put behind the current prefix:
        // "/some/path/x.jpg" becomes "x.jpg".
        QTest::newRow("legacy public domain") << "http://old.example/some/path/x.jpg"
                                              << "https://store.example/x.jpg";
        // Here the whole path stays and the host alone is exchanged, so "/p/x.jpg" is found on
        // own.example.
        QTest::newRow("legacy bucket domain")
            << "http://com-quemato-mobile-zira.old-cdn.example/p/x.jpg"
            << "http://own.example/p/x.jpg";
        QTest::newRow("other address") << "https://elsewhere.example/p/x.jpg"
                                       << "https://elsewhere.example/p/x.jpg";
        QTest::newRow("HTTP in capitals is a key") << "HTTP://a/b"
                                                   << "https://store.example/HTTP%3A%2F%2Fa%2Fb";
    }
    void addressOfAKey() {
        QFETCH(QString, key);
        QFETCH(QString, address);
        QVERIFY(CloudDownloadHosts::set("old.example", ".old-cdn.example", "own.example"));
        // Changes the prefix on the factory in use; init() puts the store's address back for the
        // next test.
        cloudFileTransmitterFactory()->setParams(
            {{CloudFileTransmitterFactory::ParamsKeyQNDownloadUrlPrefix,
              "https://store.example/"}});
        // Compared fully encoded, because the default text form of a QUrl would show %20 as a
        // space and hide the difference.
        QCOMPARE(CloudFileDownloadPathTask::addressForKey(key, 3).toString(QUrl::FullyEncoded),
                 address);
    }

    void tokenGoesToOwnEndpoints_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("own");
        QTest::newRow("application server") << "https://app.example/app/seaweedfsdownload" << true;
        QTest::newRow("own file host") << "https://own.example/x" << true;
        // The right host is not enough: over http the token would travel in the clear, so the
        // scheme has to be https.
        QTest::newRow("own file host over http") << "http://own.example/x" << false;
        QTest::newRow("public store") << "https://store.example/x" << false;
        // Old addresses are rewritten before the download, and the old host itself does not count
        // as an own one.
        QTest::newRow("legacy domain") << "https://old.example/x" << false;
    }
    void tokenGoesToOwnEndpoints() {
        QFETCH(QString, url);
        QFETCH(bool, own);
        QVERIFY(CloudDownloadHosts::set("old.example", ".old-cdn.example", "own.example"));
        QCOMPARE(CloudFileDownloadPathTask::isOwnEndpoint(QUrl(url)), own);
    }

    // A host with a slash and a suffix without a leading dot are both turned down. Three empty
    // values are accepted, and the built-in bucket domain is then in force.
    void deploymentHostsAreChecked() {
        QVERIFY(!CloudDownloadHosts::set("a/b", "", ""));
        QVERIFY(!CloudDownloadHosts::set("", "no-dot.example", ""));
        QVERIFY(CloudDownloadHosts::set("", "", ""));
        QCOMPARE(CloudDownloadHosts::legacyBucketDomain(),
                 QStringLiteral("com-quemato-mobile-zira.qiniudn.com"));
    }

    // A plain download from the public store: written whole, no token, no temporary left.
    // Its progress never reaches the upload front end, and its end is news, not an error.
    void plainDownload() {
        const QString to = target();
        // An upload front end has to exist during the download, or the check that no "task id"
        // line appears would say little.
        FileUploader uploader;
        LogCapture log;
        const auto r = download("plain.bin", to);
        QCOMPARE(r.result, CloudFileSucceed);
        QVERIFY2(!log.contains("task id"), qPrintable(log.text()));
        // Each line must be logged exactly once, and the " I " in it marks the information level.
        for (const char *line :
             {"download http finished", "download finished without decryption"}) {
            const QStringList found = log.lines().filter(QLatin1String(line));
            QCOMPARE(found.size(), 1);
            QVERIFY2(found.first().contains(" I "), qPrintable(found.first()));
        }
        QCOMPARE(r.path, to);
        QCOMPARE(readFileBytes(to), TestSupport::patternedBytes(3000));
        // last() is the request made just now, as other tests fetch the same object.
        QVERIFY(!gets("/plain.bin").last().headers.contains("x-access-token"));
        QCOMPARE(TestSupport::cacheFolderFiles(), QStringList());
    }

    // The request count covers the row's own path, so a request redirected to "/plain.bin" is not
    // part of it. The size tells which object arrived: 700 bytes for the row's own, 3000 for the
    // redirect's goal.
    void outcomes_data() {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("size");
        // Three retries are allowed, yet one request is made: a missing object is final.
        QTest::newRow("404 at once")
            << QJsonObject{{"status", 404}} << 3 << int(CloudFileNotFound) << 1 << 0;
        // One first attempt and three retries make 4 requests.
        QTest::newRow("500 four times")
            << QJsonObject{{"status", 500}} << 3 << int(CloudFileDownloadFailed) << 4 << 0;
        // The three failures use up the three retries, and the fourth request is the last one that
        // could succeed.
        QTest::newRow("500 three times, then the file")
            << QJsonObject{{"status", 500}, {"times", 3}} << 3 << int(CloudFileSucceed) << 4 << 700;
        // With no retries allowed, the file still arrives, so following a redirect is part of the
        // same attempt.
        QTest::newRow("302 uses no retry") << QJsonObject{{"redirect", "/plain.bin"}, {"times", 1}}
                                           << 0 << int(CloudFileSucceed) << 1 << 3000;
        // The first request and ten followed redirects make 11 requests. The redirect answering
        // the eleventh is not followed, and with no retries the download ends there.
        QTest::newRow("redirect loop: the 11th fails the attempt")
            << QJsonObject{{"loop", true}} << 0 << int(CloudFileDownloadFailed) << 11 << 0;
    }
    void outcomes() {
        QFETCH(QJsonObject, rule);
        QFETCH(int, retries);
        QFETCH(int, result);
        QFETCH(int, requests);
        QFETCH(int, size);
        // Read before target() advances the counter, so each row gets a path of its own and no
        // rule carries over.
        const QString path = QStringLiteral("/r%1").arg(_n);
        // The object exists in every row, so a failure comes from the rule and not from a missing
        // file.
        QVERIFY(_store.putObject(path, TestSupport::patternedBytes(700)));
        QVERIFY(_store.setBehaviour(path, rule));
        const int before = gets(path).size();
        LogCapture log;
        const QString to = target();
        // The store's paths begin with a slash and the keys do not, so the first character is
        // dropped.
        const auto r = download(path.mid(1), to, uint16(retries));
        QCOMPARE(int(r.result), result);
        QCOMPARE(gets(path).size() - before, requests);
        if (r.result == CloudFileSucceed)
            QCOMPARE(readFileBytes(to), TestSupport::patternedBytes(size));
        else QVERIFY(!QFileInfo::exists(to));
        if (rule.contains("redirect")) QVERIFY(log.contains("download redirect to"));
        // The temporary file of a final failure goes too: it may hold plain bytes.
        QCOMPARE(TestSupport::cacheFolderFiles(), QStringList());
    }

    // A relative Location is resolved against the request; the stand-in answers "/plain.bin".
    void relativeRedirectKeepsTheBody() {
        // The location has no leading slash; seen from "/moved" it leads to "/plain.bin".
        QVERIFY(_store.setBehaviour("/moved", QJsonObject{{"redirect", "plain.bin"}}));
        const QString to = target();
        QCOMPARE(download("moved", to).result, CloudFileSucceed);
        QCOMPARE(readFileBytes(to), TestSupport::patternedBytes(3000));
    }

    void noLengthDownload() {
        // 4 MiB leaves room for progress reports before the end of the body, and the answer gives
        // no length for them.
        QVERIFY(_store.putObject("/nolen.bin", TestSupport::patternedBytes(4 << 20)));
        QVERIFY(_store.setBehaviour("/nolen.bin", QJsonObject{{"nolength", true}}));
        CloudResults results;
        QList<int> totals;
        // Serves as the context of the connection. It is declared after totals and so destroyed
        // first, which cuts the connection before the list it fills is gone.
        QObject receiver;
        connect(fileManager(), &CloudFileManager::onProgressWithTotal, &receiver,
                [&](CloudFileKey, int32, int32 total) { totals << total; });
        const QString to = target();
        QVERIFY(fileManager()->downloadFile({"nl", "nolen.bin"}, to, results.handler(), 0, false,
                                            {}, 60, 3));
        QTRY_COMPARE(results.list.size(), 1);
        QCOMPARE(readFileBytes(to), TestSupport::patternedBytes(4 << 20));
        // Until the end the size is unknown; the last report may give what arrived.
        QVERIFY(!totals.isEmpty());
        // -1 stands for an unknown total. A growing byte count reported as the total would fail
        // here.
        for (int total : totals) QVERIFY(total == -1 || total == (4 << 20));
    }

    // A plain download never overwrites a file at the target.
    void plainDownloadOntoAnExistingFile() {
        const QString to = target();
        QVERIFY(writeFileBytes(to, "mine"));
        LogCapture log;
        const auto r = download("plain.bin", to);
        // The result names the output, not the transfer, because the bytes did arrive and only the
        // copy to the target failed. The path is still the requested one: no free name is picked,
        // unlike in a decrypting download.
        QCOMPARE(r.result, CloudFileOutputFailed);
        QCOMPARE(r.path, to);
        QVERIFY(log.contains(QStringLiteral("copy file error :%1").arg(to)));
        QCOMPARE(readFileBytes(to), QByteArray("mine"));
        QCOMPARE(TestSupport::cacheFolderFiles(), QStringList());
    }

    // The upload task's encrypted copy, stored and fetched with the same head, decrypts to
    // the original bytes; a target that exists gives the free name the decryption chose.
    void encryptedRoundTrip_data() {
        // The cipher sizes follow from blocks of 512 bytes that each grow by 16, with the rest
        // padded up to the next multiple of 16. So 1 gives 16, 512 gives 528, 513 gives 528 + 16 =
        // 544, and 1 MiB + 1 gives 2048 blocks of 528 plus 16.
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("cipherSize");
        QTest::addColumn<bool>("targetTaken");
        QTest::newRow("1") << 1 << 16 << false;
        QTest::newRow("512") << 512 << 528 << false;
        QTest::newRow("513") << 513 << 544 << true;
        QTest::newRow("1 MiB + 1") << (1 << 20) + 1 << 2048 * 528 + 16 << false;
    }
    void encryptedRoundTrip() {
        QFETCH(int, size);
        QFETCH(int, cipherSize);
        QFETCH(bool, targetTaken);
        const QString source = _dir->path() + QStringLiteral("src%1").arg(size);
        QVERIFY(writeFileBytes(source, TestSupport::patternedBytes(size)));
        const QString key = QStringLiteral("enc/%1").arg(size);
        CloudResults up;
        QVERIFY(fileManager()->upload(_keys.self.name, {"u", key}, source, up.handler(), true,
                                      _head, 20864, 3));
        QTRY_COMPARE_WITH_TIMEOUT(up.list.size(), 1, 20000);
        QCOMPARE(up.list.first().result, CloudFileSucceed);
        // The stored size shows that the object really is the encrypted copy: a plain one would
        // have the source's size.
        QCOMPARE(_store.object("/" + key).value_or(QByteArray()).size(), cipherSize);

        const QString to = target();
        if (targetTaken) QVERIFY(writeFileBytes(to, "taken"));
        LogCapture log;
        const auto r = download(key, to, 3, true, _head);
        QCOMPARE(r.result, CloudFileSucceed);
        const QStringList finished = log.lines().filter("download finished with decryption");
        QCOMPARE(finished.size(), 1);
        QVERIFY2(finished.first().contains(" I "), qPrintable(finished.first()));
        // The free name is the target with "1" after the suffix, as in "out5.bin1", so the caller
        // has to use the reported path and not the one it asked for.
        QCOMPARE(r.path, targetTaken ? to + "1" : to);
        QCOMPARE(readFileBytes(r.path), TestSupport::patternedBytes(size));
        if (targetTaken) QCOMPARE(readFileBytes(to), QByteArray("taken"));
        // Polled instead of checked once, since a temporary file may go slightly after the result
        // is reported.
        QTRY_COMPARE(TestSupport::cacheFolderFiles(), QStringList());
    }

    // Without a head the legacy decryption of the given plain size serves.
    void legacyDecryptionWithPlainSize() {
        // Key and vector are set before the data is encrypted here, and the download relies on the
        // same pair.
        QVERIFY(Orvo::cSetLegacyKey(QByteArray(32, 'k')));
        QVERIFY(Orvo::cSetLegacyIV(QByteArray(16, 'v')));
        QByteArray cipher;
        QVERIFY(Orvo::dataEncryption(TestSupport::patternedBytes(1000), cipher));
        QVERIFY(_store.putObject("/legacy.bin", cipher));
        const QString to = target();
        // The empty head selects the legacy way, and the plain size of 1000 goes along. The
        // comparison is exact, so a byte too many at the end would fail.
        const auto r = download("legacy.bin", to, 3, true, QString(), 1000);
        QCOMPARE(r.result, CloudFileSucceed);
        QCOMPARE(readFileBytes(r.path), TestSupport::patternedBytes(1000));
    }

    // A stop while the store hangs reports nothing; the temporary file goes 300 ms later and a
    // file that was at the target before is spared.
    void stopWhileTransferring_data() {
        QTest::addColumn<bool>("targetExisted");
        QTest::newRow("new target") << false;
        QTest::newRow("existing target") << true;
    }
    void stopWhileTransferring() {
        QFETCH(bool, targetExisted);
        // The answer never completes, so the stop is sure to meet a transfer under way.
        QVERIFY(_store.setBehaviour("/plain.bin", QJsonObject{{"hang", true}}));
        const QString to = target();
        if (targetExisted) QVERIFY(writeFileBytes(to, "before"));
        CloudResults results;
        QVERIFY(fileManager()->downloadFile({"s", "plain.bin"}, to, results.handler(), 0, false, {},
                                            60, 3));
        // The temporary file is the sign that the download has begun. Stopping sooner would test a
        // different case.
        QTRY_COMPARE(TestSupport::cacheFolderFiles().size(), 1);
        QVERIFY(fileManager()->cancel({"s", "plain.bin"}));
        QTRY_COMPARE(TestSupport::cacheFolderFiles(), QStringList());
        // Long enough for a late result or another attempt to turn up after the stop.
        QTest::qWait(1300);
        QVERIFY(results.list.isEmpty());
        // One check for both rows: a new target must not have been created, and an existing one
        // must not have been removed.
        QCOMPARE(QFileInfo::exists(to), targetExisted);
        QVERIFY(_store.clearBehaviours());
    }

    // A time-out of 0 (only with no retries) ends the first attempt at once.
    void zeroTimeout() {
        CloudResults results;
        QVERIFY(fileManager()->downloadFile({"z", "plain.bin"}, target(), results.handler(), 0,
                                            false, {}, 0, 0));
        QTRY_COMPARE(results.list.size(), 1);
        QCOMPARE(results.list.first().result, CloudFileDownloadFailed);
    }

    // The chunk store's objects are fetched through the application server's redirect path:
    // the token goes to the application server and follows its https redirect, but never a
    // redirect onto http.
    void chunkStoreThroughTheApplicationServer_data() {
        QTest::addColumn<bool>("toHttp");
        QTest::newRow("https store") << false;
        QTest::newRow("redirect onto http") << true;
    }
    void chunkStoreThroughTheApplicationServer() {
        QFETCH(bool, toHttp);
        // The application server gets an authority of its own, apart from the store's.
        const auto certificates =
            TestServers::TestCertificates::generate("localhost", "Localhost CA");
        HttpTestServer app(certificates.chain(), certificates.leaf.key());
        HttpTestServer plain;
        QVERIFY(app.start() && plain.start());
        // Both authorities are needed, because the transfer first talks to the application server
        // and may then be sent on to the store.
        _services.authorities = {_store.caCertificate(), certificates.ca.certificate()};
        _services.host = QStringLiteral("localhost");
        _services.port = app.port();
        initByVendor(QStringLiteral("seaweedfs"));
        // The object goes up as three chunks and a manifest, as the chunk store keeps it.
        const QByteArray object = TestSupport::patternedBytes(5000);
        const QString source = _dir->path() + QStringLiteral("chunked.bin");
        QVERIFY(writeFileBytes(source, object));
        CloudResults up;
        // Plan requests add up over the run, so the new one is recognised by the count going up by
        // one.
        const int plans = _services.planRequests.size();
        QVERIFY(fileManager()->upload(_keys.self.name, {"cu", "chunked"}, source, up.handler(),
                                      false, {}, 20864, 0));
        QTRY_COMPARE(_services.planRequests.size(), plans + 1);
        // The upload waits until it gets this plan. With chunks of 2048 bytes, 5000 bytes split
        // into 2048, 2048 and 904, hence three chunk ids; "7,01ab" names the manifest.
        _services.answerPlan(_services.planRequests.last().id, _store.baseUrl(), "7,01ab", 2048,
                             {"7,01c0", "7,01c1", "7,01c2"});
        QTRY_COMPARE(up.list.size(), 1);
        QCOMPARE(up.list.first().result, CloudFileSucceed);
        // The reported text is the id from the plan, and the download below uses it as its key.
        QCOMPARE(up.list.first().text, QStringLiteral("7,01ab"));
        // Asked for the manifest's id, the store gives back the joined object, so the chunks were
        // sent in the right order.
        QCOMPARE(_store.object("/7,01ab").value_or(QByteArray()), object);
        plain.setResponse("/7,01ab", HttpTestServer::response(200, object));
        const QByteArray location =
            toHttp ? QByteArray("http://127.0.0.1:" + QByteArray::number(plain.port()) + "/7,01ab")
                   : QByteArray(_store.baseUrl().toUtf8() + "/7,01ab");
        // The comma of the id arrives encoded as %2C, and the first attempt counts as retry 0. The
        // answer has no body, just the address to go on to.
        app.setResponse("/app/seaweedfsdownload?fid=7%2C01ab&retryCount=0",
                        HttpTestServer::response(302, "", {{"Location", location}}));
        const QString to = target();
        const auto r = download("7,01ab", to);
        QCOMPARE(r.result, CloudFileSucceed);
        QCOMPARE(readFileBytes(to), object);
        // A single request shows that the redirect was followed without asking the application
        // server again.
        QCOMPARE(app.requests().size(), 1);
        QCOMPARE(app.requests().first().header("x-access-token"), kToken.toUtf8());
        if (toHttp) {
            // The http server did serve the object, so the missing header is not due to a request
            // that was never made.
            QCOMPARE(plain.requests().size(), 1);
            QVERIFY(!plain.requests().first().hasHeader("x-access-token"));
        } else {
            QCOMPARE(gets("/7,01ab").last().headers.value("x-access-token"), kToken);
        }
        // init() does not set the authorities, so the single one is restored here for later tests.
        _services.authorities = {_store.caCertificate()};
    }
};

// Runs the class with a QCoreApplication, whose event loop the transfers and waits need, and
// without a display.
QTEST_GUILESS_MAIN(DownloadTaskTest)
#include "tst_downloadtask.moc"
