#pragma once

// A form upload of one file, sent on this thread's own connection. The network access manager
// hands upload data to its network thread in 16 KiB pieces, one round trip between the threads
// each, which halves the speed of a large file; this reply streams the file from disk in large
// blocks straight into the socket instead, and keeps only a few blocks in flight. The answer
// is read as any HttpSocketReply reads it.

#include "files/HttpSocketReply.h"

class QFile;

class FormUploadReply : public HttpSocketReply {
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

protected:
    void sendBody() override;

private:
    FormUploadReply(const QNetworkRequest &request, QFile *file, QObject *parent);

    QFile *_file = nullptr;
    QByteArray _formTail;
    QByteArray _block;
    qint64 _bodySize = 0;
    qint64 _formHeadSize = 0;
    qint64 _sent = 0; // bytes of the body after the form's head
    bool _tailWritten = false;
};
