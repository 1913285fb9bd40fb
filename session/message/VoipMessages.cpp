/*
 * Builds and reads call signalling messages whose data sit in a JSON body. To send, a constructor
 * stores its values, puts its own keys into an object and hands that to finish, which adds the
 * common keys, the addresses and the kind word. On receipt the base constructor reads the common
 * keys first, and the derived ones then read their own through hasBody and flagOf.
 */
#include "session/message/VoipMessages.h"

#include "core/settings.h"
#include "protocol/JidNames.h"
#include "protocol/xmppHeader.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Xmpp {

namespace MValue = Constants::Message::Value;

namespace {

const QString kCallId = QStringLiteral("callId");
const QString kCaller = QStringLiteral("caller");
const QString kCallees = QStringLiteral("callees");
// Audio and video switches share this key, so only the kind word tells them apart.
const QString kSwitch = QStringLiteral("outputswitch");

} // namespace

VoipMessage::VoipMessage(const QString &to, const QString &callId, const QString &caller,
                         const QList<QVariant> &callees)
    : m_callId(callId), m_caller(caller), m_callees(callees) {
    m_peerName = to;
}

// Without a usable body the call id, caller and callees stay empty, and dispatchCtrl then finds no
// caller to match a named sender. A missing key also reads as empty.
VoipMessage::VoipMessage(QSharedPointer<ChatMessage> received) : CtrlMessage(received) {
    if (!validString(body())) return;
    m_hasBody = true;
    const QJsonObject object = bodyObject();
    m_callId = object.value(kCallId).toString();
    m_caller = object.value(kCaller).toString();
    m_callees = object.value(kCallees).toArray().toVariantList();
    // The peer comes from the stanza's "with", not from the JSON.
    m_peerName = Utils::jidToName(with());
}

// Must come last in a sending constructor: the body is written from the object here, so a key
// inserted afterwards is not sent.
void VoipMessage::finish(QJsonObject &object, const QString &kind) {
    object.insert(kCallId, m_callId);
    object.insert(kCaller, m_caller);
    object.insert(kCallees, QJsonArray::fromVariantList(m_callees));
    const QString to = bareJid(m_peerName);
    // The qualified call sets the stanza's own type, not the message class that TypedMessages.cpp
    // sets through setType.
    JxMessage::setType(JxMessage::Chat);
    setTo(to);
    setWith(to);
    setBody(compactJson(object));
    setCtrlMsgType(kind);
    // Call messages carry only the millisecond timestamp, no text date.
    stampMillis();
}

// Only a JSON boolean counts: true gives true, while 1, "true" or an absent key gives false.
bool VoipMessage::flagOf(const QString &key) const {
    return m_hasBody && bodyObject().value(key).toBool(false);
}

VoipCallMessage::VoipCallMessage(const QString &to, const QString &callId, const QString &subject,
                                 const QString &caller, const QList<QVariant> &callees,
                                 bool isVideo, bool isConference)
    : VoipMessage(to, callId, caller, callees),
      m_subject(subject),
      m_conference(isConference),
      m_video(isVideo) {
    QJsonObject object;
    object.insert(QStringLiteral("subject"), subject);
    object.insert(QStringLiteral("conference"), isConference);
    object.insert(QStringLiteral("video"), isVideo);
    finish(object, MValue::MsgTypeVoipCall);
}

VoipCallMessage::VoipCallMessage(QSharedPointer<ChatMessage> received) : VoipMessage(received) {
    if (!hasBody()) return;
    m_subject = bodyObject().value(QStringLiteral("subject")).toString();
    m_conference = flagOf(QStringLiteral("conference"));
    m_video = flagOf(QStringLiteral("video"));
}

VoipKickMessage::VoipKickMessage(const QString &to, const QString &callId, const QString &caller,
                                 const QList<QVariant> &callees)
    : VoipMessage(to, callId, caller, callees) {
    // A kick has no keys of its own, so its body holds just the three common ones.
    QJsonObject object;
    finish(object, MValue::MsgTypeVoipKick);
}

VoipKickMessage::VoipKickMessage(QSharedPointer<ChatMessage> received) : VoipMessage(received) {}

VoipOutputMessage::VoipOutputMessage(const QString &kind, const QString &to, const QString &callId,
                                     const QString &caller, const QList<QVariant> &callees,
                                     bool flag)
    : VoipMessage(to, callId, caller, callees), m_flag(flag) {
    QJsonObject object;
    object.insert(kSwitch, flag);
    finish(object, kind);
}

// The base is built before m_flag, so flagOf already knows whether there is a body; without one
// the flag is false.
VoipOutputMessage::VoipOutputMessage(QSharedPointer<ChatMessage> received)
    : VoipMessage(received), m_flag(flagOf(kSwitch)) {}

VoipAudioCtrlMessage::VoipAudioCtrlMessage(const QString &to, const QString &callId,
                                           const QString &caller, const QList<QVariant> &callees,
                                           bool flag)
    : VoipOutputMessage(MValue::MsgTypeVoipAudioCtrl, to, callId, caller, callees, flag) {}
VoipAudioCtrlMessage::VoipAudioCtrlMessage(QSharedPointer<ChatMessage> received)
    : VoipOutputMessage(received) {}

VoipVideoCtrlMessage::VoipVideoCtrlMessage(const QString &to, const QString &callId,
                                           const QString &caller, const QList<QVariant> &callees,
                                           bool flag)
    : VoipOutputMessage(MValue::MsgTypeVoipVideoCtrl, to, callId, caller, callees, flag) {}
// The kind word is not checked here; dispatchCtrl chooses the class by it beforehand.
VoipVideoCtrlMessage::VoipVideoCtrlMessage(QSharedPointer<ChatMessage> received)
    : VoipOutputMessage(received) {}

} // namespace Xmpp
