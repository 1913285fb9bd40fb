#include "JxConfiguration.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QSslCertificate>

#include "JxUtils.h"

class JxConfigurationPrivate : public QSharedData {
public:
    QString host;
    int port = 5222;
    QString user;
    QString password;
    QString domain;
    QString resource = QStringLiteral("Jx");
    QString sessionId;
    QString platform;
    QString version;
    bool ldap = false;
    bool autoAcceptSubscriptions = false;
    bool sendInitialPresence = true;
    bool sendRosterRequest = true;
    int keepAliveInterval = 60;
    int keepAliveTimeout = 20;
    bool autoReconnectionEnabled = true;
    bool useSASLAuthentication = true;
    bool useNonSASLAuthentication = true;
    bool ignoreSslErrors = false;
    JxConfiguration::StreamSecurityMode streamSecurityMode = JxConfiguration::TlsWhenOffered;
    JxConfiguration::NonSASLAuthMechanism nonSASLAuthMechanism = JxConfiguration::NonSaslSha1Digest;
    QString saslAuthMechanism = QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF");
    QNetworkProxy networkProxy;
    QList<QSslCertificate> caCertificates;
    QList<QSslCertificate> pinnedCertificates;
    QMap<QString, QString> extendParams;
    bool allowUnencryptedAuthentication = false;
    QHostAddress dnsNameserver;
    int maxElementBytes = 8 * 1024 * 1024;
    int maxElementNodes = 10000;
    int maxAnswerBytes = 256 * 1024 * 1024;
    int maxAnswerNodes = 4000000;
};

JxConfiguration::JxConfiguration() : d(new JxConfigurationPrivate) {}
JxConfiguration::JxConfiguration(const JxConfiguration &other) = default;
JxConfiguration::~JxConfiguration() = default;
JxConfiguration &JxConfiguration::operator=(const JxConfiguration &other) = default;

#define JX_CONFIG_PROPERTY(Type, getter, setter, field)                                            \
    Type JxConfiguration::getter() const { return d->field; }                                      \
    void JxConfiguration::setter(Type value) { d->field = value; }
#define JX_CONFIG_PROPERTY_REF(Type, getter, setter, field)                                        \
    Type JxConfiguration::getter() const { return d->field; }                                      \
    void JxConfiguration::setter(const Type &value) { d->field = value; }

JX_CONFIG_PROPERTY_REF(QString, host, setHost, host)
JX_CONFIG_PROPERTY(int, port, setPort, port)
JX_CONFIG_PROPERTY_REF(QString, user, setUser, user)
JX_CONFIG_PROPERTY_REF(QString, password, setPassword, password)
JX_CONFIG_PROPERTY_REF(QString, domain, setDomain, domain)
JX_CONFIG_PROPERTY_REF(QString, resource, setResource, resource)
JX_CONFIG_PROPERTY_REF(QString, ZIRASessionID, setZIRASessionID, sessionId)
JX_CONFIG_PROPERTY_REF(QString, platform, setPlatform, platform)
JX_CONFIG_PROPERTY_REF(QString, version, setVersion, version)
JX_CONFIG_PROPERTY(bool, ldap, setLdap, ldap)
JX_CONFIG_PROPERTY(bool, autoAcceptSubscriptions, setAutoAcceptSubscriptions,
                   autoAcceptSubscriptions)
JX_CONFIG_PROPERTY(bool, sendInitialPresence, setSendInitialPresence, sendInitialPresence)
JX_CONFIG_PROPERTY(bool, sendRosterRequest, setSendRosterRequest, sendRosterRequest)
JX_CONFIG_PROPERTY(int, keepAliveInterval, setKeepAliveInterval, keepAliveInterval)
JX_CONFIG_PROPERTY(int, keepAliveTimeout, setKeepAliveTimeout, keepAliveTimeout)
JX_CONFIG_PROPERTY(bool, autoReconnectionEnabled, setAutoReconnectionEnabled,
                   autoReconnectionEnabled)
JX_CONFIG_PROPERTY(bool, useSASLAuthentication, setUseSASLAuthentication, useSASLAuthentication)
JX_CONFIG_PROPERTY(bool, useNonSASLAuthentication, setUseNonSASLAuthentication,
                   useNonSASLAuthentication)
JX_CONFIG_PROPERTY(bool, ignoreSslErrors, setIgnoreSslErrors, ignoreSslErrors)
JX_CONFIG_PROPERTY(JxConfiguration::StreamSecurityMode, streamSecurityMode, setStreamSecurityMode,
                   streamSecurityMode)
JX_CONFIG_PROPERTY(JxConfiguration::NonSASLAuthMechanism, nonSASLAuthMechanism,
                   setNonSASLAuthMechanism, nonSASLAuthMechanism)
JX_CONFIG_PROPERTY_REF(QString, saslAuthMechanism, setSaslAuthMechanism, saslAuthMechanism)
JX_CONFIG_PROPERTY_REF(QNetworkProxy, networkProxy, setNetworkProxy, networkProxy)
JX_CONFIG_PROPERTY_REF(QList<QSslCertificate>, caCertificates, setCaCertificates, caCertificates)
JX_CONFIG_PROPERTY_REF(QList<QSslCertificate>, pinnedCertificates, setPinnedCertificates,
                       pinnedCertificates)
JX_CONFIG_PROPERTY(bool, allowUnencryptedAuthentication, setAllowUnencryptedAuthentication,
                   allowUnencryptedAuthentication)
JX_CONFIG_PROPERTY_REF(QHostAddress, dnsNameserver, setDnsNameserver, dnsNameserver)
JX_CONFIG_PROPERTY(int, maxElementBytes, setMaxElementBytes, maxElementBytes)
JX_CONFIG_PROPERTY(int, maxElementNodes, setMaxElementNodes, maxElementNodes)
JX_CONFIG_PROPERTY(int, maxAnswerBytes, setMaxAnswerBytes, maxAnswerBytes)
JX_CONFIG_PROPERTY(int, maxAnswerNodes, setMaxAnswerNodes, maxAnswerNodes)

QMap<QString, QString> JxConfiguration::extendParams() { return d->extendParams; }
QMap<QString, QString> JxConfiguration::extendParams() const { return d->extendParams; }
void JxConfiguration::setExtendParams(const QMap<QString, QString> &params) {
    d->extendParams = params;
}

QString JxConfiguration::jidBare() const {
    if (d->user.isEmpty()) return d->domain;
    return d->user + QLatin1Char('@') + d->domain;
}

QString JxConfiguration::jid() const {
    if (d->user.isEmpty()) return d->domain;
    return jidBare() + QLatin1Char('/') + d->resource;
}

void JxConfiguration::setJid(const QString &jid) {
    d->user = JxUtils::jidToUser(jid);
    d->domain = JxUtils::jidToDomain(jid);
    const QString resource = JxUtils::jidToResource(jid);
    if (!resource.isEmpty()) d->resource = resource;
}
