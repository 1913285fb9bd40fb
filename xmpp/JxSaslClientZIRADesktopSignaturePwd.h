#pragma once

#include <QByteArray>

#include "JxSaslClient.h"

// "PRIO-JMPWIMO-IMUSTVHLW-HPF": login with user name and password. The response value is
// the DIGEST-MD5 value of RFC 2831 (qop "auth"), sent in a DIGEST-MD5-shaped directive
// list extended with facts about the client; in directory (LDAP) mode the password itself
// goes along as "alias", which is why authentication only runs over TLS.
class JxSaslClientZIRADesktopSignaturePwd : public JxSaslClient {
    Q_OBJECT

public:
    explicit JxSaslClientZIRADesktopSignaturePwd(QObject *parent = nullptr);

    QString mechanism() const override;
    bool respond(const QByteArray &challenge, QByteArray &response) override;

    // RFC 2831 response value for qop "auth" without an authorisation id; `secret` is the
    // raw MD5 of "user:realm:password".
    static QByteArray calculateDigest(const QByteArray &method, const QByteArray &digestUri,
                                      const QByteArray &secret, const QByteArray &nonce,
                                      const QByteArray &cnonce, const QByteArray &nc);

    QByteArray clientNonce() const { return m_nonce; }
    // Replaces the generated client nonce; for known-answer checks.
    void setClientNonce(const QByteArray &nonce) { m_nonce = nonce; }

private:
    QByteArray m_nonce;
    QByteArray m_nc;
    QByteArray m_serverNonce;
    QByteArray m_secret;
    int m_step = 0;
};
