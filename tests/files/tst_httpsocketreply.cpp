// The GET reply's own connection read over TLS against scripted answers. TLS cuts a large
// answer into records that arrive over many reads, so the body framings are seen split at
// every kind of place: the body as it streams, what remains for a reader after the end, error
// statuses as the network access manager reports them, and malformed answers.

#include "files/HttpSocketReply.h"
#include "servers/HttpTestServer.h"
#include "servers/TestCertificates.h"

#include <QSslConfiguration>
#include <QtTest>

#include <memory>

using TestServers::HttpTestServer;
using TestServers::TestCertificates;

namespace {

// The buffer may start uninitialized because the loop writes every byte. The shifted term adds one
// every 512 bytes, so byte 512 is 1 where byte 0 is 0, and a piece lost or repeated by the reader
// shows.
QByteArray bodyBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) bytes[i] = char(i * 13 + (i >> 9));
    return bytes;
}

// The body in chunks of the given sizes, with an extension on one and a trailer at the end.
QByteArray chunkedAnswer(const QByteArray &body, const QList<int> &sizes) {
    // The sizes must add up to the length of the body, and none may be 0, since a chunk of size 0
    // ends the body.
    QByteArray answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    int at = 0;
    for (int size : sizes) {
        // Chunk sizes are written in hexadecimal: 70000 becomes "11170". The extension goes on the
        // first chunk alone, while `at` is still 0.
        answer += QByteArray::number(size, 16) + (at == 0 ? ";name=value" : "") + "\r\n" +
                  body.mid(at, size) + "\r\n";
        at += size;
    }
    // The trailer follows the last chunk and must be read past without being added to the body.
    return answer + "0\r\nX-Trailer: t\r\n\r\n";
}

// Filled by run() through its recorders and compared by the tests once the reply has ended.
struct Outcome {
    QStringList events;
    QByteArray streamed; // what the reader took on readyRead
    // Stays -1 when no progress was reported, which differs from a report of 0 bytes.
    qint64 lastProgress = -1;
};

} // namespace

// The certificates are made once for the fixture, while each test that needs a server starts its
// own. The recorded requests are therefore those of one test.
class HttpSocketReplyTest : public QObject {
    Q_OBJECT

    TestCertificates _certificates = TestCertificates::generate(QStringLiteral("localhost"));

    // Gives null when the server does not start, so callers check it before use.
    std::unique_ptr<HttpTestServer> server() {
        auto s = std::make_unique<HttpTestServer>(_certificates.chain(), _certificates.leaf.key());
        return s->start() ? std::move(s) : nullptr;
    }

    // The address uses "localhost" because the certificate was made for that name and peer
    // verification compares the two. With `trusted` false the test authority is left out, so the
    // handshake has to fail.
    QNetworkRequest request(const HttpTestServer &server, const QByteArray &path,
                            bool trusted = true) {
        QNetworkRequest r(QUrl(QStringLiteral("https://localhost:%1").arg(server.port()) +
                               QString::fromLatin1(path)));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // Replaces the default authorities instead of adding to them, so only the test authority
        // can vouch for the server.
        if (trusted) ssl.setCaCertificates({_certificates.ca.certificate()});
        r.setSslConfiguration(ssl);
        return r;
    }

    // Runs the reply to its end; with `streaming` the reader takes the body as it comes.
    static Outcome run(QNetworkReply *reply, bool streaming) {
        // The recorders hold references to this variable and are connected without a context
        // object, so they would last as long as the reply if they were not disconnected before the
        // return.
        Outcome outcome;
        QObject::connect(reply, &QNetworkReply::errorOccurred, [&](QNetworkReply::NetworkError e) {
            outcome.events << QStringLiteral("error %1").arg(e);
        });
        QObject::connect(reply, &QNetworkReply::finished,
                         [&] { outcome.events << QStringLiteral("finished"); });
        QObject::connect(reply, &QNetworkReply::downloadProgress,
                         [&](qint64 received, qint64) { outcome.lastProgress = received; });
        // Without streaming nothing is read before the end, so the reply itself has to keep the
        // whole body.
        if (streaming)
            QObject::connect(reply, &QNetworkReply::readyRead,
                             [&] { outcome.streamed += reply->readAll(); });
        // The extra entry makes the comparison of events fail after 20 seconds instead of letting
        // the test hang.
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 20000))
            outcome.events << QStringLiteral("still running");
        // Takes what the last readyRead left behind or, without streaming, the whole body.
        outcome.streamed += reply->readAll();
        // The recorders write to this frame's outcome.
        reply->disconnect();
        return outcome;
    }

