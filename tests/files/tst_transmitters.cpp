/*
 * Runs both upload transmitters against a local object store and a fake session that plays the
 * server's part. The Qiniu path asks the session for an upload token and posts one form; the
 * SeaweedFS path asks for a plan, then sends either the whole file or its chunks followed by a
 * manifest. An Outcome records the signals of a transmitter in order, and the store's request list
 * shows what went over the wire. Plans outlive a transmitter in the shared
 * SeaweedFSUploadTaskManager, which is what makes resuming possible.
 */
#include "files/CloudFileTransmitterFactory.h"
#include "files/QNConf.h"
#include "files/QiniuCloudFileTransmitter.h"
#include "files/SeaweedFSTransmitter.h"
#include "files/SeaweedFSUploadTaskManager.h"
#include "servers/ObjectStoreServer.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeCloudSessionServices.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

using namespace cloudFile;
using TestServers::ObjectStoreServer;
using TestSupport::FakeCloudSessionServices;
using TestSupport::LogCapture;
using TestSupport::TempWorkingDir;

namespace {

constexpr qint64 MiB = 1024 * 1024;
// Both tokens are distinctive texts, so that searching the captured log for them proves that they
// were not written there.
const QString kAccessToken = QStringLiteral("access-6c1f0e-secret");
const QString kUploadToken = QStringLiteral("upload-token-9a8b7c");

// What one transmitter reported, in order.
struct Outcome {
    // The lambdas capture this, so an Outcome must not be copied or moved and has to exist while
    // its transmitter can still emit. It must also be connected before tuploadFile(), since some
    // failures are emitted inside that call.
    explicit Outcome(CloudFileTransmitter *t) {
        QObject::connect(t, &CloudFileTransmitter::finished,
                         [this](QString key) { events << QStringLiteral("finished ") + key; });
        QObject::connect(t, &CloudFileTransmitter::failed, [this](QNetworkReply::NetworkError e) {
            events << QStringLiteral("failed %1").arg(int(e));
        });
        QObject::connect(t, &CloudFileTransmitter::timeout,
                         [this] { events << QStringLiteral("timeout"); });
        QObject::connect(t, &CloudFileTransmitter::progress,
                         [this](qint64 sent, qint64 total) { progress << qMakePair(sent, total); });
    }
    // A timeout is not the end, because a failed signal follows it: with only "timeout" recorded
    // this is false, with "timeout" and then "failed 5" it is true.
    bool over() const {
        return !events.isEmpty() && !events.last().startsWith(QLatin1String("timeout"));
    }
    QStringList events;
    QList<QPair<qint64, qint64>> progress;
};

// The size is the seed, so a given size yields the same bytes in every run and a failure can be
// repeated. The size has to fit an int.
QByteArray randomBytes(qint64 size) {
    QByteArray bytes(int(size), Qt::Uninitialized);
    QRandomGenerator generator{quint32(size)};
    for (char &c : bytes) c = char(generator.bounded(256));
    return bytes;
}

// Name and folder are joined without a separator, so dir.path() has to end with one. A failed open
// or a short write gives an empty path. The file is closed on return, so its bytes are flushed
// before a transmitter opens it.
QString writeFile(const TempWorkingDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.path() + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
    return path;
}

// Must format exactly as Outcome does, because the two strings are compared.
QString failed(QNetworkReply::NetworkError e) { return QStringLiteral("failed %1").arg(int(e)); }

} // namespace

// The object store, the session as the transmitters see it, and a working folder, shared by
// the tests of both stores.
class StoreTestBase : public QObject {
protected:
    bool startStore() {
        _dir = std::make_unique<TempWorkingDir>();
        // From here on the transmitters reach _services instead of a real session, until _use is
        // reset.
        _use = std::make_unique<TestSupport::ScopedCloudSessionServices>(&_services);
        return _store.start();
    }
    // A connected session that trusts the store and holds an access token.
    bool resetSession() {
        // Clearing the request lists lets a test compare absolute counts of token and plan
        // requests. The store's own request list is not cleared, so tests note its size
        // beforehand.
        _services.tokenRequests.clear();
        _services.planRequests.clear();
        _services.connected = true;
        _services.authorities = {_store.caCertificate()};
        _services.token = kAccessToken;
        return _store.clearBehaviours();
    }

