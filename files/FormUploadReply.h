#pragma once

// A form upload of one file, sent on this thread's own connection. The network access manager
// hands upload data to its network thread in 16 KiB pieces, one round trip between the threads
// each, which halves the speed of a large file; this reply streams the file from disk in large
// blocks straight into the socket instead, and keeps only a few blocks in flight.
//
// It behaves as a reply of the network access manager would: errorOccurred() before
// finished(), HTTP error statuses as their network errors, the status and the answer's body
// readable at the end, abort() and close() ending it with OperationCanceledError. The
// request's TLS configuration is used as given (certificate chain and host name are checked);
// redirects are not followed. HTTP/1.1, one request per connection.

#include <QNetworkReply>

class QFile;
class QTcpSocket;

class FormUploadReply : public QNetworkReply {
    Q_OBJECT

public:
    struct Field {
        QString name;
        QByteArray value;
    };

    // Posts the fields, then the open `file` as the part "file" named `fileName`. The file
    // must stay open until the reply has finished. Null for an address that is neither https
    // nor http or a file that is not open.
    static FormUploadReply *post(const QNetworkRequest &request, const QList<Field> &fields,
                                 QFile *file, const QString &fileName, QObject *parent = nullptr);

    ~FormUploadReply() override;

    void abort() override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    FormUploadReply(const QNetworkRequest &request, QFile *file, QObject *parent);

    void start(const QByteArray &head, const QByteArray &tail);
    void onConnected();
    void pump();
    void onReadyRead();
    void onSocketError();
    void onDisconnected();
    bool parseAnswer();
    void fail(NetworkError code, const QString &text);
    void complete();

    QTcpSocket *_socket = nullptr;
    QFile *_file = nullptr;
    QByteArray _requestHead;
    QByteArray _formTail;
    QByteArray _block;
    qint64 _bodySize = 0;
    qint64 _formHeadSize = 0;
    qint64 _sent = 0; // bytes of the body after the form's head
    bool _tailWritten = false;
    bool _done = false;

    QByteArray _received;
    int _headerEnd = -1;
    qint64 _contentLength = -1;
    bool _chunked = false;
    QByteArray _body;
    qint64 _readPos = 0;
};
