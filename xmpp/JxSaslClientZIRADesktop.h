#pragma once

#include <QByteArray>
#include <QMap>

#include "JxSaslClient.h"

// "ZIRA-DESKTOP": login with a session id that the application holds. The client proves
// the password with md5hex(server nonce ":" password ":" client nonce) and answers with a
// comma-separated key=value list in ascending key order.
class JxSaslClientZIRADesktop : public JxSaslClient {
    Q_OBJECT

public:
    explicit JxSaslClientZIRADesktop(QObject *parent = nullptr);

    QString mechanism() const override;
    bool respond(const QByteArray &challenge, QByteArray &response) override;

    // key=value pairs in ascending byte order of the keys, joined by commas; nothing is
    // quoted or escaped.
    static QByteArray serializeMessage(const QMap<QByteArray, QByteArray> &map);
    // The proof value: lowercase hex MD5 of server nonce, password and client nonce.
    QByteArray ziraResponse() const;

    QByteArray clientNonce() const { return m_nonce; }
    // Replaces the generated client nonce; for known-answer checks.
    void setClientNonce(const QByteArray &nonce) { m_nonce = nonce; }

    // A client nonce: Base64 of 32 random bytes without "+", "/" and "=".
    static QByteArray generateNonce();
    // The answer to a challenge that cannot be proven (no nonce, or a step out of order).
    static QByteArray failedServerError() {
        return QByteArrayLiteral("result=\"failed-servererror\"");
    }

private:
    QByteArray m_nonce;
    QByteArray m_nc;
    QByteArray m_serverNonce;
    QByteArray m_secret;
    int m_step = 0;
};
