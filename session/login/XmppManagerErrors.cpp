// How the session manager takes a dropped or failed connection and a refused login: the
// connection state, the failure codes and texts for the user interface.

#include "core/logs.h"
#include "lang/lang.h"
#include "protocol/XmppIqManager.h"
#include "protocol/XmppPresenceManager.h"
#include "protocol/payloadSession.h"
#include "session/login/Server.h"
#include "session/login/SessionSteps.h"
#include "session/login/XmppManager.h"
#include "session/message/XmppMessageManager.h"
#include "xmpp/JxConfiguration.h"

#include <QDomElement>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace Xmpp {
namespace {

// The JSON object of a failure text: from the first "{" to the last "}", taken only when
// that span is longer than the position of the first "{".
QJsonObject errorInfoObject(const QString &text) {
    const int first = text.indexOf(QLatin1Char('{'));
    const int last = text.lastIndexOf(QLatin1Char('}'));
    if (first < 0 || last < first) return QJsonObject();
    const int length = last - first + 1;
    if (length <= first) return QJsonObject();
    return QJsonDocument::fromJson(text.mid(first, length).toUtf8()).object();
}

} // namespace

void XmppManager::onXmppDisconnected() {
    LOG_I(QStringLiteral("xmpp disconnected"));
    m_messageManager->pause();
    m_iqManager->pause();
    m_presenceManager->pause();
    // The next login enters the rooms with a chain of its own.
    stopJoinAllGroups();
    if (SessionSteps *s = sessionSteps()) s->connectionLost();
    else LOG_W(QStringLiteral("session step not available: connection lost"));
    m_accessToken.clear();
    emit connectionChanged();
}

void XmppManager::onXmppError(JxClient::Error error, const QDomElement &element) {
    updateOrvoConnectState(m_client->configuration().autoReconnectionEnabled()
                               ? OrvoConnectWaitReconnect
                               : OrvoConnectDisconnected);
    LOG_W(QStringLiteral("xmpp error: %1").arg(int(error)));
    switch (error) {
    case JxClient::SocketError:
        if (m_client->refusedStreams() > 0) {
            // Reconnecting brings the same data again: said once, the retries wait longer.
            if (m_client->refusedStreams() == 1)
                LOG_W(QStringLiteral("the server's data could not be read; the reconnects "
                                     "wait longer each time it happens again"));
            m_lastErrorText = lang(lng_server_data_unreadable);
        }
        emit loginFailed(XmppAuthFailConnection, m_lastErrorText);
        // The text went with this report; the next one starts afresh.
        QTimer::singleShot(500, this, [this] { m_lastErrorText.clear(); });
        return;
    case JxClient::KeepAliveError:
        LOG_W(QStringLiteral("keep alive error"));
        emit loginFailed(XmppAuthFailConnection, QString());
        return;
    case JxClient::XmppStreamError: break;
    }
    const int condition = int(m_client->xmppStreamError());
    LOG_W(QStringLiteral("xmpp stream error: %1").arg(condition));
    if (condition == JxStanza::Error::Conflict) {
        const QDomElement third =
            element.firstChildElement().nextSiblingElement().nextSiblingElement();
        const wire::EndSessionInfo info =
            protobuf::login::EndSessionInfoFrom(third.text().trimmed().toUtf8());
        m_lastErrorText = QString::fromStdString(info.description());
        emit xmppStreamError(XmppStreamErrorConflict, m_lastErrorText);
    } else if (condition == JxStanza::Error::NotAuthorized) {
        m_lastErrorText = lang(lng_bad_password);
        emit loginFailed(XmppAuthFailConnection, m_lastErrorText);
    } else {
        emit xmppStreamError(XmppStreamErrorOther, QString());
    }
}

bool XmppManager::serverDataRefused() const { return m_client && m_client->refusedStreams() > 0; }

void XmppManager::onSaslError(const QByteArray &bytes) {
    const QString text = QString::fromUtf8(bytes).trimmed();
    LOG_W(QStringLiteral("XmppManager::onSaslError: %1").arg(text));
    JxConfiguration &config = m_client->configuration();
    // A login the user started runs without automatic reconnection: its screen shows the
    // text itself, so only automatic logins are reported here.
    const bool report = config.autoReconnectionEnabled();
    XmppAuthFailCode code = XmppAuthFailUnknown;
    if (text.contains(QLatin1String("failed-notauth"))) {
        LOG_W(QStringLiteral("XmppManager::onSaslError:error.contains(failed - notauth)"));
        code = XmppAuthFailNotAuthorized;
        m_lastErrorText = config.saslAuthMechanism() == QLatin1String("ZIRA-DESKTOP")
                              ? lang(lng_bad_passcode)
                              : lang(lng_bad_password);
        config.setAutoReconnectionEnabled(false);
    } else if (text.contains(QLatin1String("failed-sessionsexceeded"))) {
        LOG_W(
            QStringLiteral("XmppManager::onSaslError:error.contains(failed - sessions exceeded)"));
        code = XmppAuthFailSessionsExceeded;
        m_lastErrorText = lang(lng_max_login_sessions);
    } else if (text.contains(QLatin1String("failed-accountlocked"))) {
        LOG_W(QStringLiteral("XmppManager::onSaslError:error.contains(failed - account locked)"));
        code = XmppAuthFailAccountLocked;
        m_lastErrorText = lang(lng_user_locked);
    } else if (text.contains(QLatin1String("failed-conflict:"))) {
        LOG_W(QStringLiteral("XmppManager::onSaslError:error.contains(failed - failed conflict:)"));
        code = XmppAuthFailConflict;
        m_lastErrorText = lang(lng_user_conflict);
    } else if (text.startsWith(QLatin1String("errorinfo="))) {
        const QJsonObject info = errorInfoObject(text);
        const int errorCode = info.value(QStringLiteral("errorcode")).toInt();
        code = errorCode == 12  ? XmppAuthFailMustUpgrade
               : errorCode == 7 ? XmppAuthFailSessionsExceeded
                                : XmppAuthFailNotAuthorized;
        m_lastErrorText = info.value(QStringLiteral("description")).toString();
        config.setAutoReconnectionEnabled(false);
    }
    // The server's own description wins over the built-in texts.
    if (text.contains(QLatin1String("errorinfo=")))
        m_lastErrorText = errorInfoObject(text).value(QStringLiteral("description")).toString();
    if (report) emit loginFailed(code, m_lastErrorText);
}

void XmppManager::onSslErrors(const QList<QSslError> &errors) {
    for (const QSslError &error : errors) {
        if (error.error() != QSslError::CertificateUntrusted) continue;
        if (server().shouldAuthSSL(server().xmppDomain)) {
            emit sslFatalError();
            logout(true);
        }
        return;
    }
}

QString orvoErrorCodeToString(qint64 code) {
    if (code == -2) return lang(lng_orvo_error_server_tiemout);
    if (code == -1) return lang(lng_orvo_error_server_error);
    return lang(lng_orvo_error_server_unknow);
}

} // namespace Xmpp
