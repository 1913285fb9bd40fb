#pragma once

#include "servers/OwnedProcess.h"
#include "servers/TestCertificates.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace TestServers {

// An HTTPS object store on a free port of 127.0.0.1 (tests/servers/objectstore.py), with a
// certificate of a test CA made at start. It takes form uploads to "/", chunks to "/<fid>",
// manifests to "/<fid>?cm=true" (assembling the object), serves objects on GET, and records
// every request with its multipart parts (read as they arrive, each part's headers by
// Python's own header parser).
//
//   ObjectStoreServer store;
//   QVERIFY(store.start());
//   // trust store.caCertificate(); send to store.baseUrl()
//   QTRY_COMPARE(store.requests().size(), 1);
class ObjectStoreServer {
public:
    struct Part {
        QString name;
        QString fileName;
        QString disposition;
        QByteArray data;
    };
    struct Request {
        QString method;
        QString path;                   // with the query
        QMap<QString, QString> headers; // names in lower case
        QByteArray body;
        QList<Part> parts;
        int status = 0; // 0 while hanging
        const Part *part(const QString &name) const;
    };

    ObjectStoreServer() = default;
    ~ObjectStoreServer();

    // Before start(): serve with this authority's server certificate (it must name
    // 127.0.0.1) instead of a test CA of its own.
    void setCertificates(const TestCertificates &certificates);
    // Before start(): keep every object as a file in `folder` too, and read those there back.
    void setFolder(const QString &folder) { _folder = folder; }
    bool start();
    quint16 port() const { return _port; }
    QString hostAndPort() const; // "127.0.0.1:<port>"
    QString baseUrl() const;     // "https://127.0.0.1:<port>"
    QSslCertificate caCertificate() const { return _certificates.ca.certificate(); }

    // Per path (without query): {"status": 404}, {"hang": true}, {"redirect": "/x"},
    // {"loop": true}, {"nolength": true}; "times": n limits a rule to n requests. A rule for an
    // object's path also meets the form upload to "/" that names it as its key.
    bool setBehaviour(const QString &path, const QJsonObject &rule);
    bool clearBehaviours();
    // Whether recorded requests keep their bodies (on at start); off for large transfers.
    bool recordBodies(bool on);
    bool putObject(const QString &path, const QByteArray &data);
    // The stored object, or nothing.
    std::optional<QByteArray> object(const QString &path);

    // Every request answered (or hanging) so far.
    QList<Request> requests();

private:
    bool command(const QJsonObject &command, QByteArray *reply = nullptr);
    // Takes what the server printed; the number of bytes read.
    qsizetype readOutput();
    bool waitForLine(const QByteArray &prefix, QByteArray *line);

    TestCertificates _certificates;
    bool _ownCertificates = false;
    QString _folder;
    QTemporaryDir _dir;
    OwnedProcess _process;
    quint16 _port = 0;
    QByteArray _buffer;
    QList<QByteArray> _lines;
    QList<Request> _requests;
};

} // namespace TestServers
