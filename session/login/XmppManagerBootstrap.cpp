// What the session manager does once the stream is authenticated: the access token, the
// own key bundle, the database upgrade on the first login of a run, the roster, the hand-
// over to the synchronisation, going online; and the contacts' online status.

#include "core/logs.h"
#include "crypto/keybundle.h"
#include "lang/lang.h"
#include "protocol/KeyBundleIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/XmppPresenceManager.h"
#include "protocol/payloadKeyBundle.h"
#include "session/login/AccountSync.h"
#include "session/login/Server.h"
#include "session/login/SessionSteps.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/XmppMessageManager.h"
#include "session/registry/DepartmentManager.h"
#include "session/sync/UserSettings.h"
#include "storage/dbupgradethread.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxRosterManager.h"

namespace Xmpp {
namespace {

const QString kMechanismPassword = QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF");

// The session layer's steps, or null with one line in the log naming what is missing.
SessionSteps *steps(const char *what) {
    SessionSteps *s = sessionSteps();
    if (!s) LOG_W(QStringLiteral("session step not available: %1").arg(QLatin1String(what)));
    return s;
}

// The synchronisation, or null with one line in the log: the chain stops there.
AccountSync *synchronisation(const char *what) {
    AccountSync *s = accountSync();
    if (!s) LOG_W(QStringLiteral("synchronisation not available: %1").arg(QLatin1String(what)));
    return s;
}

} // namespace

void XmppManager::onXmppConnected() {
    LOG_I(QStringLiteral("xmpp connection established."));
    JxConfiguration &config = m_client->configuration();
    const QString token = config.extendParams().value(QStringLiteral("access_token"));
    if (token.isEmpty()) {
        LOG_E(QStringLiteral("xmpp login success, but no access token."));
        m_client->disconnectFromServer();
        return;
    }
    m_accessToken = token;
    updateOrvoConnectState(OrvoConnectConnected);
    config.setAutoReconnectionEnabled(true);
    m_messageManager->unpause();
    m_iqManager->unpause();
    m_presenceManager->unpause();
    setLastSelf(selfName());
    setSelf(config.user());
    emit connectionChanged();
    const QString self = selfName();
    SessionSteps *s = steps("after authentication");
    if (s) s->checkInternet();
    if (server().functionInfo.isPlomb()) (void)registerPlombPush();
    if (s) {
        s->updateUserActiveTime(self);
        // The password is kept only for an account that keeps one.
        if (config.saslAuthMechanism() == kMechanismPassword && s->keepsSavedPassword(self))
            s->updateUserPassword(self, config.password());
    }
    queryMyKeyBundle(0);
}

bool XmppManager::queryMyKeyBundle(int times) {
    LOG_I(QStringLiteral("start to query self key bundle, times:%1").arg(times));
    const QString self = selfName();
    KeyBundleManager *bundles = KeyBundleManager::shareInstance();
    if (bundles->checkEntireKeyBundle(self)) {
        if (m_orvoConnectState != OrvoConnectOnline) afterQueryMyKeyBundleOnLogin();
        return true;
    }
    // The engine keeps the query also when its first write fails (it sends it again on
    // the next wait), so it is never freed here.
    auto *iq = new MyKeyBundleQuery(times);
    if (!m_iqManager->iqRequest(iq, resultCallback(&XmppManager::onQueryMyKeyBundleResult), 30, 1))
        return false;
    bundles->addQuering(self);
    return true;
}

void XmppManager::onQueryMyKeyBundleResult(XmppResult result, JxStanza *stanza) {
    auto *query = dynamic_cast<MyKeyBundleQuery *>(stanza);
    if (!query) {
        LOG_E(QStringLiteral("query my key bundle! resultIq null"));
        emit queryMyKeyBundleFiled(QString());
        return;
    }
    const int times = query->times();
    if (result == XmppResultFailure) {
        LOG_W(
            QStringLiteral("%1 query my key bundle failed(%2)").arg(query->id()).arg(int(result)));
        finishOwnKeyBundle(times, false);
        return;
    }
    if (result == XmppResultTimeout) {
        LOG_W(
            QStringLiteral("%1 query my key bundle timeout(%2)").arg(query->id()).arg(int(result)));
        finishOwnKeyBundle(times, false);
        return;
    }
    const wire::E2EKeyBundleQueryResponse response =
        protobuf::KeyBundle::e2eKeyBundleQueryResponseFrom(query->result().toUtf8());
    if (!response.has_result()) {
        LOG_E(QStringLiteral("query my key bundle failed !res.has_result()"));
        finishOwnKeyBundle(times, false);
        return;
    }
    if (response.result().return_code() != 0) {
        LOG_E(QStringLiteral("query my key bundle failed: %1, %2")
                  .arg(response.result().return_code())
                  .arg(QString::fromStdString(response.result().description())));
        finishOwnKeyBundle(times, false);
        return;
    }
    const QString self = selfName();
    KeyBundleManager *bundles = KeyBundleManager::shareInstance();
    const wire::E2EKeysPrivateBundle &bundle = response.keybundle();
    auto bytes = [](const std::string &s) { return QByteArray(s.data(), int(s.size())); };
    // Each pair is stored as it comes; the first one lacking a half ends the reply (the
    // pairs before it stay stored) with the name of what was missing.
    auto lacks = [&](const QByteArray &privateKey, const QByteArray &publicKey,
                     const QString &what) {
        if (!privateKey.isEmpty() && !publicKey.isEmpty()) return false;
        LOG_E(QStringLiteral("query key bundle failed, lack of %1.")
                  .arg(what.arg(privateKey.isEmpty() ? QStringLiteral("private")
                                                     : QStringLiteral("public"))));
        finishOwnKeyBundle(times, false);
        return true;
    };
    const QByteArray idPrivate = bytes(bundle.identitykey().privatekey());
    const QByteArray idPublic = bytes(bundle.identitykey().publickey());
    if (lacks(idPrivate, idPublic, QStringLiteral("id %1 key"))) return;
    bundles->setIDKey(self, idPrivate, idPublic);
    const QByteArray signPrivate = bytes(bundle.signedkey().privatekey());
    const QByteArray signPublic = bytes(bundle.signedkey().publickey());
    if (lacks(signPrivate, signPublic, QStringLiteral("sign %1 key"))) return;
    bundles->setSignKey(self, signPrivate, signPublic);
    for (int i = 0; i < bundle.onetimeprekeys_size(); ++i) {
        const QByteArray otPrivate = bytes(bundle.onetimeprekeys(i).privatekey());
        const QByteArray otPublic = bytes(bundle.onetimeprekeys(i).publickey());
        if (lacks(otPrivate, otPublic, QStringLiteral("ot %1 key ") + QString::number(i))) return;
        bundles->setOTKey(self, i, otPrivate, otPublic);
    }
    finishOwnKeyBundle(times, true);
}

// The end of one own-bundle query: the hand-off on success; otherwise the next attempt at
// once while the attempts last (counts 0 to 6), then the failure, once.
void XmppManager::finishOwnKeyBundle(int times, bool ok) {
    KeyBundleManager *bundles = KeyBundleManager::shareInstance();
    if (ok) {
        bundles->removeQuering(selfName());
        if (m_orvoConnectState != OrvoConnectOnline) afterQueryMyKeyBundleOnLogin();
        return;
    }
    if (times <= 5 && queryMyKeyBundle(times + 1)) return;
    LOG_E(QStringLiteral("query my key bundle! failed Times:%1").arg(times));
    bundles->removeQuering(selfName());
    emit queryMyKeyBundleFiled(QString());
}

void XmppManager::afterQueryMyKeyBundleOnLogin() {
    if (lastSelfName().isEmpty()) {
        const QString self = selfName();
        QMap<QString, QVariant> parameters;
        parameters.insert(QStringLiteral("headKey"),
                          KeyBundleManager::shareInstance()->headKey(self, self));
        parameters.insert(QStringLiteral("dbName"),
                          QString(self + QLatin1Char('@') + server().xmppDomain));
        auto *thread = new Local::DBUpgradeThread(parameters);
        connect(thread, &Local::DBUpgradeThread::UpgradeFinish, this,
                &XmppManager::onDBUpgradeFinish, Qt::QueuedConnection);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
        updateOrvoConnectState(OrvoConnectUpgradingDB);
        emit upgradingDB();
        return;
    }
    LOG_I(QStringLiteral("login when reconnect."));
    emit reloginSucceed();
    startFetch();
}

void XmppManager::onDBUpgradeFinish() {
    updateOrvoConnectState(OrvoConnectUpgradedDB);
    emit upgradedDB();
    LOG_I(QStringLiteral("first login when app launching."));
    emit loginSucceed();
    // The upgrade may have rewritten the stored settings: the cached ones are read again.
    (void)userSettings(userSettingsName(), true);
}

bool XmppManager::startFetch() {
    updateOrvoConnectState(OrvoConnectFetching);
    LOG_I(QStringLiteral("start to fetch all datas"));
    fetchRoster();
    return true;
}

bool XmppManager::fetchRoster() {
    m_client->rosterManager()->fetchRoster();
    DepartmentManager::shareInstance()->requestDepartment();
    return true;
}

void XmppManager::onRosterReceived() {
    if (!m_client->rosterManager()->isRosterReceived()) return;
    LOG_I(QStringLiteral("roster received"));
    if (AccountSync *s = synchronisation("synchronisation of all account data"))
        s->allSyncWithVersion();
}

void XmppManager::onRosterAdded(const QString &) {
    // Contacts come from the synchronisation, not from the roster.
}

void XmppManager::onRosterRemoved(const QString &bareJid) {
    // The roster manager reports only pushes from the server or the own account.
    LOG_I(QStringLiteral("contact removed."));
    const QString name = bareJid.section(QLatin1Char('@'), 0, 0);
    if (name.isEmpty()) return;
    if (SessionSteps *s = steps("remove contact")) s->removeContactAndHistory(name);
}

void XmppManager::onPresenceChanged(const QString &bareJid, const QString &) {
    const QString name = bareJid.section(QLatin1Char('@'), 0, 0);
    if (bareJid.isEmpty() || name.isEmpty() || name == selfName()) return;
    SessionSteps *s = sessionSteps();
    User *user = s ? s->user(name) : nullptr;
    if (!user) return;
    LOG_I_SOON(QStringLiteral("contact status update"));
    emit peersUserUpdated(user);
}

bool XmppManager::online() {
    m_client->sendPacket(JxPresence(JxPresence::Available));
    LOG_I(QStringLiteral("online."));
    updateOrvoConnectState(OrvoConnectOnline);
    emit xmppOnline();
    return true;
}

bool XmppManager::userIsOnline(const QString &name) const {
    SessionSteps *s = sessionSteps();
    if (!s || !s->isContact(name)) return false;
    const QMap<QString, JxPresence> presences =
        m_client->rosterManager()->getAllPresencesForBareJid(name + QLatin1Char('@') +
                                                             server().xmppDomain);
    for (const JxPresence &p : presences) {
        if (p.type() == JxPresence::Available) return true;
    }
    return false;
}

QPair<bool, QString> XmppManager::userOnlineDeviceStatus(const QString &name) const {
    const QPair<bool, QString> unavailable(false, lang(lng_user_online_unavailable));
    SessionSteps *s = sessionSteps();
    if (!s || !s->isContact(name)) return unavailable;
    QPair<bool, QString> answer = unavailable;
    const QMap<QString, JxPresence> presences =
        m_client->rosterManager()->getAllPresencesForBareJid(name + QLatin1Char('@') +
                                                             server().xmppDomain);
    for (auto it = presences.constBegin(); it != presences.constEnd(); ++it) {
        if (it.value().type() != JxPresence::Available) continue;
        if (it.key().startsWith(QLatin1String("desktop")))
            return {true, lang(lng_user_online_available)};
        answer = {true, lang(lng_user_online_mobile_available)};
    }
    return answer;
}

} // namespace Xmpp
