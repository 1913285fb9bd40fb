// The session manager's requests on the own account: search switches, user settings, the
// join-all request, the security-key record (only ever read), the password, the
// notification push, away and back, and the partner platform's push registration.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "protocol/JidNames.h"
#include "protocol/SettingsPushIqs.h"
#include "protocol/UserAccountIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/XmppUtils.h"
#include "protocol/payloadAccount.h"
#include "protocol/xmppHeader.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/ops/IqRequest.h"
#include "session/ops/RetryBackoff.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/AccountManager.h"
#include "session/registry/Peers.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"

namespace Xmpp {
namespace {

namespace Key = Constants::UserSettings::Key;

// The mechanism whose login proves the password itself: only then does the session keep
// the password, and only then does a new one replace it.
const QString kPasswordMechanism = QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF");

bool isServerSetting(const QString &key) {
    return key == Key::SendDestroyReceipts || key == Key::SendRecvReadReceipts ||
           key == Key::ShowReceiptsLabel || key == Key::PublicSwitch ||
           key == Key::SecModeSwitchHidden;
}

// The pauses between the join-all repetitions.
constexpr int kJoinAllFirstPauseMs = 5 * 1000;
constexpr int kJoinAllMaxPauseMs = 5 * 60 * 1000;

// Away, back and the push registration need the connection and the own name.
bool canSendOwnState() { return connected() && validString(selfName()); }

} // namespace

QString XmppManager::setUserPropertiesSearchable(bool on, const QString &key) {
    auto *iq = new UserIdSearchableIq;
    if (key == QLatin1String("phonesearch")) {
        iq->setPhoneSearchable(on);
    } else if (key == QLatin1String("orvoidsearch")) {
        iq->setIdSearchable(on);
    } else {
        LOG_W(QStringLiteral("search switch %1 unknown, not sent.").arg(key));
        delete iq;
        return QString();
    }
    return sendIq(m_iqManager, iq, noCallback(), 10, 6).idIfWritten();
}

QString XmppManager::setUserProperties(const QString &key, bool on) {
    auto *iq = new UserSettingsIq;
    if (isServerSetting(key)) iq->setPublicSwitch(key, Utils::switchByBool(on));
    return sendIq(m_iqManager, iq, noCallback(), 10, 6).idIfWritten();
}

bool XmppManager::joinAllGroups() {
    if (!m_joinAllRetry) {
        m_joinAllRetry = new RetryBackoff(kJoinAllFirstPauseMs, kJoinAllMaxPauseMs, this);
        connect(m_joinAllRetry, &RetryBackoff::due, this, [this] { (void)sendJoinAllGroups(); });
    }
    stopJoinAllGroups();
    m_joinAllRetry->start();
    return sendJoinAllGroups();
}

bool XmppManager::sendJoinAllGroups() {
    auto *iq = new joinAllGroupIq;
    // Known before the write: a stand-in may answer inside it.
    m_joinAllId = iq->id();
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onAllGroupsJoined), 60, 3).written;
}

void XmppManager::onAllGroupsJoined(XmppResult result, JxStanza *stanza) {
    const auto *iq = dynamic_cast<joinAllGroupIq *>(stanza);
    // The answer of a chain that ended (logout, a lost connection, a newer chain).
    if (!iq || iq->id() != m_joinAllId) return;
    m_joinAllId.clear();
    if (result == XmppResultSuccess && iq->checkSuccess()) {
        m_joinAllRetry->stop();
        return;
    }
    // Without the rooms no group message arrives: ask again, after a pause that grows.
    LOG_W(QStringLiteral("join all groups failed (%1), asked again in %2 s.")
              .arg(int(result))
              .arg(m_joinAllRetry->nextMs() / 1000));
    m_joinAllRetry->schedule();
}

void XmppManager::stopJoinAllGroups() {
    if (m_joinAllRetry) m_joinAllRetry->stop();
    const QString pending = m_joinAllId;
    m_joinAllId.clear();
    if (!pending.isEmpty()) m_iqManager->clearIqTask(pending);
}

bool XmppManager::createVelsk(const QString &) { return true; }

bool XmppManager::updataVelsk(const QString &) { return true; }

bool XmppManager::deleteVelsk(const QString &) { return true; }

QString XmppManager::queryVelsk(const QString &userName) {
    if (!connected() || !validString(selfName())) return QString();
    auto *iq = new operateVelskIq;
    iq->setRequestType(JxIq::Get);
    iq->setOperate(operateVelskIq::OperateQuery);
    iq->setContent(QString::fromLatin1(protobuf::velsk::queryVelskRequest(userName)));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onVelskOperateResult), 30, 3)
        .idIfWritten();
}

void XmppManager::onVelskOperateResult(XmppResult result, JxStanza *stanza) {
    const auto *iq = dynamic_cast<operateVelskIq *>(stanza);
    if (!iq) {
        LOG_W(QStringLiteral("velsk Operate Result failed, no iq"));
        return;
    }
    // The record's text carries the passcode digest and the key data: it is handed on,
    // never logged.
    if (result != XmppResultSuccess) {
        // The caller waits for an answer either way: a passcode check must not hang.
        LOG_W(QStringLiteral("velsk Operate Result failed"));
        emit velskOperateReceived(result, iq->id(), int(iq->operateType()), QString());
        return;
    }
    emit velskOperateReceived(result, iq->id(), int(iq->operateType()), iq->result());
}

