#pragma once

// Call signalling between users: the invitation, the removal of members, and the switch of
// a member's audio or video output. One message per addressee; the call data travel as a
// compact JSON body. The media of a call do not travel here.

#include "session/message/CtrlMessage.h"

#include <QList>
#include <QVariant>

namespace Xmpp {

// What every call message carries: the call id, the calling or controlling member and
// the members of the call (carried through as they are).
class VoipMessage : public CtrlMessage {
public:
    QString callId() const { return m_callId; }
    QString caller() const { return m_caller; }
    QList<QVariant> callees() const { return m_callees; }

protected:
    VoipMessage(const QString &to, const QString &callId, const QString &caller,
                const QList<QVariant> &callees);
    // Reads the common keys; `body` is empty when the received body is.
    explicit VoipMessage(QSharedPointer<ChatMessage> received);
    // Adds the common keys to `object`, writes it as the body and sends it as `kind`.
    void finish(QJsonObject &object, const QString &kind);
    bool hasBody() const { return m_hasBody; }
    bool flagOf(const QString &key) const;

private:
    QString m_callId;
    QString m_caller;
    QList<QVariant> m_callees;
    bool m_hasBody = false;
};

class VoipCallMessage : public VoipMessage {
public:
    VoipCallMessage(const QString &to, const QString &callId, const QString &subject,
                    const QString &caller, const QList<QVariant> &callees, bool isVideo,
                    bool isConference);
    explicit VoipCallMessage(QSharedPointer<ChatMessage> received);

    QString subject() const { return m_subject; }
    bool isVideo() const { return m_video; }
    bool isConference() const { return m_conference; }

private:
    QString m_subject;
    bool m_conference = false;
    bool m_video = false;
};

class VoipKickMessage : public VoipMessage {
public:
    VoipKickMessage(const QString &to, const QString &callId, const QString &caller,
                    const QList<QVariant> &callees);
    explicit VoipKickMessage(QSharedPointer<ChatMessage> received);
};

// The new state of the sender's audio or video output.
class VoipOutputMessage : public VoipMessage {
public:
    bool flag() const { return m_flag; }

protected:
    VoipOutputMessage(const QString &kind, const QString &to, const QString &callId,
                      const QString &caller, const QList<QVariant> &callees, bool flag);
    explicit VoipOutputMessage(QSharedPointer<ChatMessage> received);

private:
    bool m_flag = false;
};

class VoipAudioCtrlMessage : public VoipOutputMessage {
public:
    VoipAudioCtrlMessage(const QString &to, const QString &callId, const QString &caller,
                         const QList<QVariant> &callees, bool flag);
    explicit VoipAudioCtrlMessage(QSharedPointer<ChatMessage> received);
};

class VoipVideoCtrlMessage : public VoipOutputMessage {
public:
    VoipVideoCtrlMessage(const QString &to, const QString &callId, const QString &caller,
                         const QList<QVariant> &callees, bool flag);
    explicit VoipVideoCtrlMessage(QSharedPointer<ChatMessage> received);
};

} // namespace Xmpp
