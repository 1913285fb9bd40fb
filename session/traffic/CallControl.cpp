// Call signalling: invitations, removal of a member, the remote switches of a member's
// audio and video, and the group video invitation through the conference service.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "protocol/SessionIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/payloadSession.h"
#include "session/login/sessionstate.h"
#include "session/message/VoipMessages.h"
#include "session/message/XmppMessageManager.h"
#include "session/ops/IqRequest.h"
#include "session/traffic/ControlSend.h"

namespace Xmpp {
namespace {

QString calleeName(const QVariant &entry) {
    return entry.toMap().value(QStringLiteral("name")).toString();
}

// One invitation to each named entry but the own account, each carrying the whole callee
// list; stops at the first failed write.
bool inviteEach(XmppMessageManager *engine, const QList<QVariant> &addressees,
                const QString &callId, const QString &subject, const QString &caller,
                const QList<QVariant> &callees, bool video, bool conference,
                const QString &failure) {
    const QString self = selfName();
    for (const QVariant &entry : addressees) {
        const QString name = calleeName(entry);
        if (name == self) continue;
        if (name.isEmpty()) {
            // An entry without a name has no address; the others still get theirs.
            LOG_W(QStringLiteral("call %1: callee without a name skipped").arg(callId));
            continue;
        }
        if (sendCtrlMessage(
                engine,
                new VoipCallMessage(name, callId, subject, caller, callees, video, conference),
                XmppCallBack::noCallback())
                .isEmpty()) {
            LOG_W(failure);
            return false;
        }
    }
    return true;
}

} // namespace

bool XmppManager::voipCall(const QString &callId, const QString &caller, const QString &subject,
                           const QList<QVariant> &callees, bool video, bool conference) {
    if (state() != 2) {
        LOG_W(QStringLiteral("voipCall failed! xmpp disconnect"));
        return false;
    }
    return inviteEach(m_messageManager, callees, callId, subject, caller, callees, video,
                      conference, QStringLiteral("failed send video call command"));
}

bool XmppManager::voipCallDuringVideo(const QString &callId, const QString &caller,
                                      const QString &subject, const QList<QVariant> &callees,
                                      const QList<QVariant> &invitees, bool video,
                                      bool conference) {
    if (state() != 2) {
        LOG_W(QStringLiteral("voipCallDuringVideo failed! xmpp disconnect"));
        return false;
    }
    return inviteEach(m_messageManager, invitees, callId, subject, caller, callees, video,
                      conference, QStringLiteral("failed send video call command during video"));
}

bool XmppManager::voipKick(const QString &callId, const QString &, const QString &peer,
                           const QString &caller, const QList<QVariant> &callees) {
    if (state() != 2) {
        LOG_E(QStringLiteral("voipKick failed! xmpp disconnect"));
        return false;
    }
    if (!sendCtrlMessage(m_messageManager, new VoipKickMessage(peer, callId, caller, callees),
                         XmppCallBack::noCallback())
             .isEmpty())
        return true;
    LOG_W(QStringLiteral("failed kick voip member command"));
    return false;
}

bool XmppManager::voipAudioCtrl(const QString &callId, const QString &, const QString &peer,
                                const QString &caller, const QList<QVariant> &callees, bool on) {
    if (state() != 2) {
        LOG_W(QStringLiteral("voipAudioCtrl failed! xmpp disconnect"));
        return false;
    }
    if (!sendCtrlMessage(m_messageManager,
                         new VoipAudioCtrlMessage(peer, callId, caller, callees, on),
                         XmppCallBack::noCallback())
             .isEmpty())
        return true;
    LOG_W(QStringLiteral("failed send audio ctrl command"));
    return false;
}

bool XmppManager::voipVideoCtrl(const QString &callId, const QString &, const QString &peer,
                                const QString &caller, const QList<QVariant> &callees, bool on) {
    if (state() != 2) {
        LOG_W(QStringLiteral("voipVideoCtrl failed! xmpp disconnect"));
        return false;
    }
    if (!sendCtrlMessage(m_messageManager,
                         new VoipVideoCtrlMessage(peer, callId, caller, callees, on),
                         XmppCallBack::noCallback())
             .isEmpty())
        return true;
    LOG_W(QStringLiteral("failed send video ctrl command"));
    return false;
}

QString XmppManager::voipVideoInviteRequest(const QString &callId, const QString &subject,
                                            const QStringList &members,
                                            const QStringList &pushList) {
    if (state() != 2) {
        LOG_W(QStringLiteral("voipVideoInviteRequest failed! xmpp disconnect"));
        return QString();
    }
    auto *iq = new MucVideoInvite(callId, subject, members, pushList);
    iq->setEle(MucVideoInvite::eleName);
    iq->setXmlns(MucVideoInvite::xlns);
    iq->setContent(QString::fromLatin1(
        protobuf::MCU::mcuVideoInviteRequest(callId, subject, members, pushList)));
    // The conference service's answer carries nothing the client uses.
    return sendIq(m_iqManager, iq, XmppCallBack::noCallback(), 10, 6).idIfWritten();
}

} // namespace Xmpp