    std::unique_ptr<TempWorkingDir> _dir;
    ObjectStoreServer _store;
    FakeCloudSessionServices _services;
    // Declared after _services and therefore destroyed before it, so the scoped registration never
    // points to a dead object.
    std::unique_ptr<TestSupport::ScopedCloudSessionServices> _use;
};

// The store's transmitter that posts the form (token, key, file) with a server-issued token.
class QiniuTest : public StoreTestBase {
    Q_OBJECT

    QString _file;
    QByteArray _bytes;

    // The factory is chosen first, since cloudTransmitter() builds from the current one. The
    // bucket name set here turns up as the scope of the upload policy.
    std::unique_ptr<CloudFileTransmitter> make() {
        initByVendor(QStringLiteral("qiniu"))
            ->setParams({{CloudFileTransmitterFactory::ParamsKeyQNBucketName, "bk"}});
        return std::unique_ptr<CloudFileTransmitter>(cloudTransmitter());
    }

private slots:
    void initTestCase() {
        QVERIFY(startStore());
        QVERIFY(QNConf::setUploadHost(_store.baseUrl()));
        _bytes = randomBytes(300 * 1024);
        _file = writeFile(*_dir, QStringLiteral("source.bin"), _bytes);
    }
    void init() {
        QVERIFY(resetSession());
        // With an answer stored, a token request is answered at once, inside tuploadFile(). A test
        // that resets it keeps the request open and answers later through answerToken().
        _services.tokenAnswer = FakeCloudSessionServices::TokenAnswer{true, kUploadToken, 0, {}};
    }
    void cleanupTestCase() {
        // The factory, the upload host and the session services are set outside this object, and
        // another suite runs next in the same process.
        resetFactory();
        QVERIFY(QNConf::setUploadHost(QString()));
        _use.reset();
    }

