#pragma once

#include <QList>
#include <QMap>
#include <QSharedDataPointer>
#include <QString>

class QHostAddress;
class QNetworkProxy;
class QSslCertificate;
class JxConfigurationPrivate;

// Everything the XMPP client needs for one connection: where to connect, who logs in and
// how, what to do once connected, keep-alive timing, TLS policy and the values that the
// service's SASL mechanisms send. Implicitly shared value; setters copy on write.
class JxConfiguration {
public:
    enum StreamSecurityMode : int {
        TlsWhenOffered = 0, // STARTTLS when the server offers it
        TlsNever = 1,       // never STARTTLS
        TlsMandatory = 2,   // drop the connection unless TLS is established
        SslOnConnect = 3    // TLS from the first byte
    };

    enum NonSASLAuthMechanism : int { NonSaslPlainText = 0, NonSaslSha1Digest = 1 };

    JxConfiguration();
    JxConfiguration(const JxConfiguration &other);
    ~JxConfiguration();
    JxConfiguration &operator=(const JxConfiguration &other);

    QString host() const;
    void setHost(const QString &host);
    int port() const;
    void setPort(int port);
    QString user() const;
    void setUser(const QString &user);
    // Kept in memory only; never logged.
    QString password() const;
    void setPassword(const QString &password);
    QString domain() const;
    void setDomain(const QString &domain);
    QString resource() const;
    void setResource(const QString &resource);
    QString ZIRASessionID() const;
    void setZIRASessionID(const QString &sessionId);
    QString platform() const;
    void setPlatform(const QString &platform);
    QString version() const;
    void setVersion(const QString &version);
    bool ldap() const;
    void setLdap(bool ldap);
    bool autoAcceptSubscriptions() const;
    void setAutoAcceptSubscriptions(bool value);
    bool sendInitialPresence() const;
    void setSendInitialPresence(bool value);
    bool sendRosterRequest() const;
    void setSendRosterRequest(bool value);
    int keepAliveInterval() const;
    void setKeepAliveInterval(int secs);
    int keepAliveTimeout() const;
    void setKeepAliveTimeout(int secs);
    bool autoReconnectionEnabled() const;
    void setAutoReconnectionEnabled(bool value);
    bool useSASLAuthentication() const;
    void setUseSASLAuthentication(bool value);
    bool useNonSASLAuthentication() const;
    void setUseNonSASLAuthentication(bool value);
    // Accept a server certificate that fails verification and skip pinning. For tests only:
    // the application never sets it.
    bool ignoreSslErrors() const;
    void setIgnoreSslErrors(bool value);
    StreamSecurityMode streamSecurityMode() const;
    void setStreamSecurityMode(StreamSecurityMode mode);
    NonSASLAuthMechanism nonSASLAuthMechanism() const;
    void setNonSASLAuthMechanism(NonSASLAuthMechanism mech);
    QString saslAuthMechanism() const;
    void setSaslAuthMechanism(const QString &mechanism);
    QNetworkProxy networkProxy() const;
    void setNetworkProxy(const QNetworkProxy &proxy);
    QList<QSslCertificate> caCertificates() const;
    void setCaCertificates(const QList<QSslCertificate> &certificates);
    QList<QSslCertificate> pinnedCertificates() const;
    void setPinnedCertificates(const QList<QSslCertificate> &certificates);
    // Non-const: detaches first. After a successful login it holds the mechanism's own
    // parameters, "access_token" among them.
    QMap<QString, QString> extendParams();
    QMap<QString, QString> extendParams() const;
    void setExtendParams(const QMap<QString, QString> &params);

    // Lets SASL (and the non-SASL answer) run over a connection that is not encrypted,
    // whatever the security mode. Off by default, and the application never sets it: only
    // tests against a plain-text fake server switch it on.
    bool allowUnencryptedAuthentication() const;
    void setAllowUnencryptedAuthentication(bool value);

    // The name server that the SRV lookup of the domain asks; a null address (the default)
    // means the system's resolver. The application never sets it: tests point it at the
    // loopback so that no query leaves the machine.
    QHostAddress dnsNameserver() const;
    void setDnsNameserver(const QHostAddress &address);

    // Bounds on one top-level element received from the server (a stanza, or the stream
    // header): its bytes, counted from the end of the element before it, and its elements
    // and attributes together. They bound the memory the received tree can take; an element
    // beyond either ends the stream as not well formed. Defaults: 8 MiB, far above the
    // largest legal stanzas (history pulls, whose messages travel as one Base64 text), and
    // 10000, a roster of some 2000 contacts (about five nodes each). Values below 1 count
    // as 1.
    int maxElementBytes() const;
    void setMaxElementBytes(int bytes);
    int maxElementNodes() const;
    void setMaxElementNodes(int nodes);
    // The same bounds for an answer of the own server to one of this client's own requests
    // (the account data with every friend's bundle, history and directory pages), which
    // grows with the account: 256 MiB, an account of some 10,000 contacts with their
    // bundles many times over, and 4,000,000 elements and attributes. Never below the
    // element bounds.
    int maxAnswerBytes() const;
    void setMaxAnswerBytes(int bytes);
    int maxAnswerNodes() const;
    void setMaxAnswerNodes(int nodes);

    // user@domain, or the domain alone when there is no user.
    QString jidBare() const;
    // user@domain/resource, or the domain alone when there is no user.
    QString jid() const;
    // Sets user and domain; the resource only when the JID has one.
    void setJid(const QString &jid);

private:
    QSharedDataPointer<JxConfigurationPrivate> d;
};
