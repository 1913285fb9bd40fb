#pragma once

// What the message list of one chat asks of the session manager: older messages from the
// server once the local store has none, the report that a conversation has been read, the
// delivery and read state of the messages on screen, and the context actions' requests (the
// attention mark of a group message, filing messages of the own cloud folder in a category).
// Without one registered the process's session manager is asked (nothing without one).
//
// User-interface thread only.

#include <QString>
#include <QVector>

namespace Xmpp {
class Peer;
}

class HistoryListTraffic {
public:
    virtual ~HistoryListTraffic();

    // At most `count` messages older than the server sequence number `seq`; they come back
    // through the session manager's pulled-history signal. False when it cannot run.
    virtual bool fetchOlder(const QString &peer, int seq, int count) = 0;
    // The conversation has been read. False when nothing was sent.
    virtual bool cleanUnread(const QString &peer) = 0;
    // The delivery and read state of the own messages from `olderUid` to `newerUid` (a repeat
    // of the same window within 50 ms is dropped by the session manager). False when nothing
    // was asked.
    virtual bool requestChatMsgStatus(Xmpp::Peer *peer, const QString &olderUid,
                                      const QString &newerUid) = 0;
    // Marks (or unmarks) the group message of that sequence number for attention; the
    // request id, empty when nothing was sent.
    virtual QString groupAttentionMsgSet(const QString &group, quint64 seqNo, bool mark) = 0;
    // Files the own cloud folder's messages of those sequence numbers under the category;
    // the request id, empty when nothing was sent.
    virtual QString setOrvoCloudCategoryMsg(quint64 category, const QVector<int> &seqNos) = 0;
};

// The registered traffic, or the process's own (never null). Not owned; the setter returns
// the one it replaces (null when the process's own was in use).
HistoryListTraffic *historyListTraffic();
HistoryListTraffic *setHistoryListTraffic(HistoryListTraffic *traffic);
