#include "files/FormUploadReply.h"

#include "files/QNIOHelper.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSslSocket>

namespace {

// Blocks read from the file, and how much may wait unsent in the socket: the kernel's send
// buffer keeps the connection busy, so little needs to wait here. The TLS socket encrypts all
// that waits in one go and relays it through buffers of that size; at a megabyte those buffers
// came from fresh pages every round, and faulting them in cost ten times the encryption.
constexpr qint64 kBlockBytes = 64 << 10;
constexpr qint64 kInFlightBytes = 256 << 10;

QByteArray quoted(const QString &value) { return QNIOHelper::quotedParameter(value).toUtf8(); }

} // namespace

FormUploadReply::FormUploadReply(const QNetworkRequest &request, QFile *file, QObject *parent)
    : HttpSocketReply(request, QNetworkAccessManager::PostOperation, parent), _file(file) {}

FormUploadReply *FormUploadReply::post(const QNetworkRequest &request, const QList<Field> &fields,
                                       QFile *file, const QString &fileName, QObject *parent) {
    if (!supportedAddress(request.url()) || !file || !file->isOpen() || !file->isReadable())
        return nullptr;

    const QByteArray boundary =
        "tessaly-form-" +
        QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0') +
        QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
    QByteArray head;
    for (const Field &field : fields) {
        head += "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quoted(field.name) +
                "\r\n\r\n" + field.value + "\r\n";
    }
    head += "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"file\"; filename=" + quoted(fileName) +
            "\r\nContent-Type: application/octet-stream\r\n\r\n";

    auto *reply = new FormUploadReply(request, file, parent);
    reply->_formTail = "\r\n--" + boundary + "--\r\n";
    reply->_bodySize = head.size() + (file->size() - file->pos()) + reply->_formTail.size();
    reply->_formHeadSize = head.size();
    reply->_block.resize(int(kBlockBytes));
    const QByteArray requestHead = reply->requestHead(
        "POST", {{"Content-Type", "multipart/form-data; boundary=\"" + boundary + "\""},
                 {"Content-Length", QByteArray::number(reply->_bodySize)}});
    reply->start(requestHead + head);
    return reply;
}

void FormUploadReply::sendBody() {
    QTcpSocket *out = socket();
    if (!out || out->state() != QAbstractSocket::ConnectedState) return;
    // A TLS socket is connected before its handshake ends; the form waits for the handshake.
    auto *ssl = qobject_cast<QSslSocket *>(out);
    if (ssl && !ssl->isEncrypted()) return;
    bool moved = false;
    while (!_tailWritten && bytesInFlight() < kInFlightBytes) {
        const qint64 n = _file->read(_block.data(), kBlockBytes);
        if (n < 0) {
            fail(QNetworkReply::UnknownContentError, _file->errorString());
            return;
        }
        if (n > 0) {
            out->write(_block.constData(), n);
            _sent += n;
            moved = true;
        }
        if (n == 0 || _file->atEnd()) {
            out->write(_formTail);
            _sent += _formTail.size();
            _tailWritten = true;
            moved = true;
        }
    }
    // Counted over the whole body, as the network access manager counts.
    if (moved) emit uploadProgress(_formHeadSize + _sent, _bodySize);
}
