#pragma once

// The server configuration: which servers serve the user's organisation, how its
// deployment presents itself, which features it switches on, and the endpoints of the
// partner platforms whose single sign-on the login roads use. One object for the process,
// reached through Xmpp::server(), filled by discovery or from the cached configuration.
//
// Everything but the first call of server() runs on the user-interface thread.

#include <QByteArray>
#include <QPointer>
#include <QString>

class QJsonObject;
class QNetworkReply;

namespace Xmpp {

// The organisation's own deployment, from "serverinfo".
struct ServerInfo {
    ServerInfo() = default;
    ServerInfo(const QString &id, const QString &name, const QString &description,
               const QString &logoUrl)
        : id(id), name(name), description(description), logoUrl(logoUrl) {}
    void clear() { *this = ServerInfo(); }

    QString id;
    QString name;
    QString description;
    QString logoUrl; // the interface loads the logo from it, under the id as cache key
};

// The feature switches, from "functioninfo". Several are fixed whatever the server says.
struct ServerFunctionInfo {
    ServerFunctionInfo(bool sms = true, bool push = true, bool video = false)
        : smsMessage(sms), pushMessage(push), videoMcu(video) {}
    // Reads the object, then applies the fixed switches.
    void init(const QJsonObject &functionInfo);
    // Every switch to its default; tokenLogin is kept.
    void clear();

    bool isBelmarq() const;
    bool isPlomb() const;
    bool isKorv() const;
    bool hasToken() const { return isBelmarq() || isPlomb() || isKorv(); }

    bool smsMessage = true;
    bool pushMessage = true;
    bool videoMcu = false;
    bool openMcu = false;
    bool threeMcu = false;
    bool topArticle = false;
    bool ldap = false;
    bool registerUser = true;
    bool workspace = false; // set by synchronisation, never by discovery
    QString tokenLogin;     // the partner platform of single sign-on, or empty
};

// The product texts and links, from "product_info".
struct ProductInfo {
    void clear() { *this = ProductInfo(); }

    QString providerShortname;
    QString productType;
    QString desktopHowToUseUrl;
    QString androidHowToUseUrl;
    QString iosHowToUseUrl;
    QString providerName;
    QString agreementUrl;
    QString productName;
    QString officialUrl;
};

// Switches the global-parameter synchronisation sets after login.
struct ServerDynamicFunctionInfo {
    void clear() { *this = ServerDynamicFunctionInfo(); }

    bool autoAddFriend = false;
    bool forbiddenEditUserBasicinfo = false;
    bool supportPlainMode = true;
    bool supportGroupWaterMark = false;
};

struct Workspace {
    void clear() { *this = Workspace(); }

    QString name;
    QString bannerUrl;
};

// Partner platform endpoints.
struct BelmarqInfo {
    void clear() { *this = BelmarqInfo(); }
    QString host;
    quint16 port = 0;
};

struct PlombInfo {
    void clear() {
        tokenHost.clear();
        tokenPort = 0;
        pushHost.clear();
        pushPort = 0;
    }
    QString tokenHost;
    quint16 tokenPort = 0;
    QString pushHost;
    quint16 pushPort = 0;
    const QString pushServiceType = QStringLiteral("plomb");
};

struct KVYunInfo {
    void clear() { *this = KVYunInfo(); }
    QString host; // after parsing, with the port folded in (see parseServerConfig)
    quint16 port = 0;
};

class Server {
public:
    Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    void init();
    // Resets everything discovery fills (the "mcu" and "three" blocks and the partner
    // platform name are kept) and drops the discovery in flight: its reply is not acted on.
    void clear();

    // Starts a discovery for an enterprise code or a host; the session manager signals
    // serverDiscoverSucceed or serverDiscoverFailed. A discovery still in flight is not
    // cancelled: its reply is recognised as stale and dropped.
    void discoverServer(const QString &code);
    // The discovery address of a code or host ("https://<host:port>/app/get_server_https"),
    // or empty when the text is not a code or host[:port].
    static QString discoveryUrl(const QString &code);

    // Whether the TLS peer at `host` is verified: always.
    bool shouldAuthSSL(const QString &host) const;

    // Reads one server configuration. An empty body changes nothing; a body that is not a
    // JSON object reads as an object without keys.
    void parseServerConfig(const QByteArray &body);

    QString xmppHost;
    QString xmppDomain;
    quint16 xmppPort = 0;
    QString sipHost;
    QString sipDomain;
    quint16 sipPort = 0;
    QString mcuHost;
    QString mcuDomain;
    quint16 mcuPort = 0;
    QString threeHost;
    QString threeDomain;
    quint16 threePort = 0;
    QString threeKa; // secret: never logged
    QString threeKs; // secret: never logged
    QString appSrvHost;
    quint16 appSrvHttpPort = 0;
    quint16 appSrvPort = 0; // HTTPS port of the application server; 0 = the default
    QString fileHost;
    ServerInfo serverInfo;
    ServerFunctionInfo functionInfo{true, true, false};
    ProductInfo productInfo;
    ServerDynamicFunctionInfo dynamicFunctionInfo;
    BelmarqInfo belmarqInfo;
    PlombInfo plombInfo;
    KVYunInfo kvYunInfo;
    Workspace workspace;
    QPointer<QObject> discoverReply; // the discovery in flight, owned by the HTTP client

private:
    void onDiscoverReply(QNetworkReply *reply, const QString &code);
};

// The one server configuration, created on first use (safe from any thread).
Server &server();

} // namespace Xmpp
