#pragma once

// The uploader of one file to the current cloud store. The caller owns it, connects its four
// signals before tuploadFile(), and deletes it when the attempt is over; signals can come
// before tuploadFile() returns.

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

namespace cloudFile {

class CloudFileTransmitter : public QObject {
    Q_OBJECT

public:
    virtual void tuploadFile(uint taskId, QString peer, QString key, QString filePath,
                             ushort timeoutSec) = 0;
    virtual void abort() = 0;

signals:
    void finished(QString key);
    void failed(QNetworkReply::NetworkError code);
    void progress(qint64 bytesSent, qint64 bytesTotal);
    void timeout();

protected:
    // The server refused a token or a plan with this code: -1 is a failed request
    // (UnknownServerError); every other code is a refusal after which no attempt follows
    // (ContentAccessDenied). 10103, the cloud capacity used up, and every code but 10106 are
    // also told to the application, as a group's or a one-to-one chat's refusal.
    void failForRefusal(int code, const QString &text, bool groupPeer);

public:
    // A request that verifies the store's certificate chain and host name, speaks only
    // secure protocol versions and trusts the deployment's authorities beside the system's.
    static QNetworkRequest secureRequest(const QUrl &url);
};

// Whether a peer name is a group's: "u" digits "_" digits.
bool isGroupName(const QString &peer);

} // namespace cloudFile
