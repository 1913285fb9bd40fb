#include "JxSaslClientZIRADesktop.h"

#include <QCryptographicHash>

#include "JxUtils.h"

JxSaslClientZIRADesktop::JxSaslClientZIRADesktop(QObject *parent)
    : JxSaslClient(parent), m_nonce(generateNonce()), m_nc(QByteArrayLiteral("00000001")) {}

QByteArray JxSaslClientZIRADesktop::generateNonce() {
    QString text = QString::fromUtf8(JxUtils::generateRandomBytes(32).toBase64());
    text.remove(QLatin1Char('+')).remove(QLatin1Char('/')).remove(QLatin1Char('='));
    return text.toUtf8();
}

QString JxSaslClientZIRADesktop::mechanism() const { return QStringLiteral("ZIRA-DESKTOP"); }

QByteArray JxSaslClientZIRADesktop::ziraResponse() const {
    const QByteArray text = m_serverNonce + ':' + password().toUtf8() + ':' + m_nonce;
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

QByteArray JxSaslClientZIRADesktop::serializeMessage(const QMap<QByteArray, QByteArray> &map) {
    QByteArray out;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!out.isEmpty()) out += ',';
        out += it.key() + '=' + it.value();
    }
    return out;
}

bool JxSaslClientZIRADesktop::respond(const QByteArray &challenge, QByteArray &response) {
    if (m_step == 0) {
        response.clear();
        m_step = 1;
        return true;
    }
    if (m_step != 1) {
        warning(QStringLiteral("JxSaslClientZIRADesktop : Invalid step"));
        response = challenge;
        return false;
    }
    const QMap<QByteArray, QByteArray> input = parseMessage(challenge);
    if (!input.contains("nonce")) {
        warning(QStringLiteral(
            "JxSaslClientZIRADesktop : Invalid input on step 1 because of the lost of nonce"));
        response = failedServerError();
        return false;
    }
    const QList<QByteArray> qop = input.value("qop", "auth").split(',');
    if (!qop.contains("auth")) {
        warning(QStringLiteral("JxSaslClientZIRADesktop : Invalid quality of protection"));
        response = failedServerError();
        return false;
    }
    const QString unsafe = parameterError(mechanism(), username(), ziraSessionID());
    if (!unsafe.isEmpty()) {
        warning(QStringLiteral("JxSaslClientZIRADesktop : ") + unsafe);
        response = unsafe.toUtf8();
        return false;
    }
    m_serverNonce = input.value("nonce");
    renewAccessToken();

    QMap<QByteArray, QByteArray> output;
    output.insert("qop", "auth");
    output.insert("sessionId", ziraSessionID().toUtf8());
    output.insert("cnonce", m_nonce);
    output.insert("nonce", m_serverNonce);
    output.insert("response", ziraResponse());
    output.insert("app_plt", platform().toUtf8());
    output.insert("version_code=", version().toUtf8());
    const QMap<QString, QString> extra = extendParams();
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        output.insert(it.key().toUtf8(), it.value().toUtf8());
    response = serializeMessage(output);
    m_step = 2;
    return true;
}
