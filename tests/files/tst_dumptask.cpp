#include "files/CloudFileManager.h"
#include "files/DumpFileUploadTask.h"
#include "files/QNConf.h"
#include "protocol/DeploymentSettings.h"
#include "protocol/xmppHeader.h"
#include "servers/ObjectStoreServer.h"
#include "support/CloudResults.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeCloudSessionServices.h"

#include <QtTest>

#include <memory>

using TestServers::ObjectStoreServer;
using TestSupport::FakeCloudSessionServices;
using TestSupport::LogCapture;
using TestSupport::TempWorkingDir;

namespace {

const QString kAppKey = QStringLiteral("AKdumpAccess0123456789-_abcdefghijklmnop");
const QString kSecretKey = QStringLiteral("SKdumpSecret9876543210_-ABCDEFGHIJKLMNOP");

// Checks the token of a received form the way the store does: the signature is the HMAC-SHA1,
// under the secret key, of the encoded policy, and the policy names the dump bucket.
const char kCheckToken[] = R"(
import base64, hmac, hashlib, json, sys
access, secret, bucket = sys.argv[1], sys.argv[2], sys.argv[3]
token = sys.stdin.read()
ak, sig, encoded = token.split(':')
expected = base64.urlsafe_b64encode(hmac.new(secret.encode(), encoded.encode(),
                                             hashlib.sha1).digest()).decode()
policy = json.loads(base64.urlsafe_b64decode(encoded))
assert ak == access, 'access key'
assert sig == expected, 'signature'
assert policy['scope'] == bucket, 'scope'
assert isinstance(policy['deadline'], int) and policy['deadline'] > 0, 'deadline'
print('ok')
)";

} // namespace

class DumpTaskTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempWorkingDir> _dir;
    ObjectStoreServer _store;
    FakeCloudSessionServices _services;
    std::unique_ptr<TestSupport::ScopedCloudSessionServices> _use;
    std::unique_ptr<CloudFileManager> _manager;
    std::unique_ptr<TestSupport::CloudResults> _out;

    QSharedPointer<FileAbstractResultHandler> handler() { return _out->handler(); }
    QList<ObjectStoreServer::Request> posts(int from) { return _store.requests().mid(from); }

