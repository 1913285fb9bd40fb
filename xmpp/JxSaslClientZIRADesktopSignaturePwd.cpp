#include "JxSaslClientZIRADesktopSignaturePwd.h"

#include <QCryptographicHash>

#include "JxSaslClientZIRADesktop.h"

namespace {
QByteArray md5(const QByteArray &data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}
} // namespace

JxSaslClientZIRADesktopSignaturePwd::JxSaslClientZIRADesktopSignaturePwd(QObject *parent)
    : JxSaslClient(parent),
      m_nonce(JxSaslClientZIRADesktop::generateNonce()),
      m_nc(QByteArrayLiteral("00000001")) {}

QString JxSaslClientZIRADesktopSignaturePwd::mechanism() const {
    return QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF");
}

QByteArray JxSaslClientZIRADesktopSignaturePwd::calculateDigest(
    const QByteArray &method, const QByteArray &digestUri, const QByteArray &secret,
    const QByteArray &nonce, const QByteArray &cnonce, const QByteArray &nc) {
    const QByteArray a1 = secret + ':' + nonce + ':' + cnonce;
    const QByteArray a2 = method + ':' + digestUri;
    return md5(md5(a1).toHex() + ':' + nonce + ':' + nc + ':' + cnonce + ":auth:" + md5(a2).toHex())
        .toHex();
}

bool JxSaslClientZIRADesktopSignaturePwd::respond(const QByteArray &challenge,
                                                  QByteArray &response) {
    if (m_step == 0) {
        response.clear();
        m_step = 1;
        return true;
    }
    if (m_step != 1) {
        warning(QStringLiteral("JxSaslClientZIRADesktopSignaturePwd : Invalid step"));
        response = challenge;
        return false;
    }
    const QMap<QByteArray, QByteArray> input = parseMessage(challenge);
    if (!input.contains("nonce")) {
        warning(QStringLiteral("JxSaslClientZIRADesktopSignaturePwd : Invalid input on step 1 "
                               "because of the lost of nonce"));
        response = JxSaslClientZIRADesktop::failedServerError();
        return false;
    }
    const QList<QByteArray> qop = input.value("qop", "auth").split(',');
    if (!qop.contains("auth")) {
        warning(
            QStringLiteral("JxSaslClientZIRADesktopSignaturePwd : Invalid quality of protection"));
        response = JxSaslClientZIRADesktop::failedServerError();
        return false;
    }
    const QString unsafe = parameterError(mechanism(), username(), ziraSessionID());
    if (!unsafe.isEmpty()) {
        warning(QStringLiteral("JxSaslClientZIRADesktopSignaturePwd : ") + unsafe);
        response = unsafe.toUtf8();
        return false;
    }
    m_serverNonce = input.value("nonce");
    renewAccessToken();

    const QByteArray realm = input.value("realm");
    m_secret = md5(username().toUtf8() + ':' + realm + ':' + password().toUtf8());
    const QByteArray digestUri = "xmpp/" + host().toUtf8();
    const QByteArray value = calculateDigest(QByteArrayLiteral("AUTHENTICATE"), digestUri, m_secret,
                                             m_serverNonce, m_nonce, m_nc);

    const QString quote = QStringLiteral("\"");
    QStringList pieces;
    pieces << QStringLiteral("username=") + quote + username() + quote
           << QStringLiteral("realm=") + quote + QString::fromUtf8(realm) + quote
           << QStringLiteral("cnonce=") + quote + QString::fromUtf8(m_nonce) + quote
           << QStringLiteral("nc=") + QString::fromUtf8(m_nc) << QStringLiteral("qop=auth")
           << QStringLiteral("digest-uri=") + quote + QString::fromUtf8(digestUri) + quote
           << QStringLiteral("response=") + QString::fromUtf8(value)
           << QStringLiteral("charset=utf-8")
           << QStringLiteral("nonce=") + quote + QString::fromUtf8(m_serverNonce) + quote
           << QStringLiteral("platform=") + platform() << QStringLiteral("appVersion=") + version()
           << QStringLiteral("resource=") + resource() << QStringLiteral("deviceName=Desktop");
    if (ldap()) pieces << QStringLiteral("alias=") + password();
    const QMap<QString, QString> extra = extendParams();
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        pieces << it.key() + QLatin1Char('=') + it.value();
    response = pieces.join(QLatin1Char(',')).toUtf8();
    m_step = 2;
    return true;
}
