#include "session/login/Server.h"

#include "core/logs.h"
#include "protocol/CloudStoreConfig.h"
#include "session/login/LoginSettings.h"
#include "session/login/OrvoAppServer.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/XmppManager.h"
#include "session/registry/DepartmentManager.h"
#include "storage/localstorage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <mutex>

namespace Xmpp {
namespace {

const QLatin1String kBelmarq("viverorevedezaded");
const QLatin1String kPlomb("plomb");
const QLatin1String kKorv("korvyunpingtai");

// Absent or of another JSON type: empty, 0 or false. Ports keep their low 16 bits.
QString text(const QJsonObject &o, const char *key) {
    return o.value(QLatin1String(key)).toString();
}
// A port is a whole number from 1 to 65535; anything else (a fraction, a number outside the
// range, another type) is none: never a number wrapped into the range, which named another
// port (70000 became 4464), nor a cast of a number too large for any integer.
quint16 port(const QJsonObject &o, const char *key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) return 0;
    const double number = v.toDouble();
    if (!(number >= 1 && number <= 65535) || std::floor(number) != number) return 0;
    return quint16(number);
}
bool flag(const QJsonObject &o, const char *key, bool absent = false) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return absent;
    return v.isBool() ? v.toBool() : false;
}
QJsonObject object(const QJsonObject &o, const char *key) {
    return o.value(QLatin1String(key)).toObject();
}

} // namespace

void ServerFunctionInfo::init(const QJsonObject &o) {
    smsMessage = flag(o, "smsmessage");
    pushMessage = flag(o, "pushmessage");
    videoMcu = flag(o, "videomcu");
    if (videoMcu) {
        const QString provider = text(o, "videomcu_provider");
        openMcu = provider == QLatin1String("openmcu");
        threeMcu = provider == QLatin1String("three");
    }
    topArticle = flag(o, "top_article");
    ldap = flag(o, "ldap");
    registerUser = flag(o, "register_user", true);
    tokenLogin = text(o, "token-login");
    // Fixed in this client whatever the deployment says: no calls, and no top articles in
    // the title bar (their window stays, with no opener).
    smsMessage = true;
    pushMessage = true;
    videoMcu = false;
    openMcu = false;
    threeMcu = false;
    topArticle = false;
}

void ServerFunctionInfo::clear() {
    smsMessage = true;
    pushMessage = true;
    videoMcu = false;
    openMcu = false;
    threeMcu = false;
    topArticle = false;
    ldap = false;
    registerUser = true;
    workspace = false;
}

bool ServerFunctionInfo::isBelmarq() const { return tokenLogin == kBelmarq; }
bool ServerFunctionInfo::isPlomb() const { return tokenLogin == kPlomb; }
bool ServerFunctionInfo::isKorv() const { return tokenLogin == kKorv; }

Server::Server() = default;

void Server::init() { clear(); }

void Server::clear() {
    xmppHost.clear();
    xmppDomain.clear();
    xmppPort = 0;
    sipHost.clear();
    sipDomain.clear();
    sipPort = 0;
    appSrvHost.clear();
    appSrvHttpPort = 0;
    appSrvPort = 0;
    fileHost.clear();
    serverInfo.clear();
    functionInfo.clear();
    productInfo.clear();
    dynamicFunctionInfo.clear();
    belmarqInfo.clear();
    plombInfo.clear();
    kvYunInfo.clear();
    workspace.clear();
    if (discoverReply) OrvoNetWork::cancel(OrvoNetWork::replyKey(discoverReply));
    discoverReply.clear();
}

QString Server::discoveryUrl(const QString &code) {
    // Typed by the user or read from a file: only host[:port] characters reach a URL, so
    // nothing can add a path, a query or credentials to the discovery address.
    if (!LoginSettings::isHostPort(code)) return QString();
    QString target;
    // A text with a port names its host as it stands ("localhost:8443"): a code has no port,
    // and a suffix added after the port made an address with two ports.
    if (code.contains(QLatin1Char(':'))) {
        target = code;
    } else if (code.contains(QLatin1Char('.'))) {
        target = code + QStringLiteral(":30149");
    } else {
        const QMap<QString, QString> hosts = LoginSettings::codeHosts();
        if (hosts.contains(code)) target = hosts.value(code);
        else if (LoginSettings::enterpriseCodes().contains(code))
            target = code + LoginSettings::enterpriseSuffix() + QStringLiteral(":30149");
        else target = code + LoginSettings::standardSuffix() + QStringLiteral(":30149");
    }
    return QStringLiteral("https://") + target + Orvo_app_server::DiscoveryServer;
}

void Server::discoverServer(const QString &code) {
    DepartmentManager::shareInstance()->reset();
    XmppManager *manager = Xmpp::manager();
    const QString url = discoveryUrl(code);
    if (url.isEmpty()) {
        LOG_W(QStringLiteral("discover server: not a code or host"));
        if (manager) emit manager->serverDiscoverFailed();
        return;
    }
    const QString host = QUrl(url).host();
    const quint32 option =
        shouldAuthSSL(host) ? OrvoNetWork::RequestOptionVerifyPeer : OrvoNetWork::RequestOptionNone;
    LOG_I(QStringLiteral("discover server (%1)").arg(url));
    if (manager) manager->updateOrvoConnectState(OrvoConnectConnecting);
    discoverReply = OrvoNetWork::httpsGet(
        url, {}, [this, code](QNetworkReply *reply) { onDiscoverReply(reply, code); }, option);
}

