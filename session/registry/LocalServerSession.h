#pragma once

#include <QString>

namespace Xmpp {

// What the client holds of one chat, reported to the server when the session list is
// synchronised: the first and last sequence numbers known and the unread count.
class LocalServerSession {
public:
    explicit LocalServerSession(const QString &peer) : _peer(peer) {}
    QString peerName() const { return _peer; }
    int firstSeqNo() const { return _first; }
    void setFirstSeqNo(int n) { _first = n; }
    int lastSeqNo() const { return _last; }
    void setLastSeqNo(int n) { _last = n; }
    quint32 unreadCount() const { return _unread; }
    void setUnreadCount(quint32 n) { _unread = n; }

private:
    QString _peer;
    int _first = 0;
    int _last = 0;
    quint32 _unread = 0;
};

} // namespace Xmpp
