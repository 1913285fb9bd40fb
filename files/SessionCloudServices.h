#pragma once

// The cloud transmitters' services as the running client provides them: the upload token and
// upload plan requests go to the session manager of the signed-in account, the access token,
// the application server and the deployment's extra authorities are read from the session
// layer. Without a session manager a token request fails at once and a plan is not asked for.

#include "files/CloudSessionServices.h"

#include <QPointer>

namespace Xmpp {
class XmppManager;
}

namespace cloudFile {

class SessionCloudServices : public CloudSessionServices {
public:
    bool requestUploadToken(const QString &peer, const QString &policy, qulonglong size,
                            TokenCallback callback) override;
    QString requestSeaweedUploadToken(const QString &peer, qulonglong size) override;
    QString accessToken() const override;
    QString appServerHost() const override;
    quint16 appServerPort() const override;
    QList<QSslCertificate> caCertificates() const override;

private:
    // Forwards the plan answers of the current session manager (a new one after each login).
    void follow(Xmpp::XmppManager *manager);

    QPointer<Xmpp::XmppManager> _followed;
};

} // namespace cloudFile