private slots:
    void initTestCase() {
        _dir = std::make_unique<TempWorkingDir>();
        _use = std::make_unique<TestSupport::ScopedCloudSessionServices>(&_services);
        QVERIFY(_store.start());
        _services.authorities = {_store.caCertificate()};
        QVERIFY(QNConf::setUploadHost(_store.baseUrl()));
        QVERIFY(QNConf::setDumpDownloadBase(QStringLiteral("https://dumps.example.org")));
    }
    void init() {
        QVERIFY(Xmpp::DeploymentSettings::setFileServerKeys(kAppKey, kSecretKey));
        QVERIFY(_store.clearBehaviours());
        _manager = std::make_unique<CloudFileManager>();
        _manager->init();
        _out = std::make_unique<TestSupport::CloudResults>();
    }
    void cleanup() { _manager.reset(); }
    void cleanupTestCase() {
        QVERIFY(QNConf::setUploadHost(QString()));
        QVERIFY(QNConf::setDumpDownloadBase(QString()));
        Xmpp::DeploymentSettings::reset();
        _use.reset();
    }

    // The bytes go to the dump bucket as "crashDump/<name>", which is also the file part's
    // name; the token is the store's own form, signed with the deployment's key pair.
    void uploadsTheDump() {
        LogCapture log;
        const QByteArray bytes = QByteArray("TSDUMP 1\n") + QByteArray(5000, '\x01');
        const int before = _store.requests().size();
        QVERIFY(_manager->upload(QStringLiteral("crash-1"), QStringLiteral("d1.dmp"), bytes,
                                 handler(), 3600, 3));
        QTRY_COMPARE(_out->list.size(), 1);
        const auto &got = _out->list.first();
        QCOMPARE(got.result, CloudFileSucceed);
        QCOMPARE(got.key, CloudFileKey("crash-1", "d1.dmp"));
        QCOMPARE(got.path, QString());
        QCOMPARE(got.text, QString());
        QTRY_VERIFY(!_manager->isRegistered({"crash-1", "d1.dmp"}));

        const auto sent = posts(before);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, QStringLiteral("POST"));
        QCOMPARE(sent[0].path, QStringLiteral("/"));
        QCOMPARE(sent[0].part("key")->data, QByteArray("crashDump/d1.dmp"));
        QCOMPARE(sent[0].part("file")->fileName, QStringLiteral("crashDump/d1.dmp"));
        QCOMPARE(sent[0].part("file")->data, bytes);
        QCOMPARE(_store.object(QStringLiteral("/crashDump/d1.dmp")).value_or(QByteArray()), bytes);

        const QByteArray token = sent[0].part("token")->data;
        const auto check = TestSupport::runPython(
            QString::fromLatin1(kCheckToken),
            {kAppKey, kSecretKey, Xmpp::Constants::FileServer::DumpBucket}, token);
        QVERIFY2(check.ok, qPrintable(check.error));
        QCOMPARE(check.output.trimmed(), QByteArray("ok"));

        QVERIFY(log.contains("upload d1.dmp data size 5009"));
        QVERIFY(log.contains("upload dump file:  https://dumps.example.org/crashDump/d1.dmp"));
        QVERIFY(log.contains("task (d1.dmp) running succ."));
        QVERIFY(!log.contains(kSecretKey));
        QVERIFY(!log.contains(QString::fromLatin1(token.split(':').value(1))));
    }

    void retries_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("attempts");
        QTest::newRow("three failures, then success") << 3 << 500 << int(CloudFileSucceed) << 4;
        QTest::newRow("four failures") << 4 << 500 << int(CloudFileUploadFailed) << 4;
        QTest::newRow("refusals count too") << 4 << 401 << int(CloudFileUploadFailed) << 4;
    }
    // Every failed attempt counts against the retries; a dump gets up to four attempts.
    void retries() {
        QFETCH(int, failures);
        QFETCH(int, status);
        QFETCH(int, result);
        QFETCH(int, attempts);
        LogCapture log;
        QVERIFY(_store.setBehaviour("/", {{"status", status}, {"times", failures}}));
        const int before = _store.requests().size();
        QVERIFY(_manager->upload("c", "d2.dmp", "bytes", handler(), 3600, 3));
        QTRY_COMPARE_WITH_TIMEOUT(_out->list.size(), 1, 20000);
        QCOMPARE(int(_out->list.first().result), result);
        QCOMPARE(posts(before).size(), attempts);
        for (int left : {3, 2, 1, 0}) {
            if (left < 4 - failures) break;
            QVERIFY(log.contains(
                QStringLiteral("task (d2.dmp) running failed.(retries left %1)").arg(left)));
        }
    }

    // A post that hangs is closed after the time-out and counts as a failed attempt.
    void hangClosedAfterTimeout() {
        LogCapture log;
        QVERIFY(_store.setBehaviour("/", {{"hang", true}, {"times", 1}}));
        const int before = _store.requests().size();
        QVERIFY(_manager->upload("c", "d3.dmp", "bytes", handler(), 1, 1));
        QTRY_COMPARE_WITH_TIMEOUT(_out->list.size(), 1, 20000);
        QCOMPARE(_out->list.first().result, CloudFileSucceed);
        QCOMPARE(posts(before).size(), 2);
        QVERIFY(log.contains("task (d3.dmp) running timeout.(retries left 1)"));
    }

    // A stop during the post reports nothing.
    void stopReportsNothing() {
        QVERIFY(_store.setBehaviour("/", {{"hang", true}, {"times", 1}}));
        const int before = _store.requests().size();
        QVERIFY(_manager->upload("c", "d4.dmp", "bytes", handler(), 3600, 3));
        QTRY_COMPARE(posts(before).size(), 1);
        QVERIFY(_manager->cancel({"c", "d4.dmp"}));
        QTest::qWait(1500); // past the retry delay: no attempt and no report follows
        QCOMPARE(_out->list.size(), 0);
        QCOMPARE(posts(before).size(), 1);
    }

    // Without a key pair nothing is signed or sent: the upload fails at once, with one line
    // and later, so the dump stays for a run that has one.
    void noKeyPair() {
        LogCapture log;
        QVERIFY(Xmpp::DeploymentSettings::setFileServerKeys(QString(), QString()));
        const int before = _store.requests().size();
        QVERIFY(_manager->upload("c", "d5.dmp", "bytes", handler(), 3600, 3));
        QCOMPARE(_out->list.size(), 0);
        QTRY_COMPARE(_out->list.size(), 1);
        QCOMPARE(_out->list.first().result, CloudFileUploadFailed);
        QCOMPARE(posts(before).size(), 0);
        QCOMPARE(log.text().count(QStringLiteral("no dump store key pair")), 1);
    }

    // The dump bucket's download base has no built-in value: without it from the deployment,
    // nothing is sent either, and the one line says which setting is missing.
    void noDownloadBase() {
        LogCapture log;
        QVERIFY(QNConf::setDumpDownloadBase(QString()));
        QVERIFY(QNConf::dumpDownloadBase().isEmpty());
        const int before = _store.requests().size();
        QVERIFY(_manager->upload("c", "d7.dmp", "bytes", handler(), 3600, 3));
        QTRY_COMPARE(_out->list.size(), 1);
        QCOMPARE(_out->list.first().result, CloudFileUploadFailed);
        QCOMPARE(posts(before).size(), 0);
        QCOMPARE(log.text().count(QStringLiteral("task (d7.dmp) not sent: the deployment settings "
                                                 "hold no dump download base")),
                 1);
        QVERIFY(QNConf::setDumpDownloadBase(QStringLiteral("https://dumps.example.org")));
    }

    // The overload's refusal, and its queue-full line, which names the second part first.
    void managerOverload() {
        LogCapture log;
        QVERIFY(!_manager->upload("c", "d6.dmp", "bytes", handler(), 0, 3));
        QVERIFY(log.contains("cloud file dump upload request (c, d6.dmp) timeout and retries "
                             "params invalid."));
        QVERIFY(!_manager->isRegistered({"c", "d6.dmp"}));

        QVERIFY(_store.setBehaviour("/", {{"hang", true}}));
        for (int i = 0; i < CloudFileManager::kMaxRunning; ++i)
            QVERIFY(_manager->upload(QString::number(i), "h.dmp", "x", handler(), 3600, 3));
        QVERIFY(_manager->upload("c", "q.dmp", "x", handler(), 3600, 3));
        QVERIFY(log.contains("new cloud file dump upload file request but task queue is full: "
                             "(q.dmp, c)"));
        QVERIFY(log.contains("cloud file dump upload request (0, h.dmp)"));
        QVERIFY(_store.clearBehaviours());
        _manager->deinit();
        QCOMPARE(_out->list.size(), 0);
    }
};

QTEST_GUILESS_MAIN(DumpTaskTest)
#include "tst_dumptask.moc"