    void uploadsTheFormToTheStore() {
        LogCapture log;
        auto t = make();
        Outcome outcome(t.get());
        // Earlier tests have left their requests in the store, so only the growth from this number
        // counts.
        const int before = _store.requests().size();
        t->tuploadFile(1, QStringLiteral("u1002"), QStringLiteral("att/k 1.bin"), _file, 60);
        QTRY_VERIFY(outcome.over());
        QCOMPARE(outcome.events, QStringList({"finished att/k 1.bin"}));
        QVERIFY(!outcome.progress.isEmpty());
        // One upload asks for one token, and the request carries the policy and the file size.
        QCOMPARE(_services.tokenRequests.size(), 1);
        QCOMPARE(_services.tokenRequests.first().policy,
                 QStringLiteral("{\n    \"scope\": \"bk\"\n}\n"));
        QCOMPARE(_services.tokenRequests.first().size, qulonglong(_bytes.size()));

        const auto requests = _store.requests();
        QCOMPARE(requests.size(), before + 1);
        const ObjectStoreServer::Request &r = requests.last();
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.path, QStringLiteral("/"));
        // The access token belongs to the session; the form authorises itself with the upload
        // token, so the header must stay away.
        QVERIFY(!r.headers.contains(QStringLiteral("x-access-token")));
        QCOMPARE(r.part(QStringLiteral("token"))->data, kUploadToken.toUtf8());
        // The slash and the space in the key arrive unescaped in the form, and the object is then
        // found under "/" plus that same key.
        QCOMPARE(r.part(QStringLiteral("key"))->data, QByteArray("att/k 1.bin"));
        const ObjectStoreServer::Part *file = r.part(QStringLiteral("file"));
        QVERIFY(file);
        QCOMPARE(file->fileName, QStringLiteral("att/k 1.bin"));
        QVERIFY(file->disposition.startsWith(QLatin1String("form-data; name=\"file\"")));
        QCOMPARE(file->data, _bytes);
        QCOMPARE(_store.object(QStringLiteral("/att/k 1.bin")).value_or(QByteArray()), _bytes);
        QVERIFY(!log.contains(kUploadToken));
        QVERIFY(!log.contains(kAccessToken));
    }

    void earlyFailures_data() {
        QTest::addColumn<QString>("vendorBeforeUpload");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("emptyToken");
        QTest::addColumn<int>("tokenRequests");
        QTest::addColumn<int>("failure");
        // The tokenRequests column tells how far the upload got: a missing file or a replaced
        // factory stops it before a token is asked for (0), a lost connection or an empty token
        // after that (1).
        QTest::newRow("missing file")
            << "qiniu" << true << false << false << 0 << int(QNetworkReply::UnknownContentError);
        QTest::newRow("factory replaced")
            << "seaweedfs" << true << true << false << 0 << int(QNetworkReply::UnknownNetworkError);
        QTest::newRow("disconnected")
            << "qiniu" << false << true << false << 1 << int(QNetworkReply::UnknownServerError);
        QTest::newRow("empty token")
            << "qiniu" << true << true << true << 1 << int(QNetworkReply::ServiceUnavailableError);
    }
    // Each of these is reported once before tuploadFile() returns, with no request sent.
    void earlyFailures() {
        QFETCH(QString, vendorBeforeUpload);
        QFETCH(bool, connected);
        QFETCH(bool, fileExists);
        QFETCH(bool, emptyToken);
        QFETCH(int, tokenRequests);
        QFETCH(int, failure);
        _services.connected = connected;
        if (emptyToken) _services.tokenAnswer->token.clear();
        auto t = make();
        // Runs after make(), so in the "factory replaced" row the current factory is of another
        // vendor than the one that built the transmitter.
        initByVendor(vendorBeforeUpload);
        Outcome outcome(t.get());
        const int before = _store.requests().size();
        t->tuploadFile(1, QStringLiteral("u1002"), QStringLiteral("k"),
                       fileExists ? _file : _dir->path() + QStringLiteral("none"), 60);
        // Compared with no wait in between, which proves that the failure is emitted before
        // tuploadFile() returns.
        QCOMPARE(outcome.events, QStringList({failed(QNetworkReply::NetworkError(failure))}));
        QCOMPARE(_services.tokenRequests.size(), tokenRequests);
        // Runs the event loop for a moment, so that a request sent in spite of the failure would
        // reach the store and be counted.
        QTest::qWait(50);
        QCOMPARE(_store.requests().size(), before);
    }

    void storeErrors_data() {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("404") << QJsonObject{{"status", 404}}
                             << QStringList{failed(QNetworkReply::ContentNotFoundError)};
        QTest::newRow("hang") << QJsonObject{{"hang", true}}
                              << QStringList{"timeout",
                                             failed(QNetworkReply::OperationCanceledError)};
    }
    void storeErrors() {
        QFETCH(QJsonObject, rule);
        QFETCH(QStringList, events);
        // The form is posted to "/", whatever the key, so the rule has to sit on that path.
        QVERIFY(_store.setBehaviour(QStringLiteral("/"), rule));
        auto t = make();
        Outcome outcome(t.get());
        // The last argument is the timeout in seconds; the hang row waits for it to run out and
        // then expects both signals, timeout before failed.
        t->tuploadFile(1, QStringLiteral("u1002"), QStringLiteral("k"), _file, 1);
        QTRY_VERIFY(outcome.over());
        // Leaves time for a second, unwanted signal to arrive before the list is compared.
        QTest::qWait(20);
        QCOMPARE(outcome.events, events);
    }

    // Without the deployment's authority the store's certificate is refused.
    void untrustedStoreIsRefused() {
        // init() puts the authority back before the next test.
        _services.authorities.clear();
        auto t = make();
        Outcome outcome(t.get());
        t->tuploadFile(1, QStringLiteral("u1002"), QStringLiteral("k"), _file, 60);
        QTRY_VERIFY(outcome.over());
        QCOMPARE(outcome.events, QStringList({failed(QNetworkReply::SslHandshakeFailedError)}));
    }

    void tokenAfterTheTransmitterIsGone() {
        // Keeps the token request open, so that the transmitter can be destroyed between the
        // question and the answer.
        _services.tokenAnswer.reset();
        auto t = make();
        t->tuploadFile(1, QStringLiteral("u1002"), QStringLiteral("k"), _file, 60);
        QCOMPARE(_services.tokenRequests.size(), 1);
        t.reset();
        const int before = _store.requests().size();
        // The late answer must neither reach the destroyed transmitter nor start an upload.
        _services.answerToken({true, kUploadToken, 0, {}});
        QTest::qWait(50);
        QCOMPARE(_store.requests().size(), before);
    }
};

