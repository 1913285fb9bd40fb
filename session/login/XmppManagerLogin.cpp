// The login roads of the session manager: discovery at start, the password and session-id
// roads, the desktop login request, the partner single sign-on, logout and the partner push
// unregistration.

#include "core/logs.h"
#include "core/settings.h"
#include "core/version.h"
#include "protocol/SettingsPushIqs.h"
#include "protocol/XmppIqManager.h"
#include "session/login/AccountSync.h"
#include "session/login/LoginSettings.h"
#include "session/login/OrvoAppServer.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/ops/IqRequest.h"
#include "storage/localstorage.h"
#include "xmpp/JxConfiguration.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <future>

namespace Xmpp {
namespace {

const QString kMechanismPassword = QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF");
const QString kMechanismSession = QStringLiteral("ZIRA-DESKTOP");

// The first non-loopback IPv4 address of the machine, else the loopback address.
QString localIp() {
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QHostAddress(QHostAddress::LocalHost).toString();
}

bool digitsOnly(const QString &text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

} // namespace

QList<QSslCertificate> xmppPinnedCertificates() {
    QList<QSslCertificate> out;
    for (const char *resource :
         {":/certificate/xmpp_orvo_ca.cer", ":/certificate/xmpp_qv_ca.cer"}) {
        QFile file{QString::fromLatin1(resource)};
        if (file.exists() && file.open(QIODevice::ReadOnly))
            out += QSslCertificate::fromData(file.readAll(), QSsl::Der);
    }
    out += LoginSettings::xmppCaCertificates();
    return out;
}

namespace {

std::shared_future<QList<QSslCertificate>> &systemAuthoritiesRead() {
    static std::shared_future<QList<QSslCertificate>> read;
    return read;
}

} // namespace

void preloadSystemAuthorities() {
    std::shared_future<QList<QSslCertificate>> &read = systemAuthoritiesRead();
    if (read.valid()) return;
    read = std::async(std::launch::async, [] {
               return QSslConfiguration::systemCaCertificates();
           }).share();
}

void finishSystemAuthorities() {
    std::shared_future<QList<QSslCertificate>> &read = systemAuthoritiesRead();
    if (read.valid()) read.wait();
}

QList<QSslCertificate> systemAuthorities() {
    preloadSystemAuthorities();
    return systemAuthoritiesRead().get();
}

void XmppManager::fetchServerConfig() {
    const QString key = Local::discoverServerKey();
    if (!key.isEmpty()) {
        server().discoverServer(key);
        return;
    }
    const QString path = cExeDir() + QStringLiteral("server_host");
    LOG_I(QStringLiteral("check discovery local host path:%1").arg(path));
    QFile file(path);
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        LOG_I(QStringLiteral("discovery local host exist"));
        const QString host = QString::fromUtf8(file.read(256).trimmed());
        file.close();
        LOG_I(QStringLiteral("discovery local host exist, server:%1").arg(host));
        // Only a host[:port] is taken from the file: anything else falls through to the
        // deployment's default host.
        if (!host.isEmpty() && LoginSettings::isHostPort(host)) {
            server().discoverServer(host);
            Local::writeDiscoverServerKey(host, false);
            return;
        }
    }
    server().discoverServer(LoginSettings::discoveryHost());
}

namespace {

// What both XMPP roads set alike.
void configureCommon(JxConfiguration &c, const QString &user, const QString &password,
                     const QString &resource, bool autoReconnect) {
    const Server &s = server();
    c.setHost(s.xmppHost);
    c.setPort(s.xmppPort);
    c.setDomain(s.xmppDomain);
    c.setUser(user);
    c.setPassword(password);
    c.setResource(resource);
    c.setAutoReconnectionEnabled(autoReconnect);
    c.setSendInitialPresence(false);
    c.setSendRosterRequest(false);
    c.setAutoAcceptSubscriptions(false);
    c.setNetworkProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    c.setStreamSecurityMode(JxConfiguration::TlsMandatory);
    c.setUseSASLAuthentication(true);
    c.setPlatform(LoginSettings::platform());
    c.setVersion(QString::fromLatin1(appVersionStr()));
    // The server's chain must be trusted (the system's authorities and the pinned ones)
    // and must run through a pinned authority; TLS errors end the attempt.
    if (s.shouldAuthSSL(s.xmppDomain)) {
        const QList<QSslCertificate> pinned = xmppPinnedCertificates();
        if (!pinned.isEmpty()) {
            c.setPinnedCertificates(pinned);
            c.setCaCertificates(systemAuthorities() + pinned);
        }
        c.setIgnoreSslErrors(false);
    }
}

} // namespace

bool XmppManager::passwordLogin(const QString &user, const QString &password,
                                const QString &resource, bool autoReconnect) {
    LOG_I(QStringLiteral("xmpp password login ,resource %1").arg(resource));
    if (user.isNull() || password.isNull() || resource.isNull()) return false;
    JxConfiguration &c = m_client->configuration();
    configureCommon(c, user, password, resource, autoReconnect);
    c.setSaslAuthMechanism(kMechanismPassword);
    c.setLdap(server().functionInfo.ldap);
    updateOrvoConnectState(OrvoConnectConnecting);
    m_client->connectToServer(c, JxPresence(JxPresence::Available));
    return true;
}

bool XmppManager::login(const QString &user, const QString &password, const QString &resource,
                        QString sessionId, bool autoReconnect) {
    LOG_I(QStringLiteral("xmpp login resource %1").arg(resource));
    if (user.isNull() || resource.isNull()) return false;
    JxConfiguration &c = m_client->configuration();
    configureCommon(c, user, password, resource, autoReconnect);
    c.setSaslAuthMechanism(kMechanismSession);
    c.setZIRASessionID(sessionId);
    updateOrvoConnectState(OrvoConnectConnecting);
    m_client->connectToServer(c, JxPresence(JxPresence::Available));
    return true;
}

QString XmppManager::loginusername() const { return m_client->configuration().user(); }

void XmppManager::sendLoginRequest(const QMap<QString, QString> &query) {
    const Server &s = server();
    const QString url = Orvo_app_server::appServerUrl(s.appSrvHost, s.appSrvPort,
                                                      Orvo_app_server::OrvoLoginRequest);
    const quint32 option = s.shouldAuthSSL(s.appSrvHost) ? OrvoNetWork::RequestOptionVerifyPeer
                                                         : OrvoNetWork::RequestOptionNone;
    QPointer<XmppManager> self(this);
    const QObject *sent = OrvoNetWork::httpsGet(
        url, query,
        [self](QNetworkReply *reply) {
            if (self) self->desktopLoginRequestResult(reply);
        },
        option);
    // Without an application server nothing was sent: say so as a transport failure.
    if (!sent) emit desktopLoginRequest(131476, QString());
}

void XmppManager::desktopLoginRequestResult(QNetworkReply *reply) {
    LOG_I(QStringLiteral(" XmppManager::desktopLoginRequestResult error code: %1")
              .arg(int(reply->error())));
    if (reply->error() == QNetworkReply::HostNotFoundError) {
        emit desktopLoginRequest(400001, QString());
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        emit desktopLoginRequest(131476, QString());
        return;
    }
    const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
    const int code = o.value(QStringLiteral("return_code")).toInt();
    if (code != 0) {
        emit desktopLoginRequest(code, o.value(QStringLiteral("description")).toString());
        return;
    }
    const QJsonValue id = o.value(QStringLiteral("sessionId"));
    // A success without a session id cannot be used: the caller hears of a failure rather
    // than waiting for ever.
    if (!id.isString() || id.toString().isEmpty()) {
        LOG_W(QStringLiteral("desktop login request answered without a session id"));
        emit desktopLoginRequest(131476, QString());
        return;
    }
    emit desktopLoginRequest(0, id.toString());
}

bool XmppManager::tokenLogin(XmppAuthType type, const QString &token, const QString &resource) {
    if (type != XmppAuthTypePartnerToken || token.isEmpty() || resource.isEmpty()) return false;
    const Server &s = server();
    const ServerFunctionInfo &f = s.functionInfo;
    enum { Belmarq, Korv, Plomb } platform;
    if (f.isBelmarq()) platform = Belmarq;
    else if (f.isKorv()) platform = Korv;
    else if (f.isPlomb()) platform = Plomb;
    else {
        emit loginFailed(XmppAuthFailNoPartnerPlatform, QString());
        LOG_I(QStringLiteral("token login not support platform:%1").arg(f.tokenLogin));
        return false;
    }

    // The partner is reached over verified HTTPS unless the deployment says its endpoints
    // speak plain HTTP; the session's access token never goes there either way.
    const bool https = !LoginSettings::partnerPlainHttp();
    QString host;
    QObject *sent = nullptr;
    QPointer<XmppManager> self(this);
    auto handler = [self, resource, platform](QNetworkReply *reply) {
        if (!self) return;
        if (reply->error() != QNetworkReply::NoError) {
            emit self->loginFailed(XmppAuthFailBadPartnerToken, QString());
            LOG_I(QStringLiteral("request username and password failed, request error:%1 %2")
                      .arg(int(reply->error()))
                      .arg(reply->errorString()));
            return;
        }
        const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
        QString phone, password, userId;
        if (platform == Belmarq) {
            phone = o.value(QStringLiteral("mobile")).toString().trimmed();
            if (phone.isEmpty()) {
                LOG_I(QStringLiteral("request username and password, username is empty"));
                phone = o.value(QStringLiteral("attrMap"))
                            .toObject()
                            .value(QStringLiteral("EXT_CHAT"))
                            .toString()
                            .trimmed();
            }
            password = o.value(QStringLiteral("password")).toString().trimmed();
        } else if (platform == Korv) {
            phone = o.value(QStringLiteral("phone")).toString().trimmed();
            password = o.value(QStringLiteral("password")).toString().trimmed();
        } else {
            const QJsonObject info = o.value(QStringLiteral("props"))
                                         .toObject()
                                         .value(QStringLiteral("user"))
                                         .toObject()
                                         .value(QStringLiteral("userBaseInfo"))
                                         .toObject();
            phone = info.value(QStringLiteral("phoneNum")).toString();
            password = info.value(QStringLiteral("userPassword")).toString();
            userId = info.value(QStringLiteral("userId")).toString();
        }
        const bool usable = !phone.isEmpty() && !password.isEmpty() && digitsOnly(phone) &&
                            (platform != Plomb || !userId.isEmpty());
        if (!usable) {
            emit self->loginFailed(XmppAuthFailBadPartnerToken, QString());
            LOG_I(QStringLiteral("request username and password failed, code:%1").arg(1002));
            return;
        }
        if (platform == Plomb) cSetPlombDeviceToken(userId);
        self->passwordLogin(QStringLiteral("u") + phone, password, resource, false);
    };

    const QString scheme = https ? QStringLiteral("https://") : QStringLiteral("http://");
    if (platform == Belmarq) {
        host = s.belmarqInfo.host;
        const QString url = scheme + host + QLatin1Char(':') + QString::number(s.belmarqInfo.port) +
                            Orvo_app_server::BelmarqSSOLogin;
        sent = OrvoNetWork::http(OrvoNetWork::RequestPost, https, url,
                                 OrvoNetWork::buildQuery({{QStringLiteral("access_token"), token}}),
                                 handler, optionFor(host), {{"client_ip", localIp().toUtf8()}});
    } else if (platform == Korv) {
        host = s.kvYunInfo.host.section(QLatin1Char('/'), 0, 0).section(QLatin1Char(':'), 0, 0);
        // The token is a path segment here: encoded, it cannot change the path.
        const QString url = scheme + s.kvYunInfo.host + Orvo_app_server::KorvYunSSOLogin +
                            QString::fromLatin1(QUrl::toPercentEncoding(token));
        sent = OrvoNetWork::http(OrvoNetWork::RequestGet, https, url, QString(), handler,
                                 optionFor(host));
    } else {
        host = s.plombInfo.tokenHost;
        const QString url = scheme + host + QLatin1Char(':') +
                            QString::number(s.plombInfo.tokenPort) +
                            Orvo_app_server::PlombSSOLogin();
        sent = OrvoNetWork::http(OrvoNetWork::RequestGet, https, url,
                                 OrvoNetWork::buildQuery({{QStringLiteral("token"), token}}),
                                 handler, optionFor(host));
    }
    return sent != nullptr;
}

quint32 XmppManager::optionFor(const QString &host) {
    return server().shouldAuthSSL(host) ? OrvoNetWork::RequestOptionVerifyPeer
                                        : OrvoNetWork::RequestOptionNone;
}

bool XmppManager::logout(bool force) {
    if (server().functionInfo.isPlomb()) (void)unregisterPlombPush();
    emit logoutSucceed();
    // The workspace is the signed-in account's, opened by its global parameters: the
    // sign-in page after it offers none, and the next account's parameters open it again.
    if (server().functionInfo.workspace) {
        server().functionInfo.workspace = false;
        emit serverSupportWorkspaceChange(false);
    }
    stopJoinAllGroups();
    m_missingPulls.forget();
    m_olderPulls.forget();
    m_emptyOlderPages.forget();
    m_listedLast.clear();
    m_listedUntold.clear();
    m_listedUnread.clear();
    if (AccountSync *sync = accountSync()) sync->releaseSyncVersion();
    else LOG_W(QStringLiteral("logout: no synchronisation to release"));
    if (state() != 0 || force) {
        updateOrvoConnectState(OrvoConnectDisconnected);
        m_client->disconnectFromServer();
        return true;
    }
    return false;
}

QString XmppManager::unregisterPlombPush() {
    if (state() != 2) return QString();
    const QString self = selfName();
    if (self.isEmpty()) return QString();
    auto *iq = new RegisterPushIQ(self, false, QString(), QString());
    return sendIq(m_iqManager, iq, noCallback(), 10, 6).idIfWritten();
}

} // namespace Xmpp
