// The form upload's own connection read against scripted answers: the body framings a server
// may use, interim answers, error statuses as the network access manager reports them, a
// malformed answer, and abort(). The form itself, over TLS, is checked by the transmitter
// tests against the object stand-in.

#include "files/FormUploadReply.h"
#include "servers/HttpTestServer.h"
#include "support/FileBytes.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using TestServers::HttpTestServer;

namespace {

// What a reply reported, in order.
std::shared_ptr<QStringList> recordEvents(QNetworkReply *reply) {
    // The list is shared by both recorders and the caller, so it stays valid whichever goes first.
    // The reply is also the context object of the connections, so they end with it.
    auto events = std::make_shared<QStringList>();
    QObject::connect(
        reply, &QNetworkReply::errorOccurred, reply,
        [events](QNetworkReply::NetworkError e) { *events << QStringLiteral("error %1").arg(e); });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [events] { *events << QStringLiteral("finished"); });
    return events;
}

} // namespace

// upload.bin is written once in initTestCase() and only read afterwards. Each test opens its own
// handle, so no read position carries over from one test to the next.
class FormUploadTest : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // The content of upload.bin, kept to build the body the server should have received.
    QByteArray _bytes;

    // Gives null when the file cannot be opened, which callers must check. They declare the handle
    // before the reply, so the reply, which reads from it, is destroyed first.
    std::unique_ptr<QFile> openFile() {
        auto file = std::make_unique<QFile>(_dir.filePath("upload.bin"));
        return file->open(QIODevice::ReadOnly) ? std::move(file) : nullptr;
    }