// The SeaweedFS transmitter: the server's plan, chunks and the manifest.
class SeaweedTest : public StoreTestBase {
    Q_OBJECT

    uint _nextTask = 1000;

    std::unique_ptr<CloudFileTransmitter> make() {
        return std::unique_ptr<CloudFileTransmitter>(new SeaweedFSTransmitter());
    }

    // Starts an upload and answers its plan request with chunkSize and n chunk fids.
    void startWithPlan(CloudFileTransmitter *t, uint task, const QString &path, qulonglong chunk,
                       int chunks, const QString &address) {
        // Task 1001 with two chunks gets the chunk fids "3,1001c0" and "3,1001c1" and the file fid
        // "3,1001f". The check for one more plan request means that this helper does not fit an
        // upload that resumes a kept plan.
        const int before = _services.planRequests.size();
        t->tuploadFile(task, QStringLiteral("u1002"), QStringLiteral("doc.pdf"), path, 60);
        QCOMPARE(_services.planRequests.size(), before + 1);
        QStringList fids;
        for (int i = 0; i < chunks; ++i) fids << QStringLiteral("3,%1c%2").arg(task).arg(i);
        _services.answerPlan(_services.planRequests.last().id, address,
                             QStringLiteral("3,%1f").arg(task), chunk, fids);
    }

private slots:
    void initTestCase() { QVERIFY(startStore()); }
    void init() { QVERIFY(resetSession()); }
    void cleanupTestCase() { _use.reset(); }

