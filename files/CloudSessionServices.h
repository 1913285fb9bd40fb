#pragma once

// What the cloud transmitters need of the signed-in session: the upload token and upload plan
// requests, the access token, the application server's address and the authorities the
// deployment trusts. The session manager provides it at start; until then no upload can get
// a token or a plan.

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <functional>

namespace cloudFile {

class CloudSessionServices : public QObject {
    Q_OBJECT

public:
    // (ok, token, code, text): code -1 for a failure, -2 for a time-out, else the server's.
    typedef std::function<void(bool ok, QString token, int code, QString text)> TokenCallback;

    // Asks for an upload token of the form-upload store for the policy. Not connected or a
    // peer of no known kind: the callback runs at once with (false, "", -1, "") and the
    // result is false. Otherwise the callback runs once, later, on this object's thread.
    virtual bool requestUploadToken(const QString &peer, const QString &policy, qulonglong size,
                                    TokenCallback callback) = 0;
    // Asks for an upload plan; the answer comes as one of the two signals below carrying
    // the returned identifier. Empty when the request was not sent.
    virtual QString requestSeaweedUploadToken(const QString &peer, qulonglong size) = 0;

    // Empty before login.
    virtual QString accessToken() const = 0;
    virtual QString appServerHost() const = 0;
    virtual quint16 appServerPort() const = 0;
    // Authorities trusted beside the system's (a deployment's own CA).
    virtual QList<QSslCertificate> caCertificates() const = 0;

signals:
    void getSeaweedChunksUploadTokenSucc(QString requestId, QString url, QString fid,
                                         qulonglong chunkSize, QStringList chunkFids);
    void getSeaweedChunksUploadTokenFailed(QString requestId, int code, QString text);
};

// The registered services, or null; not owned. The setter returns the services it replaces.
CloudSessionServices *cloudSessionServices();
CloudSessionServices *setCloudSessionServices(CloudSessionServices *services);

} // namespace cloudFile
