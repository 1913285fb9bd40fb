#include "session/login/Server.h"

#include "core/logs.h"
#include "protocol/CloudStoreConfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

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
quint16 port(const QJsonObject &o, const char *key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? quint16(qint64(v.toDouble())) : quint16(0);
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
    // Fixed in this client whatever the deployment says.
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
    discoverReply.clear();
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
