#pragma once

#include <QList>
#include <QString>
#include <QVector>

namespace Xmpp {

// What the server's push presences change, provided by the session manager (a higher
// layer) to the presence manager. Every call runs on the user-interface thread, at once,
// while the presence is being offered to the client's extensions.
class PresencePushTarget {
public:
    virtual ~PresencePushTarget();

    // The session was read elsewhere: its unread count goes to 0. An id that maps to
    // no peer is ignored by the receiver.
    virtual void onCleanSessionUnreadPresence(const QString &sessionId) = 0;
    // The session was deleted on another device.
    virtual void onDeleteSessionPresence(const QString &sessionId) = 0;
    // Messages of the session were deleted elsewhere; never called with an empty list.
    // Sequence numbers keep all 64 bits.
    virtual void onDeleteSessionMsgsPresence(const QString &sessionId,
                                             const QVector<quint64> &seqNos) = 0;
    // A channel subscription is pending (the peer registry's list, without duplicates).
    virtual void addChannleToSubscribe(const QString &channelInnerId) = 0;
    // Synchronises the channel section; all 64 bits set means "from the stored version".
    virtual bool syncChannelInfoWithVersion(quint64 version) = 0;
    // Every session of the own account was cleared elsewhere.
    virtual void onDeleteAllMessage() = 0;
    // The peer name of a session id; empty when it maps to none.
    virtual QString sessionIdToName(const QString &sessionId) const = 0;
    // Attention messages of a group set (set true) or cancelled.
    virtual void groupAttentionMsgsSetByPresence(const QString &peer, const QList<quint64> &seqNos,
                                                 bool set) = 0;
    // Pinned messages of a group confirmed elsewhere.
    virtual void groupTopMsgsConfrimByPresence(const QString &peer,
                                               const QList<quint64> &seqNos) = 0;
};

} // namespace Xmpp
