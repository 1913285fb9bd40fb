// libFuzzer target (built only with clang) for the answer reader of the file transfers' own
// HTTP connections: a server on 127.0.0.1 sends the input as the answer, in two writes split
// where the input says, and closes. The first byte picks:
//  - even: the rest is the whole answer, any bytes. The reply always finishes exactly once
//    with its error reported before; a body read without error under a length of its own
//    has exactly that length.
//  - odd: the rest is a body, sent under a length or in chunks of the sizes its bytes give.
//    The reader gives back exactly that body, without error.

#include "files/HttpSocketReply.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <cstdlib>

namespace {

QTcpServer *server() {
    static QTcpServer *listening = [] {
        auto *s = new QTcpServer;
        if (!s->listen(QHostAddress::LocalHost)) std::abort();
        return s;
    }();
    return listening;
}

struct Outcome {
    QByteArray body;
    int finished = 0;
    bool errorBeforeFinish = true;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray contentLength;
    bool chunked = false;
};

Outcome exchange(const QByteArray &answer, int split) {
    QTcpServer *listening = server();
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1/file").arg(listening->serverPort())));
    HttpSocketReply *reply = HttpSocketReply::get(request);
    if (!reply) std::abort();
    Outcome outcome;
    bool errorSeen = false;
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { outcome.body += reply->readAll(); });
    QObject::connect(reply, &QNetworkReply::errorOccurred, [&] {
        errorSeen = true;
        if (outcome.finished) outcome.errorBeforeFinish = false;
    });
    QObject::connect(reply, &QNetworkReply::finished, [&] { ++outcome.finished; });

    QElapsedTimer clock;
    clock.start();
    QTcpSocket *peer = nullptr;
    while (!outcome.finished) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (!peer && listening->hasPendingConnections()) {
            peer = listening->nextPendingConnection();
            split = qBound(0, split, answer.size());
            peer->write(answer.left(split));
            peer->flush();
            peer->write(answer.mid(split));
            peer->disconnectFromHost();
        }
        if (clock.elapsed() > 10000) std::abort(); // the reply never ended
    }
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(); // nothing comes after
    while (listening->hasPendingConnections()) delete listening->nextPendingConnection();
    outcome.body += reply->readAll();
    outcome.error = reply->error();
    if ((outcome.error != QNetworkReply::NoError) != errorSeen) outcome.errorBeforeFinish = false;
    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome.contentLength = reply->rawHeader("Content-Length");
    outcome.chunked = reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
    delete reply;
    delete peer;
    return outcome;
}

void anyAnswer(const QByteArray &input) {
    const int split = input.isEmpty() ? 0 : uint8_t(input[0]);
    const Outcome outcome = exchange(input.mid(1), split);
    if (outcome.finished != 1 || !outcome.errorBeforeFinish) std::abort();
    if (outcome.error == QNetworkReply::NoError && !outcome.chunked &&
        !outcome.contentLength.isEmpty() && outcome.status != 204 && outcome.status != 304) {
        bool ok = false;
        const qint64 length = outcome.contentLength.toLongLong(&ok);
        if (ok && outcome.body.size() != length) std::abort();
    }
}

void wellFormed(const QByteArray &input) {
    if (input.isEmpty()) return;
    const bool chunked = input[0] & 1;
    const QByteArray body = input.mid(1);
    QByteArray answer = "HTTP/1.1 200 OK\r\n";
    if (!chunked) {
        answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    } else {
        answer += "Transfer-Encoding: chunked\r\n\r\n";
        // Chunk sizes from the body's own bytes, so that the splits move with the input.
        for (int at = 0; at < body.size();) {
            const int size = qMin(1 + uint8_t(body[at]) % 17, body.size() - at);
            answer += QByteArray::number(size, 16) + "\r\n" + body.mid(at, size) + "\r\n";
            at += size;
        }
        answer += "0\r\n\r\n";
    }
    const Outcome outcome = exchange(answer, uint8_t(input[0]) >> 1);
    if (outcome.finished != 1 || outcome.error != QNetworkReply::NoError || outcome.body != body)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    if (data[0] & 1) wellFormed(input);
    else anyAnswer(input);
    return 0;
}
