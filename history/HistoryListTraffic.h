#pragma once

// What the message list of one chat asks of the session manager: older messages from the
// server once the local store has none, and the report that a conversation has been read.
// Without one registered the process's session manager is asked (nothing without one).
//
// User-interface thread only.

#include <QString>

class HistoryListTraffic {
public:
    virtual ~HistoryListTraffic();

    // At most `count` messages older than the server sequence number `seq`; they come back
    // through the session manager's pulled-history signal. False when it cannot run.
    virtual bool fetchOlder(const QString &peer, int seq, int count) = 0;
    // The conversation has been read. False when nothing was sent.
    virtual bool cleanUnread(const QString &peer) = 0;
};

// The registered traffic, or the process's own (never null). Not owned; the setter returns
// the one it replaces (null when the process's own was in use).
HistoryListTraffic *historyListTraffic();
HistoryListTraffic *setHistoryListTraffic(HistoryListTraffic *traffic);