    void storeAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("manifest");
        QTest::addColumn<QString>("url");
        QTest::newRow("https") << "https://s.example:8080" << false
                               << "https://s.example:8080/3,ab";
        QTest::newRow("bare") << "s.example:8080" << false << "https://s.example:8080/3,ab";
        QTest::newRow("manifest") << "s.example" << true << "https://s.example/3,ab?cm=true";
    }
    void storeAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, manifest);
        QFETCH(QString, url);
        // An address without a scheme gets https. The comma in the fid stays unescaped, and a
        // manifest is marked by the query cm=true.
        QCOMPARE(SeaweedFSTransmitter::storeUrl(address, QStringLiteral("3,ab"), manifest)
                     .toString(QUrl::FullyEncoded),
                 url);
    }

    // Objects assembled from chunks and the manifest equal the source, byte for byte.
    void uploadsAlongThePlan_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qulonglong>("chunk");
        QTest::addColumn<int>("chunks");
        QTest::addColumn<bool>("bareAddress");
        QTest::addColumn<bool>("accessToken");
        const qulonglong c = 64 * 1024;
        // Both a chunk size and fids are needed for chunking, so this row has two fids and is
        // still sent whole, as is the next one, which has a size but no fids.
        QTest::newRow("whole file, chunk size 0") << qint64(1000) << 0ull << 2 << false << true;
        QTest::newRow("whole file, no fids") << qint64(1000) << c << 0 << true << false;
        QTest::newRow("1 byte") << qint64(1) << c << 1 << false << true;
        QTest::newRow("chunk - 1") << qint64(c - 1) << c << 1 << true << true;
        QTest::newRow("chunk") << qint64(c) << c << 1 << false << false;
        // 65537 bytes need two chunks, the second holding a single byte. The row below splits 10
        // MiB into 4, 4 and 2 MiB.
        QTest::newRow("chunk + 1") << qint64(c + 1) << c << 2 << false << true;
        QTest::newRow("10 MiB in 4 MiB") << 10 * MiB << qulonglong(4 * MiB) << 3 << false << true;
    }
    void uploadsAlongThePlan() {
        QFETCH(qint64, size);
        QFETCH(qulonglong, chunk);
        QFETCH(int, chunks);
        QFETCH(bool, bareAddress);
        QFETCH(bool, accessToken);
        if (!accessToken) _services.token.clear();
        LogCapture log;
        const QByteArray bytes = randomBytes(size);
        const QString path = writeFile(*_dir, QStringLiteral("s%1").arg(size), bytes);
        const uint task = ++_nextTask;
        const bool chunked = chunk != 0 && chunks != 0;
        const int before = _store.requests().size();
        auto t = make();
        Outcome outcome(t.get());
        startWithPlan(t.get(), task, path, chunk, chunks,
                      bareAddress ? _store.hostAndPort() : _store.baseUrl());
        // Allows longer than the default five seconds for the 10 MiB row.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.over(), 30000);
        const QString fid = QStringLiteral("3,%1f").arg(task);
        QCOMPARE(outcome.events, QStringList({QStringLiteral("finished ") + fid}));
        // For a chunked upload the store builds this object from the manifest, so equality proves
        // that chunks and manifest fit together.
        QCOMPARE(_store.object(QLatin1Char('/') + fid).value_or(QByteArray()), bytes);

        const auto requests = _store.requests().mid(before);
        // A chunked upload sends one request per chunk and one for the manifest: 10 MiB in 4 MiB
        // chunks makes four. A whole file takes one.
        QCOMPARE(requests.size(), chunked ? chunks + 1 : 1);
        for (int i = 0; i < requests.size(); ++i) {
            const ObjectStoreServer::Request &r = requests.at(i);
            // Without a session token the header has to be absent or empty.
            QCOMPARE(r.headers.value(QStringLiteral("x-access-token")),
                     accessToken ? kAccessToken : QString());
            QVERIFY(r.part(QStringLiteral("file")));
            if (!chunked) {
                QCOMPARE(r.path, QLatin1Char('/') + fid);
                QCOMPARE(r.part(QStringLiteral("file"))->fileName, QStringLiteral("doc.pdf"));
            } else if (i < chunks) {
                const QString chunkFid = QStringLiteral("3,%1c%2").arg(task).arg(i);
                QCOMPARE(r.path, QLatin1Char('/') + chunkFid);
                QCOMPARE(r.part(QStringLiteral("file"))->fileName, chunkFid);
                // Chunk i starts at i * chunk, and mid() cuts the last one short: in the 10 MiB
                // row, chunk 2 starts at 8 MiB and holds 2 MiB.
                QCOMPARE(r.part(QStringLiteral("file"))->data,
                         bytes.mid(int(i * chunk), int(chunk)));
            } else {
                // The manifest has to come last, since the store can only assemble chunks that it
                // already holds.
                QCOMPARE(r.path, QLatin1Char('/') + fid + QStringLiteral("?cm=true"));
                QCOMPARE(r.part(QStringLiteral("file"))->fileName, QStringLiteral("doc.pdf"));
            }
        }
        // Progress rises over the whole file and ends at its size.
        QVERIFY(!outcome.progress.isEmpty());
        // Progress of a chunk has to include the chunks before it, or the numbers would fall back
        // towards 0 when the second one begins. Equal neighbours are allowed.
        if (chunked) {
            for (int i = 1; i < outcome.progress.size(); ++i)
                QVERIFY(outcome.progress.at(i).first >= outcome.progress.at(i - 1).first);
            QCOMPARE(outcome.progress.last(), qMakePair(size, size));
        }
        // A completed upload drops its plan, so a later upload with this number would ask for a
        // new one.
        QVERIFY(!SeaweedFSUploadTaskManager::shareInstance()->chunksByID(task));
        QVERIFY(!log.contains(kAccessToken));
    }

    // A failed chunk leaves the plan; the next attempt sends only what is missing.
    void failedChunkResumes() {
        LogCapture log;
        const qulonglong chunk = 64 * 1024;
        const QByteArray bytes = randomBytes(3 * chunk);
        const QString path = writeFile(*_dir, QStringLiteral("resume"), bytes);
        const uint task = ++_nextTask;
        const QString second = QStringLiteral("/3,%1c1").arg(task);
        // Fails the second chunk once; after that the store answers this path normally, so the
        // second attempt can succeed.
        QVERIFY(_store.setBehaviour(second, {{"status", 500}, {"times", 1}}));
        auto first = make();
        Outcome one(first.get());
        startWithPlan(first.get(), task, path, chunk, 3, _store.baseUrl());
        QTRY_VERIFY(one.over());
        QCOMPARE(one.events, QStringList({failed(QNetworkReply::InternalServerError)}));
        // Destroys the transmitter to show that the plan lives in the shared manager and not in
        // it.
        first.reset();

        const int before = _store.requests().size();
        auto again = make();
        Outcome two(again.get());
        // Called directly instead of through startWithPlan(), because no plan request may follow:
        // the count stays at 1.
        again->tuploadFile(task, QStringLiteral("u1002"), QStringLiteral("doc.pdf"), path, 60);
        QTRY_VERIFY(two.over());
        QCOMPARE(two.events, QStringList({QStringLiteral("finished 3,%1f").arg(task)}));
        QCOMPARE(_services.planRequests.size(), 1);
        QVERIFY(log.contains(
            QStringLiteral("SeaweedFSTransmitter tuploadFile has chunks:%1").arg(task)));
        const auto requests = _store.requests().mid(before);
        QCOMPARE(requests.size(), 3); // chunks 2 and 3, the manifest
        QCOMPARE(requests.first().path, second);
        QVERIFY(!two.progress.isEmpty());
        // The chunk stored by the first attempt counts as sent, so progress starts at 65536 or
        // above and not at 0.
        QVERIFY(two.progress.first().first >= qint64(chunk));
        QCOMPARE(_store.object(QStringLiteral("/3,%1f").arg(task)).value_or(QByteArray()), bytes);
    }

    void failedManifestAsksForANewPlan() {
        const qulonglong chunk = 64 * 1024;
        // 65541 bytes make a full chunk and one of 5 bytes.
        const QString path = writeFile(*_dir, QStringLiteral("manifest"), randomBytes(chunk + 5));
        const uint task = ++_nextTask;
        // The rule names the path without cm=true and still meets the manifest request. The chunks
        // have paths of their own and go through.
        QVERIFY(_store.setBehaviour(QStringLiteral("/3,%1f").arg(task),
                                    {{"status", 500}, {"times", 1}}));
        auto first = make();
        Outcome one(first.get());
        startWithPlan(first.get(), task, path, chunk, 2, _store.baseUrl());
        QTRY_VERIFY(one.over());
        QVERIFY(one.events.first().startsWith(QLatin1String("failed")));
        // Unlike a failed chunk, a failed manifest discards the plan, so the second attempt starts
        // from a new plan request and sends everything again.
        QVERIFY(!SeaweedFSUploadTaskManager::shareInstance()->chunksByID(task));
        auto again = make();
        Outcome two(again.get());
        startWithPlan(again.get(), task, path, chunk, 2, _store.baseUrl());
        QTRY_VERIFY(two.over());
        QCOMPARE(two.events, QStringList({QStringLiteral("finished 3,%1f").arg(task)}));
        QCOMPARE(_services.planRequests.size(), 2);
    }

    void foreignAndLateAnswersIgnored() {
        const QString path = writeFile(*_dir, QStringLiteral("late"), randomBytes(10));
        auto t = make();
        Outcome outcome(t.get());
        const int before = _store.requests().size();
        t->tuploadFile(++_nextTask, QStringLiteral("u1002"), QStringLiteral("k"), path, 60);
        // Kept because the answer is given after abort(), and only an answer with this id belongs
        // to the upload.
        const QString id = _services.planRequests.last().id;
        // An answer and a refusal for another id must leave this upload waiting, with no signal
        // and no request.
        _services.answerPlan(QStringLiteral("other"), _store.baseUrl(), QStringLiteral("3,x"));
        _services.refusePlan(QStringLiteral("other"), 10103, QStringLiteral("full"));
        t->abort();
        // The id is right this time, but the upload was aborted, so the plan must not start it.
        // The abort itself emits nothing either.
        _services.answerPlan(id, _store.baseUrl(), QStringLiteral("3,x"));
        QTest::qWait(50);
        QVERIFY(outcome.events.isEmpty());
        QCOMPARE(_store.requests().size(), before);
    }

    void planFailures_data() {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("url");
        QTest::addColumn<qulonglong>("chunk");
        QTest::addColumn<int>("chunks");
        QTest::addColumn<int>("failure");
        // Added in 64 bits, where the largest int plus one does not overflow: 2147483648.
        const qulonglong big = qulonglong(std::numeric_limits<int>::max()) + 1;
        QTest::newRow("missing file")
            << false << true << "s" << 0ull << 0 << int(QNetworkReply::UnknownContentError);
        QTest::newRow("not sent") << true << false << "s" << 0ull << 0
                                  << int(QNetworkReply::ServiceUnavailableError);
        QTest::newRow("no address")
            << true << true << "" << 0ull << 0 << int(QNetworkReply::InternalServerError);
        QTest::newRow("chunk beyond 32 bits")
            << true << true << "s" << big << 1 << int(QNetworkReply::InternalServerError);
        // Ten bytes in chunks of 4 fill three fids (4, 4 and 2 bytes); a fourth would start at 12,
        // beyond the end of the file.
        QTest::newRow("more fids than the file fills")
            << true << true << "s" << 4ull << 4 << int(QNetworkReply::InternalServerError);
    }
    void planFailures() {
        QFETCH(bool, fileExists);
        QFETCH(bool, connected);
        QFETCH(QString, url);
        QFETCH(qulonglong, chunk);
        QFETCH(int, chunks);
        QFETCH(int, failure);
        _services.connected = connected;
        const QString path = writeFile(*_dir, QStringLiteral("ten"), randomBytes(10));
        auto t = make();
        Outcome outcome(t.get());
        const uint task = ++_nextTask;
        t->tuploadFile(task, QStringLiteral("u1002"), QStringLiteral("k"),
                       fileExists ? path : path + QStringLiteral("-none"), 60);
        // Rows with no file or no connection have failed by now and get no answer. The others are
        // waiting for their plan, so the list read by last() is not empty.
        if (outcome.events.isEmpty()) {
            QStringList fids;
            for (int i = 0; i < chunks; ++i) fids << QStringLiteral("3,%1").arg(i);
            _services.answerPlan(_services.planRequests.last().id, url, QStringLiteral("3,f"),
                                 chunk, fids);
        }
        // No wait here: a plan that cannot be used is refused while it is being delivered.
        QCOMPARE(outcome.events, QStringList({failed(QNetworkReply::NetworkError(failure))}));
        QVERIFY(!SeaweedFSUploadTaskManager::shareInstance()->chunksByID(task));
    }

    void hangingChunkTimesOut() {
        const QString path = writeFile(*_dir, QStringLiteral("hang"), randomBytes(100));
        const uint task = ++_nextTask;
        QVERIFY(_store.setBehaviour(QStringLiteral("/3,%1c0").arg(task), {{"hang", true}}));
        auto t = make();
        Outcome outcome(t.get());
        const int before = _services.planRequests.size();
        // Written out instead of using startWithPlan(), which fixes the timeout at 60 seconds;
        // this test needs 1.
        t->tuploadFile(task, QStringLiteral("u1002"), QStringLiteral("k"), path, 1);
        QCOMPARE(_services.planRequests.size(), before + 1);
        _services.answerPlan(_services.planRequests.last().id, _store.baseUrl(),
                             QStringLiteral("3,%1f").arg(task), 64,
                             {QStringLiteral("3,%1c0").arg(task)});
        QTRY_VERIFY(outcome.over());
        QTest::qWait(20);
        QCOMPARE(outcome.events,
                 QStringList({"timeout", failed(QNetworkReply::OperationCanceledError)}));
        // A timeout keeps the plan and marks the chunk as interrupted, so that a later attempt can
        // still find it.
        const auto plan = SeaweedFSUploadTaskManager::shareInstance()->chunksByID(task);
        QVERIFY(plan);
        QCOMPARE(plan->chunks.first()->state, int(SeaweedChunkInfo::ChunkInterrupted));
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Registers the error type with Qt's meta-object system, which signals carrying it need when
    // they are queued or recorded.
    qRegisterMetaType<QNetworkReply::NetworkError>();
    QiniuTest qiniu;
    SeaweedTest seaweed;
    // The suites run one after the other, so the Qiniu cleanup is done before the SeaweedFS suite
    // installs its own session services. The status keeps a failure from either.
    int status = QTest::qExec(&qiniu, argc, argv);
    status |= QTest::qExec(&seaweed, argc, argv);
    return status;
}

#include "tst_transmitters.moc"