bool XmppManager::changePassword(const QString &newPassword) {
    if (newPassword.size() <= 5) return false;
    auto *iq = new ChangePasswordIQ(selfName(), newPassword);
    iq->setRequestType(JxIq::Set);
    sendIq(m_iqManager, iq, resultCallback(&XmppManager::onChangedPwd), 10, 3);
    return true;
}

void XmppManager::onChangedPwd(XmppResult result, JxStanza *stanza) {
    const auto *iq = dynamic_cast<ChangePasswordIQ *>(stanza);
    if (!iq) return;
    if (result == XmppResultFailure) {
        LOG_W(QStringLiteral("%1 change password failed(%2)").arg(iq->id()).arg(int(result)));
        emit changePasswordResult(false, ::lang(lng_change_password_failed));
        return;
    }
    if (result == XmppResultTimeout) {
        LOG_W(QStringLiteral("%1 change password timeout(%2)").arg(iq->id()).arg(int(result)));
        emit changePasswordResult(false, ::lang(lng_change_password_timeout));
        return;
    }
    JxConfiguration &config = m_client->configuration();
    if (config.saslAuthMechanism() == kPasswordMechanism) {
        config.setPassword(iq->newPwd());
        // Only an account that keeps its password for automatic sign-in gets the new one;
        // the store keeps it encrypted.
        XmppStorage::AccountManager *accounts = XmppStorage::AccountManager::shareInstance();
        if (accounts->userPasswordDuration(config.user()) > 0)
            accounts->updateUserPassword(config.user(), iq->newPwd());
    }
    emit changePasswordResult(true, ::lang(lng_change_password_succ));
}

bool XmppManager::setUserAlias(const QString &userName, const QString &alias) {
    if (!peerData()->user(userName) || !peerData()->isContact(userName)) return false;
    auto *iq = new SetFriendAlias(userName, alias);
    iq->setRequestType(JxIq::Set);
    sendIq(m_iqManager, iq, resultCallback(&XmppManager::onSetUserAlias), 10, 3);
    return true;
}

void XmppManager::onSetUserAlias(XmppResult result, JxStanza *stanza) {
    const auto *iq = dynamic_cast<SetFriendAlias *>(stanza);
    if (!iq) return;
    if (result != XmppResultSuccess) {
        emit setUserAliasResult(false, iq->username(), iq->alias());
        return;
    }
    // An answer that comes after the user stopped being a contact changes nothing.
    User *user = peerData()->user(iq->username());
    if (!user || !peerData()->isContact(iq->username())) return;
    user->setAlias(iq->alias());
    emit setUserAliasResult(true, iq->username(), iq->alias());
}

QString XmppManager::setPushState(const QString &peerName, bool on) {
    const QString domain = server().xmppDomain;
    const QString jid = Peer::checkNameIsUser(peerName) ? Utils::nameToBareJid(peerName, domain)
                                                        : Utils::groupNameToJid(peerName, domain);
    return sendIq(m_iqManager, new SetPushState(jid, on),
                  resultCallback(&XmppManager::onSetPushState), 10, 3)
        .idIfWritten();
}

void XmppManager::onSetPushState(XmppResult result, JxStanza *stanza) {
    const auto *iq = dynamic_cast<SetPushState *>(stanza);
    if (!iq) return;
    const QString peerName = Utils::jidToName(iq->jid());
    if (result != XmppResultSuccess) {
        LOG_W(QStringLiteral("set push state of %1 failed(%2)").arg(peerName).arg(int(result)));
        emit setPushStateResult(false, peerName, iq->on());
        return;
    }
    // The server keeps the state from now on: so does the peer, so that a switch that shows
    // it reads the confirmed value.
    if (Peer *peer = peerData()->peer(peerName)) {
        if (User *user = peer->asUser()) {
            user->setPushState(iq->on());
        } else if (Group *group = peer->asGroup()) {
            group->setPushState(iq->on());
        }
    }
    emit setPushStateResult(true, peerName, iq->on());
}

QString XmppManager::sendAway() {
    if (!canSendOwnState()) return QString();
    return sendIq(m_iqManager, new SetAwayIQ(selfName(), true), noCallback(), 10, 6).id;
}

QString XmppManager::sendBack() {
    if (!canSendOwnState()) return QString();
    return sendIq(m_iqManager, new SetAwayIQ(selfName(), false), noCallback(), 10, 6).id;
}

QString XmppManager::registerPlombPush() {
    if (!canSendOwnState()) return QString();
    auto *iq = new RegisterPushIQ(selfName(), true, server().plombInfo.pushServiceType,
                                  cPlombDeviceToken());
    return sendIq(m_iqManager, iq, noCallback(), 10, 6).id;
}

} // namespace Xmpp
