#include "JxSaslClient.h"

#include <QUuid>

#include "JxSaslClientZIRADesktop.h"
#include "JxSaslClientZIRADesktopSignaturePwd.h"

namespace {
const char kZiraDesktop[] = "ZIRA-DESKTOP";
const char kZiraPassword[] = "PRIO-JMPWIMO-IMUSTVHLW-HPF";
} // namespace

class JxSaslClientPrivate {
public:
    QString host;
    QString serviceType;
    QString username;
    QString password;
    QString sessionId;
    QString platform;
    QString version;
    QString resource;
    bool ldap = false;
    QMap<QString, QString> extendParams;
};

JxSaslClient::JxSaslClient(QObject *parent) : JxLoggable(parent), d(new JxSaslClientPrivate) {}

JxSaslClient::~JxSaslClient() { delete d; }

QStringList JxSaslClient::availableMechanisms() {
    return {QLatin1String(kZiraDesktop), QLatin1String(kZiraPassword)};
}

JxSaslClient *JxSaslClient::create(const QString &mechanism, QObject *parent) {
    if (mechanism == QLatin1String(kZiraDesktop)) return new JxSaslClientZIRADesktop(parent);
    if (mechanism == QLatin1String(kZiraPassword))
        return new JxSaslClientZIRADesktopSignaturePwd(parent);
    return nullptr;
}

QString JxSaslClient::parameterError(const QString &mechanism, const QString &username,
                                     const QString &sessionId) {
    const auto unsafe = [](const QString &value) {
        return value.contains(QLatin1Char('"')) || value.contains(QLatin1Char(',')) ||
               value.contains(QLatin1Char('\\'));
    };
    if (mechanism == QLatin1String(kZiraDesktop) && unsafe(sessionId))
        return QStringLiteral(
            "The session id must not contain a double quote, a comma or a backslash.");
    if (mechanism == QLatin1String(kZiraPassword) && unsafe(username))
        return QStringLiteral(
            "The user name must not contain a double quote, a comma or a backslash.");
    return QString();
}

QString JxSaslClient::host() const { return d->host; }
void JxSaslClient::setHost(const QString &host) { d->host = host; }
QString JxSaslClient::serviceType() const { return d->serviceType; }
void JxSaslClient::setServiceType(const QString &serviceType) { d->serviceType = serviceType; }
QString JxSaslClient::username() const { return d->username; }
void JxSaslClient::setUsername(const QString &username) { d->username = username; }
QString JxSaslClient::password() const { return d->password; }
void JxSaslClient::setPassword(const QString &password) { d->password = password; }
QString JxSaslClient::ziraSessionID() const { return d->sessionId; }
void JxSaslClient::setZIRASessionID(const QString &sessionId) { d->sessionId = sessionId; }
QString JxSaslClient::platform() const { return d->platform; }
void JxSaslClient::setPlatform(const QString &platform) { d->platform = platform; }
QString JxSaslClient::version() const { return d->version; }
void JxSaslClient::setVersion(const QString &version) { d->version = version; }
QString JxSaslClient::resource() const { return d->resource; }
void JxSaslClient::setResource(const QString &resource) { d->resource = resource; }
bool JxSaslClient::ldap() const { return d->ldap; }
void JxSaslClient::setLdap(bool ldap) { d->ldap = ldap; }
QMap<QString, QString> JxSaslClient::extendParams() const { return d->extendParams; }
void JxSaslClient::setExtendParams(const QMap<QString, QString> &params) {
    d->extendParams = params;
}
void JxSaslClient::addExtendParam(const QString &key, const QString &value) {
    d->extendParams.insert(key, value);
}

void JxSaslClient::renewAccessToken() {
    // QUuid::createUuid draws from the system's cryptographic generator.
    QString token = QUuid::createUuid().toString().toLower();
    token.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    addExtendParam(QStringLiteral("access_token"), token);
}

QMap<QByteArray, QByteArray> JxSaslClient::parseMessage(const QByteArray &ba) {
    QMap<QByteArray, QByteArray> map;
    int startIndex = 0;
    int pos = 0;
    while ((pos = ba.indexOf('=', startIndex)) >= 0) {
        const QByteArray key = ba.mid(startIndex, pos - startIndex).trimmed();
        if (pos + 1 < ba.size() && ba.at(pos + 1) == '"') {
            // Quoted value: find the closing quote that is not escaped.
            const int valueStart = pos + 2;
            int end = ba.indexOf('"', valueStart);
            while (end > 0 && ba.at(end - 1) == '\\') end = ba.indexOf('"', end + 1);
            if (end < 0) {
                qWarning("Unfinished quoted string");
                return map;
            }
            QByteArray value = ba.mid(valueStart, end - valueStart);
            value.replace("\\\"", "\"");
            value.replace("\\\\", "\\");
            map.insert(key, value);
            startIndex = end + 2; // over the quote and the comma
        } else {
            int end = ba.indexOf(',', pos + 1);
            if (end < 0) end = ba.size();
            map.insert(key, ba.mid(pos + 1, end - (pos + 1)));
            startIndex = end + 1;
        }
    }
    return map;
}
