#pragma once

// One HTTP/1.1 request on a connection of its own, in the calling thread. The network access
// manager moves a large body between its network thread and ours in small pieces, one round
// trip between the threads each, which costs more than the transfer itself on a fast link;
// this reply reads and writes the socket where its user runs instead.
//
// It behaves as a reply of the network access manager would: the answer's body arrives with
// readyRead() and downloadProgress() as it comes and stays readable after the end,
// errorOccurred() comes before finished(), HTTP error statuses become their network errors,
// abort() and close() end it with OperationCanceledError. The request's TLS configuration is
// used as given (certificate chain and host name are checked); redirects are not followed and
// no proxy is used. One request per connection.

#include <QNetworkReply>

class QTcpSocket;

class HttpSocketReply : public QNetworkReply {
    Q_OBJECT

public:
    // A GET of the request's address. Null for an address that is neither https nor http.
    static HttpSocketReply *get(const QNetworkRequest &request, QObject *parent = nullptr);

    ~HttpSocketReply() override;

    void abort() override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    // Caps what waits unread in the socket, so a fast server never fills memory faster than
    // the reader takes the bytes.
    void setReadBufferSize(qint64 size) override;

    static bool supportedAddress(const QUrl &url);

protected:
    HttpSocketReply(const QNetworkRequest &request, QNetworkAccessManager::Operation operation,
                    QObject *parent);

    // The request line and headers: the request's own raw headers, then `extra`; the framing
    // headers are ours alone.
    QByteArray requestHead(const QByteArray &method,
                           const QList<QPair<QByteArray, QByteArray>> &extra) const;
    // Connects and sends `head`; while the reply runs, sendBody() is then called whenever the
    // socket takes more.
    void start(const QByteArray &head);
    virtual void sendBody() {}

    QTcpSocket *socket() const { return _socket; }
    // Bytes sent but not yet taken by the kernel, in the clear and encrypted.
    qint64 bytesInFlight() const;
    void fail(NetworkError code, const QString &text);

    qint64 readData(char *data, qint64 maxSize) override;

private:
    void onConnected();
    void onReadyRead();
    void onSocketError();
    void onDisconnected();
    // Reads the answer's head; false while it is incomplete or when it was malformed.
    bool readHead();
    // Decodes the chunks that arrived into _pending; false when malformed.
    bool decodeChunks();
    // Keeps body bytes taken off the socket for the reader.
    void keepBody(const char *data, qint64 size);
    qint64 bodyWaitingInSocket() const;
    qint64 bodyReceived() const;
    bool bodyComplete() const;
    void complete();

    QTcpSocket *_socket = nullptr;
    QByteArray _requestHead;
    qint64 _readBufferSize = 0;
    bool _done = false;
    bool _readQueued = false;

    QByteArray _headBytes; // the answer until the end of its head
    bool _headRead = false;
    qint64 _contentLength = -1;
    bool _chunked = false;
    bool _chunksEnded = false;
    QByteArray _chunkBytes; // chunked body not decoded yet
    qint64 _chunkLeft = 0;  // bytes of the current chunk still to come
    bool _chunkEndDue = false;
    QByteArray _pending; // body taken off the socket, not yet read
    qint64 _pendingPos = 0;
    qint64 _bodyTaken = 0; // body bytes taken off the socket (decoded)
};
