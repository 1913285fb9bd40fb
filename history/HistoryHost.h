#pragma once

// What the history model tells the main window and its content: a chat-list row to repaint
// or to create or move, a new unread message, a history cleared with its items kept, the
// unread counter and a media-overview index that changed. Those live above this layer; they
// register themselves here at start. Without a host nobody is told.
//
// User-interface thread only.

#include <QString>

class History;
class HistoryItem;

class HistoryHost {
public:
    virtual ~HistoryHost();

    // The main content: repaint the history's row of the main chat list.
    virtual void dlgUpdated(History *history) = 0;
    // The main content: create or move the history's chat-list row.
    virtual void createDialog(History *history) = 0;
    // The main content: a new incoming unread item (marks it read or notifies).
    virtual void newUnreadMsg(History *history, HistoryItem *item) = 0;
    // The main content: the history let go of its items (they are detached, still registered).
    virtual void historyCleared(History *history) = 0;
    // The window: refresh the unread counter.
    virtual void updateCounter() = 0;
    // The window: the media-overview index `kind` of the peer changed.
    virtual void mediaOverviewUpdated(const QString &peer, int kind) = 0;
};

// The registered host, or null. Not owned; the setter returns the one it replaces.
HistoryHost *historyHost();
HistoryHost *setHistoryHost(HistoryHost *host);
