// The session manager's switches of one property of a group or of the own user: voice-only
// and muted mode, pinned messages by members, automatic acceptance of join requests,
// member hiding, the group name, screenshot punishment, the public id, the own public
// switch and the last-activity query. Each request carries only the one field it changes.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "protocol/AccountIqs.h"
#include "protocol/GroupPropertyIqs.h"
#include "protocol/JidNames.h"
#include "protocol/UserAccountIqs.h"
#include "protocol/payloadConfigSync.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/ops/IqRequest.h"
#include "session/peer/Peer.h"
#include "session/traffic/IqReply.h"

namespace Xmpp {
namespace {

constexpr quint16 kWait = 10;
constexpr quint16 kTries = 6;
constexpr quint16 kOwnTries = 3;

// A group property request of the payload layer; nobody reads its answer.
bool sendGroupProperty(XmppIqManager *engine, const QString &group, const QByteArray &payload) {
    auto *iq = new GroupPropertySetMessage(group);
    iq->setEle(GroupPropertySetMessage::eleName);
    iq->setXmlns(GroupPropertySetMessage::xlns);
    iq->setContent(QString::fromLatin1(payload));
    return sendIq(engine, iq, XmppCallBack::noCallback(), kWait, kTries).written;
}

// A user name other than the own one: its properties are not ours to change.
bool isOtherUser(const QString &peer) { return Peer::checkNameIsUser(peer) && peer != selfName(); }

// The answer to a public-id change, for the own user and for a group alike: what the
// server's error reply or response says, as (emit, code, text).
struct OrvoIdOutcome {
    bool signal = false;
    int code = 0;
    QString text;
};

template <typename Iq, typename Response>
OrvoIdOutcome readOrvoIdReply(XmppResult result, JxStanza *stanza, const QString &what,
                              const QString &refused) {
    OrvoIdOutcome out;
    auto *iq = dynamic_cast<Iq *>(stanza);
    if (!iq) {
        LOG_W(what + QStringLiteral(" failed! resultIq null"));
        return out;
    }
    if (result == XmppResultTimeout) {
        LOG_E(QString(QStringLiteral("%1 ") + what + QStringLiteral(" failed timeout(%2)"))
                  .arg(iq->id())
                  .arg(int(result)));
        return out;
    }
    if (result != XmppResultSuccess) {
        LOG_E(QString(QStringLiteral("%1 ") + what + QStringLiteral(" failed(%2)"))
                  .arg(iq->id())
                  .arg(int(result)));
        // Only a refusal the server explained reaches the user.
        if (!iq->errorInfo().isEmpty()) {
            out.signal = true;
            out.code = iq->errorCode();
            out.text = iq->errorInfo();
        }
        return out;
    }
    Response response;
    const IqReply reply = readIqReply(
        result, stanza,
        {QString(), QString(), QString(),
         QStringLiteral(" ") + what + QStringLiteral(" failed !res.has_result()"), refused},
        &response);
    if (reply.ok()) {
        out.signal = true;
        return out;
    }
    if (response.has_result()) {
        out.signal = true;
        out.code = int(reply.code);
        out.text = reply.text;
    }
    return out;
}

} // namespace

bool XmppManager::setGroupVoiceOnlyMode(const QString &group, bool on) {
    return sendGroupProperty(m_iqManager, group,
                             protobuf::configSync::groupVoiceOnlyModeSet(group, on));
}

bool XmppManager::setMembersMutedMode(const QString &group, bool on) {
    return sendGroupProperty(m_iqManager, group,
                             protobuf::configSync::groupMembersMutedModeSet(group, on));
}

bool XmppManager::setGroupMemberSendTopMessage(const QString &group, bool on) {
    return sendGroupProperty(m_iqManager, group,
                             protobuf::configSync::groupMemberSendTopMessageSet(group, on));
}

bool XmppManager::setGroupAutoRequestAgree(const QString &group, bool on) {
    return sendGroupProperty(m_iqManager, group,
                             protobuf::configSync::groupAutoRequestAgree(group, on));
}

bool XmppManager::setGroupMemberHide(const QString &group, bool on) {
    return sendGroupProperty(m_iqManager, group, protobuf::configSync::groupMemberHide(group, on));
}

bool XmppManager::setGroupName(const QString &group, const QString &name) {
    if (state() != 2) return false;
    return sendGroupProperty(m_iqManager, group,
                             protobuf::configSync::groupNicknameSet(group, name));
}

bool XmppManager::setScreenshotPunish(const QString &peerName, bool on) {
    if (isOtherUser(peerName)) return false;
    if (peerName == selfName()) {
        auto *iq = new SetUserPublic;
        iq->setRequestType(JxIq::Set);
        iq->setEle(SetUserPublic::eleName);
        iq->setXmlns(SetUserPublic::xlns);
        iq->setContent(
            QString::fromLatin1(protobuf::configSync::userPublicSetScreenshotPunish(on)));
        return sendIq(m_iqManager, iq, noCallback(), kWait, kOwnTries).written;
    }
    return sendGroupProperty(m_iqManager, peerName,
                             protobuf::configSync::groupScreenshotPunishSet(peerName, on));
}

bool XmppManager::setOrvoID(const QString &peerName, const QString &orvoId) {
    if (state() != 2 || isOtherUser(peerName)) return false;
    if (peerName == selfName()) {
        auto *iq = new OrvoIDSetMessage;
        iq->setEle(OrvoIDSetMessage::eleName);
        iq->setXmlns(OrvoIDSetMessage::xlns);
        iq->setContent(QString::fromLatin1(protobuf::configSync::userPublicSetOrvoID(orvoId)));
        return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onSetOrvoID), kWait, kTries)
            .written;
    }
    auto *iq = new GroupOrvoIDSetMessage(peerName);
    iq->setEle(GroupOrvoIDSetMessage::eleName);
    iq->setXmlns(GroupOrvoIDSetMessage::xlns);
    iq->setContent(QString::fromLatin1(protobuf::configSync::groupOrvoIDSet(peerName, orvoId)));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onSetGroupOrvoID), kWait, kTries)
        .written;
}

void XmppManager::onSetOrvoID(XmppResult result, JxStanza *stanza) {
    const OrvoIdOutcome out = readOrvoIdReply<OrvoIDSetMessage, wire::UserPublicSetResponse>(
        result, stanza, QStringLiteral("set orvo id"), QStringLiteral(" set orvo idfailed."));
    if (out.signal) emit setOrvoIDResult(out.code, out.text);
}

void XmppManager::onSetGroupOrvoID(XmppResult result, JxStanza *stanza) {
    const OrvoIdOutcome out =
        readOrvoIdReply<GroupOrvoIDSetMessage, wire::MucRoomSetPropertiesResponse>(
            result, stanza, QStringLiteral("set group orvo id"),
            QStringLiteral(" set group orvo id failed."));
    if (out.signal) emit setGroupOrvoIDResult(out.code, out.text);
}

bool XmppManager::setPublicSwitch(const QString &value) {
    auto *iq = new UserSettingsIq;
    iq->setPublicSwitch(QStringLiteral("publicSwitch"), value);
    return sendIq(m_iqManager, iq, noCallback(), kWait, kTries).written;
}

bool XmppManager::lastActivity(const QString &userName) {
    auto *iq = new LastActivityIq(Utils::nameToBareJid(userName, server().xmppDomain));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onLastActivityResult), kWait,
                  kTries)
        .written;
}

void XmppManager::onLastActivityResult(XmppResult, JxStanza *) {}

} // namespace Xmpp
