#pragma once

// What the message list asks of the main window content that owns the chat screen: the chat
// list repaints the row that shows a history at a message (a searched message is marked by the
// list's shown-at uid), and the messages waiting to be forwarded into the open chat, which
// Enter sends in a voice-only group. The main content registers itself at start; without it
// no row is repainted and nothing waits to be forwarded.
//
// User-interface thread only.

#include <QString>

class History;

class HistoryListContent {
public:
    virtual ~HistoryListContent();

    virtual void dlgUpdatedByUid(History *history, const QString &uid) = 0;
    // Messages wait to be forwarded into the open chat.
    virtual bool hasForwardingItems() const = 0;
    // Sends the waiting messages into the history's chat, as attention messages with
    // `asAttention`; `flag` is passed through unused.
    virtual void finishForwarding(History *history, bool flag, bool asAttention) = 0;
};

// The registered content, or null. Not owned; the setter returns the one it replaces.
HistoryListContent *historyListContent();
HistoryListContent *setHistoryListContent(HistoryListContent *content);