private slots:
    void initTestCase() {
        qRegisterMetaType<QNetworkReply::NetworkError>();
        // Several blocks and a piece, so that the stream refills more than once.
        _bytes.resize((3 << 20) + 17);
        // i * 7 alone repeats every 256 bytes; the shifted term adds one every 2048, so byte 0 is
        // 0 and byte 2048 is 1. A nearby block sent twice, dropped or swapped therefore changes
        // the body.
        for (int i = 0; i < _bytes.size(); ++i) _bytes[i] = char(i * 7 + (i >> 11));
        QVERIFY(TestSupport::writeFileBytes(_dir.filePath("upload.bin"), _bytes));
    }

    // The answer is sent as raw bytes, so a row can break the protocol. Status 0 means that no
    // status was read, and error 0 is NoError.
    void answers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("length") << HttpTestServer::response(201, "{\"key\":\"k\"}") << 201
                                << int(QNetworkReply::NoError) << QByteArray("{\"key\":\"k\"}");
        // The sizes 4 and 3 frame "abcd" and "efg". The extension ";x=y" must be skipped and must
        // not reach the body.
        QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                                               "\r\n4\r\nabcd\r\n3;x=y\r\nefg\r\n0\r\n\r\n")
                                 << 200 << int(QNetworkReply::NoError) << QByteArray("abcdefg");
        QTest::newRow("until close")
            << HttpTestServer::response(200, "to the end", {}, false) << 200
            << int(QNetworkReply::NoError) << QByteArray("to the end");
        // The 100 head has no body. The reader has to drop it and start on a new head, or the
        // status would be 100 instead of 201.
        QTest::newRow("interim answer first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") + HttpTestServer::response(201, "ok")
            << 201 << int(QNetworkReply::NoError) << QByteArray("ok");
        QTest::newRow("404") << HttpTestServer::response(404, "{}") << 404
                             << int(QNetworkReply::ContentNotFoundError) << QByteArray("{}");
        QTest::newRow("403") << HttpTestServer::response(403, "") << 403
                             << int(QNetworkReply::ContentAccessDenied) << QByteArray();
        // 599 has no error code of its own, so it must fall back to the general one for server
        // errors.
        QTest::newRow("599") << HttpTestServer::response(599, "") << 599
                             << int(QNetworkReply::UnknownServerError) << QByteArray();
        QTest::newRow("not http") << QByteArray("NOPE\r\n\r\n") << 0
                                  << int(QNetworkReply::ProtocolFailure) << QByteArray();
    }
    // The whole form arrives with its length; the answer's status, error and body are read
    // as the network access manager would give them, the error reported before the end.
    void answers() {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        HttpTestServer server;
        QVERIFY(server.start());
        // The answer is set for the bare path, while the request below adds "?x=1". The recorded
        // path is compared with its query further down.
        server.setResponse("/up", answer);
        std::unique_ptr<QFile> file = openFile();
        QVERIFY(file);
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1/up?x=1").arg(server.port())));
        request.setRawHeader("X-Extra", "yes");
        // The key and the file name hold a slash and a space, which must arrive unescaped. The two
        // fields must come before the file, in the order given here.
        std::unique_ptr<FormUploadReply> reply(FormUploadReply::post(
            request, {{QStringLiteral("token"), "t"}, {QStringLiteral("key"), "a/k 1"}}, file.get(),
            QStringLiteral("a/k 1")));
        QVERIFY(reply);
        // The recorder is attached once post() has returned, so an error or end reported inside
        // post() would be missed and fail the comparison below.
        const auto events = recordEvents(reply.get());
        QSignalSpy progress(reply.get(), &QNetworkReply::uploadProgress);
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);

        QStringList expected;
        // The error is compared by number: the 404 row expects "error 203" and then "finished", a
        // successful row only "finished".
        if (error) expected << QStringLiteral("error %1").arg(error);
        expected << "finished";
        QCOMPARE(*events, expected);
        QCOMPARE(int(reply->error()), error);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        QCOMPARE(reply->readAll(), body);

        if (error == int(QNetworkReply::ProtocolFailure)) return;
        const QList<HttpTestServer::Request> got = server.requests();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].method, QByteArray("POST"));
        QCOMPARE(got[0].path, QByteArray("/up?x=1"));
        QCOMPARE(got[0].header("x-extra"), QByteArray("yes"));
        const QByteArray type = got[0].header("content-type");
        QVERIFY(type.startsWith("multipart/form-data; boundary=\""));
        // The prefix checked above is 31 characters long, opening quote included. What follows is
        // the boundary and its closing quote, which chopped(1) drops, so the boundary must be the
        // last parameter.
        const QByteArray boundary = type.mid(31).chopped(1);
        // Rebuilt with the boundary the reply chose. Every delimiter after the first starts with
        // the line break that ends the part before it, and the last one carries two more dashes.
        const QByteArray expectedBody =
            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nt\r\n--" +
            boundary + "\r\nContent-Disposition: form-data; name=\"key\"\r\n\r\na/k 1\r\n--" +
            boundary +
            "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a/k 1\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n" +
            _bytes + "\r\n--" + boundary + "--\r\n";
        QVERIFY(got[0].body == expectedBody);
        QVERIFY(!progress.isEmpty());
        // Sent and total both count the whole form, with its delimiters and part headers, not just
        // the 3145745 bytes of the file.
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(expectedBody.size()));
        QCOMPARE(progress.last().at(1).toLongLong(), qint64(expectedBody.size()));
    }

    // An abort ends the reply at once with the cancel error, reported before the end; a
    // second abort changes nothing.
    void abortEndsIt() {
        HttpTestServer server;
        QVERIFY(server.start());
        server.setResponse("/up", HttpTestServer::response(201, "ok"));
        std::unique_ptr<QFile> file = openFile();
        QVERIFY(file);
        std::unique_ptr<FormUploadReply> reply(FormUploadReply::post(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/up").arg(server.port()))), {},
            file.get(), QStringLiteral("f")));
        QVERIFY(reply);
        const auto events = recordEvents(reply.get());
        // No event loop runs between post() and the comparison, so both events must be emitted
        // inside the first abort() itself.
        reply->abort();
        reply->abort();
        QCOMPARE(
            *events,
            QStringList({QStringLiteral("error %1").arg(int(QNetworkReply::OperationCanceledError)),
                         "finished"}));
        QVERIFY(reply->isFinished());
        // Gives queued calls and socket events a chance to run; a late third event would show in
        // the count.
        QTest::qWait(50);
        QCOMPARE(events->size(), 2);
    }

    // Neither an address of another scheme nor a closed file is sent.
    void refusedRequests() {
        QFile closed(_dir.filePath("upload.bin"));
        // An open file leaves the ftp scheme as the only reason for the first refusal.
        std::unique_ptr<QFile> open = openFile();
        QVERIFY(!FormUploadReply::post(QNetworkRequest(QUrl("ftp://127.0.0.1/x")), {}, open.get(),
                                       "f"));
        QVERIFY(
            !FormUploadReply::post(QNetworkRequest(QUrl("http://127.0.0.1/x")), {}, &closed, "f"));
        QVERIFY(
            !FormUploadReply::post(QNetworkRequest(QUrl("http://127.0.0.1/x")), {}, nullptr, "f"));
    }
};

// The sockets need an event loop, but nothing here needs a GUI application.
QTEST_GUILESS_MAIN(FormUploadTest)
#include "tst_formupload.moc"