private slots:
    void answers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        // 1048579 bytes. A TLS record carries at most 16384, so this body needs at least 65
        // records.
        const QByteArray large = bodyBytes((1 << 20) + 3);
        QTest::newRow("length") << HttpTestServer::response(200, large) << 200
                                << int(QNetworkReply::NoError) << large;
        // The first five sizes add up to 90497 and the last takes the rest, 958082 bytes. Chunks
        // thus range from one byte to many records, and their ends fall at uneven places in the
        // stream.
        QTest::newRow("chunked") << chunkedAnswer(large,
                                                  {1, 4095, 70000, 16384, 17, large.size() - 90497})
                                 << 200 << int(QNetworkReply::NoError) << large;
        // With neither a length nor chunks, closing the connection is the regular end of the body
        // and no error.
        QTest::newRow("until close") << HttpTestServer::response(200, large, {}, false) << 200
                                     << int(QNetworkReply::NoError) << large;
        QTest::newRow("interim answer first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") + HttpTestServer::response(200, "ok")
            << 200 << int(QNetworkReply::NoError) << QByteArray("ok");
        QTest::newRow("empty") << HttpTestServer::response(200, "") << 200
                               << int(QNetworkReply::NoError) << QByteArray();
        // A 204 never has a body, so the missing length must not be taken for a body that runs
        // until the close.
        QTest::newRow("204 without length") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << 204
                                            << int(QNetworkReply::NoError) << QByteArray();
        // Reading stops after the three announced bytes; the surplus is neither delivered nor an
        // error.
        QTest::newRow("bytes past the length")
            << HttpTestServer::response(200, "abc").append("surplus") << 200
            << int(QNetworkReply::NoError) << QByteArray("abc");
        // The redirect is not followed: the reply ends with the 302 itself, and its body stays
        // readable.
        QTest::newRow("302 keeps its body")
            << HttpTestServer::response(302, "moved", {{"Location", "/elsewhere"}}) << 302
            << int(QNetworkReply::NoError) << QByteArray("moved");
        QTest::newRow("404 with body")
            << HttpTestServer::response(404, "{}") << 404
            << int(QNetworkReply::ContentNotFoundError) << QByteArray("{}");
        QTest::newRow("500") << HttpTestServer::response(500, "") << 500
                             << int(QNetworkReply::InternalServerError) << QByteArray();
        // Nine of the 100 announced bytes arrive. The close is an error here, yet the bytes
        // received are still given to the reader.
        QTest::newRow("cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this") << 200
            << int(QNetworkReply::RemoteHostClosedError) << QByteArray("only this");
        // The chunk is complete, but the closing chunk of size 0 never comes, so the end of the
        // connection counts as a cut.
        QTest::newRow("chunked cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n")
            << 200 << int(QNetworkReply::RemoteHostClosedError) << QByteArray("abcde");
        // "zz" is not a hexadecimal number. The head had already been accepted, so the status
        // stays 200 although no body follows.
        QTest::newRow("malformed chunk size")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n"
                          "\r\n")
            << 200 << int(QNetworkReply::ProtocolFailure) << QByteArray();
        // After the two bytes "ab" a line break is due and "XY" comes instead. The bytes before
        // the fault are still delivered.
        QTest::newRow("chunk without its end")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabXY0\r\n"
                          "\r\n")
            << 200 << int(QNetworkReply::ProtocolFailure) << QByteArray("ab");
        // A negative length is refused before any of the body is read, so "abc" is not delivered.
        QTest::newRow("malformed length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc") << 200
            << int(QNetworkReply::ProtocolFailure) << QByteArray();
        QTest::newRow("not http") << QByteArray("NOPE\r\n\r\n") << 0
                                  << int(QNetworkReply::ProtocolFailure) << QByteArray();
        // The blank line that ends a head never comes, so the reader must give up at some size.
        // The status is 0 although the first line says 200, because it counts only once the head
        // is complete.
        QTest::newRow("endless head") << QByteArray("HTTP/1.1 200 OK\r\n") + QByteArray(100000, 'h')
                                      << 0 << int(QNetworkReply::ProtocolFailure) << QByteArray();
    }
    // Each answer gives the same status, error and body to a reader that takes the body as it
    // streams and to one that reads it all after the end; the error comes before the end.
    void answers() {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        auto s = server();
        QVERIFY(s);
        s->setResponse("/object", answer);
        // Both passes ask the same server for the same answer, but each has a reply of its own.
        for (bool streaming : {true, false}) {
            std::unique_ptr<QNetworkReply> reply(HttpSocketReply::get(request(*s, "/object")));
            QVERIFY(reply);
            // Less than the large bodies: the socket must hand on what it holds to go on.
            if (streaming) reply->setReadBufferSize(64 << 10);
            const Outcome outcome = run(reply.get(), streaming);
            QStringList expected;
            if (error) expected << QStringLiteral("error %1").arg(error);
            expected << "finished";
            QCOMPARE(outcome.events, expected);
            QCOMPARE(int(reply->error()), error);
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
            QVERIFY2(outcome.streamed == body, qPrintable(QStringLiteral("%1 bytes of %2")
                                                              .arg(outcome.streamed.size())
                                                              .arg(body.size())));
            // Progress counts body bytes only, so in the chunked row the sizes, extension and
            // trailer are not part of it. Empty bodies and failures are left out of this check.
            if (streaming && !body.isEmpty() && !error) QCOMPARE(outcome.lastProgress, body.size());
        }
    }

    // The request carries the caller's headers, but none that would add lines of its own, and
    // asks for the exact target.
    void requestHead() {
        auto s = server();
        QVERIFY(s);
        s->setResponse("/object", HttpTestServer::response(200, "ok"));
        // The query is already escaped; "%20" must reach the server as it stands, neither decoded
        // nor escaped again.
        QNetworkRequest r = request(*s, "/object?a=1&b=%20");
        r.setRawHeader("X-Access-Token", "secret");
        // Written out as it is, this value would end its line and start a second header. The whole
        // header must be dropped, not cut at the line break, so both names are checked below.
        r.setRawHeader("X-Split", "a\r\nX-Injected: yes");
        // The reply must put its own "close" in place of this value.
        r.setRawHeader("Connection", "keep-alive");
        std::unique_ptr<QNetworkReply> reply(HttpSocketReply::get(r));
        QVERIFY(reply);
        QCOMPARE(run(reply.get(), false).events, QStringList{"finished"});
        const QList<HttpTestServer::Request> got = s->requests();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].method, QByteArray("GET"));
        QCOMPARE(got[0].path, QByteArray("/object?a=1&b=%20"));
        // The port belongs in the host header because it is not the default one for https.
        QCOMPARE(got[0].header("host"), QByteArray("localhost:") + QByteArray::number(s->port()));
        QCOMPARE(got[0].header("x-access-token"), QByteArray("secret"));
        QCOMPARE(got[0].header("connection"), QByteArray("close"));
        QVERIFY(!got[0].hasHeader("x-split"));
        QVERIFY(!got[0].hasHeader("x-injected"));
    }

    // A server the request's authorities do not vouch for gets no request.
    void untrustedServer() {
        auto s = server();
        QVERIFY(s);
        s->setResponse("/object", HttpTestServer::response(200, "ok"));
        std::unique_ptr<QNetworkReply> reply(HttpSocketReply::get(request(*s, "/object", false)));
        QVERIFY(reply);
        // Streaming is on, so any byte handed out before the failure would be seen as well.
        const Outcome outcome = run(reply.get(), true);
        QCOMPARE(outcome.events,
                 QStringList(
                     {QStringLiteral("error %1").arg(int(QNetworkReply::SslHandshakeFailedError)),
                      "finished"}));
        QVERIFY(outcome.streamed.isEmpty());
        // The request must not be written until the server's certificate has been accepted, or its
        // headers would already have been given away.
        QVERIFY(s->requests().isEmpty());
    }

    // One foreign scheme with a host, one that names a local file, and one address with the right
    // scheme but an empty host.
    void refusedAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("ftp") << "ftp://127.0.0.1/x";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("no host") << "https:///x";
    }
    void refusedAddresses() {
        QFETCH(QString, url);
        // The refusal is a null result, so there is no reply to wait for and no error signal.
        QVERIFY(!HttpSocketReply::get(QNetworkRequest(QUrl(url))));
    }
};

// The tests need an event loop for the sockets but no GUI classes.
QTEST_GUILESS_MAIN(HttpSocketReplyTest)
#include "tst_httpsocketreply.moc"
