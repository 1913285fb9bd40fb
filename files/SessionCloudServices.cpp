#include "files/SessionCloudServices.h"

#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"

#include <QThread>

namespace cloudFile {

bool SessionCloudServices::requestUploadToken(const QString &peer, const QString &policy,
                                              qulonglong size, TokenCallback callback) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) {
        if (callback) callback(false, QString(), -1, QString());
        return false;
    }
    if (QThread::currentThread() != manager->thread()) {
        // The session manager and its stream live on their own thread: the request goes
        // there, and so does the answer.
        QPointer<Xmpp::XmppManager> target(manager);
        QMetaObject::invokeMethod(
            manager,
            [target, peer, policy, size, callback] {
                if (target) (void)target->requestUploadToken(peer, policy, size, callback);
                else if (callback) callback(false, QString(), -1, QString());
            },
            Qt::QueuedConnection);
        return true;
    }
    return manager->requestUploadToken(peer, policy, size, std::move(callback));
}

QString SessionCloudServices::requestSeaweedUploadToken(const QString &peer, qulonglong size) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) return QString();
    follow(manager);
    return manager->requestSeaweedUploadToken(peer, size);
}

void SessionCloudServices::follow(Xmpp::XmppManager *manager) {
    if (_followed == manager) return;
    if (_followed) disconnect(_followed, nullptr, this, nullptr);
    _followed = manager;
    connect(manager, &Xmpp::XmppManager::getSeaweedChunksUploadTokenSucc, this,
            &CloudSessionServices::getSeaweedChunksUploadTokenSucc);
    connect(manager, &Xmpp::XmppManager::getSeaweedChunksUploadTokenFailed, this,
            &CloudSessionServices::getSeaweedChunksUploadTokenFailed);
}

QString SessionCloudServices::accessToken() const {
    const Xmpp::XmppManager *manager = Xmpp::manager();
    return manager ? manager->accessToken() : QString();
}

QString SessionCloudServices::appServerHost() const { return Xmpp::server().appSrvHost; }

quint16 SessionCloudServices::appServerPort() const { return Xmpp::server().appSrvHttpPort; }

QList<QSslCertificate> SessionCloudServices::caCertificates() const {
    return OrvoNetWork::extraCaCertificates();
}

} // namespace cloudFile
