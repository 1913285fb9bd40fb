#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include "JxLoggable.h"

class JxSaslClientPrivate;

// Client side of one SASL negotiation with one of the service's two mechanisms. The
// outgoing stream creates it with `create`, fills its parameters from the configuration,
// and steps it with `respond` for the initial response and each challenge.
//
// Nothing a mechanism handles (password, session id, nonces, proof, access token) is
// ever logged by it.
class JxSaslClient : public JxLoggable {
    Q_OBJECT

public:
    explicit JxSaslClient(QObject *parent = nullptr);
    ~JxSaslClient() override;

    // "ZIRA-DESKTOP", "PRIO-JMPWIMO-IMUSTVHLW-HPF", in this order.
    static QStringList availableMechanisms();
    // The mechanism of exactly that (case-sensitive) name as a child of `parent`; null for
    // any other name. The caller deletes it.
    static JxSaslClient *create(const QString &mechanism, QObject *parent = nullptr);

    // Why the values cannot be sent safely with that mechanism, or an empty text when they
    // can. The directive lists are written without escaping, so a double quote, a comma or
    // a backslash in the user name or the session id would rewrite them.
    static QString parameterError(const QString &mechanism, const QString &username,
                                  const QString &sessionId);

    virtual QString mechanism() const = 0;
    // Consumes one (Base64-decoded) challenge, writes the answer or the failure text into
    // `response`, and returns whether the answer may be sent.
    virtual bool respond(const QByteArray &challenge, QByteArray &response) = 0;

    QString host() const;
    void setHost(const QString &host);
    QString serviceType() const;
    void setServiceType(const QString &serviceType);
    QString username() const;
    void setUsername(const QString &username);
    QString password() const;
    void setPassword(const QString &password);
    QString ziraSessionID() const;
    void setZIRASessionID(const QString &sessionId);
    QString platform() const;
    void setPlatform(const QString &platform);
    QString version() const;
    void setVersion(const QString &version);
    QString resource() const;
    void setResource(const QString &resource);
    bool ldap() const;
    void setLdap(bool ldap);
    QMap<QString, QString> extendParams() const;
    void setExtendParams(const QMap<QString, QString> &params);
    void addExtendParam(const QString &key, const QString &value);

    // key=value and key="quoted \" value" lists of a challenge. An unterminated quoted
    // value stops parsing with the entries read so far.
    static QMap<QByteArray, QByteArray> parseMessage(const QByteArray &ba);

protected:
    // A new access token (32 lowercase hex digits from a random UUID) into the parameters.
    void renewAccessToken();

private:
    JxSaslClientPrivate *d;
};