void Server::onDiscoverReply(QNetworkReply *reply, const QString &code) {
    LOG_I(QStringLiteral("server discovered.%1").arg(code));
    if (reply != discoverReply) return; // a later discovery replaced this one
    discoverReply.clear();
    XmppManager *manager = Xmpp::manager();
    if (manager) manager->updateOrvoConnectState(OrvoConnectConnected);
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError) {
        const QByteArray body = reply->readAll();
        // An empty or non-JSON answer is no configuration: keep and use the cached one.
        if (QJsonDocument::fromJson(body).isObject()) {
            parseServerConfig(body);
            const QString key = code.contains(QLatin1Char('.')) || code.contains(QLatin1Char(':'))
                                    ? code
                                    : (serverInfo.id.isEmpty() ? appSrvHost : serverInfo.id);
            Local::writeDiscoverServerKey(key, false);
            Local::writeServerConfig(QString::fromUtf8(body));
            if (manager) emit manager->serverDiscoverSucceed();
            return;
        }
        LOG_W(QStringLiteral("server discovered, but the answer is no configuration (%1 bytes)")
                  .arg(body.size()));
    } else if (error == QNetworkReply::SslHandshakeFailedError) {
        LOG_W(QStringLiteral("server discovered ssl failed(%1)").arg(int(error)));
        clear();
        if (manager) emit manager->serverDiscoverFailed();
        return;
    } else {
        LOG_W(QStringLiteral("server discovered failed(%1)").arg(int(error)));
    }
    const QString cached = Local::serverConfig();
    if (!cached.isEmpty()) {
        parseServerConfig(cached.toUtf8());
        if (manager) emit manager->serverDiscoverSucceed();
    } else if (manager) {
        emit manager->serverDiscoverFailed();
    }
}

bool Server::shouldAuthSSL(const QString &) const { return true; }

void Server::parseServerConfig(const QByteArray &body) {
    if (body.isEmpty()) return;
    const QJsonObject root = QJsonDocument::fromJson(body).object();

    const QJsonObject sip = object(root, "sip");
    sipHost = text(sip, "ip");
    sipDomain = text(sip, "domain");
    sipPort = port(sip, "port");

    const QJsonObject app = object(root, "appserver");
    appSrvHost = text(app, "ip");
    appSrvPort = port(app, "port");
    appSrvHttpPort = port(app, "http_port");

    const QJsonObject xmpp = object(root, "xmpp");
    xmppHost = text(xmpp, "ip");
    xmppDomain = text(xmpp, "domain");
    xmppPort = port(xmpp, "port");

    // The cloud file layer, above this one, picks its store and parameters from the object.
    // (Without a registered configurator that is logged there, and nothing else happens.)
    (void)configureCloudStore(object(root, "cloudfs"));

    const QJsonObject mcu = object(root, "mcu");
    mcuHost = text(mcu, "ip");
    mcuDomain = text(mcu, "domain");
    mcuPort = port(mcu, "port");

    const QJsonObject three = object(root, "three");
    threeHost = text(three, "ip");
    threeDomain = text(three, "domain");
    threePort = port(three, "port");
    threeKa = text(three, "ka");
    threeKs = text(three, "ks");

    const QJsonObject product = object(root, "product_info");
    productInfo.providerShortname = text(product, "provider_shortname");
    productInfo.productType = text(product, "product_type");
    productInfo.desktopHowToUseUrl = text(product, "desktop_how_to_use_url");
    productInfo.androidHowToUseUrl = text(product, "android_how_to_use_url");
    productInfo.iosHowToUseUrl = text(product, "ios_how_to_use_url");
    productInfo.providerName = text(product, "provider_name");
    productInfo.agreementUrl = text(product, "agreement_url");
    productInfo.productName = text(product, "product_name");
    productInfo.officialUrl = text(product, "official_url");

    const QJsonObject info = object(root, "serverinfo");
    serverInfo = ServerInfo(text(info, "id"), text(info, "name"), text(info, "description"),
                            text(info, "logo_url"));

    functionInfo.init(object(root, "functioninfo"));

    fileHost = text(object(root, "qiniu"), "file");

    const QJsonObject belmarq = object(root, "viverorevedezaded");
    belmarqInfo.host = text(belmarq, "host");
    belmarqInfo.port = port(belmarq, "port");

    const QJsonObject plomb = object(root, "plomb");
    plombInfo.tokenHost = text(plomb, "token_host");
    plombInfo.tokenPort = port(plomb, "token_port");
    plombInfo.pushHost = text(plomb, "push_host");
    plombInfo.pushPort = port(plomb, "push_port");

    const QJsonObject korv = object(root, "korvyunpingtai");
    kvYunInfo.host = text(korv, "host");
    kvYunInfo.port = port(korv, "port");
    // The Korv endpoint may carry a path: the port goes after its host part.
    if (kvYunInfo.port != 0) {
        QStringList parts = kvYunInfo.host.split(QLatin1Char('/'));
        parts[0] += QLatin1Char(':') + QString::number(kvYunInfo.port);
        kvYunInfo.host = parts.join(QLatin1Char('/'));
    }
}

Server &server() {
    static Server *instance = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        LOG_I(QStringLiteral("server init"));
        instance = new Server();
        instance->init();
    });
    return *instance;
}

} // namespace Xmpp
