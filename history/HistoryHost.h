#pragma once

// What the history model tells the main window and its content: a chat-list row to repaint
// or to create or move, a new unread message, a history cleared with its items kept, the
// unread counter, a media-overview index that changed, a conversation to scroll down, an
// item to repaint or to drop from the topic panel, and notifications to clear. Those live
// above this layer; they register themselves here at start. Without a host nobody is told.
//
// What an item that goes away stops: the voice clip it plays and the transfer of its
// attachment (HistoryItemServices). Without one registered the process's audio player and
// cloud file manager are asked.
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
    // The main content: a new incoming unread item (marks it read or notifies); null for a
    // message of a history no screen shows, whose item is not built yet.
    virtual void newUnreadMsg(History *history, HistoryItem *item) = 0;
    // The main content: the history let go of its items (they are detached, still registered).
    virtual void historyCleared(History *history) = 0;
    // The window: refresh the unread counter.
    virtual void updateCounter() = 0;
    // The window: the media-overview index `kind` of the peer changed.
    virtual void mediaOverviewUpdated(const QString &peer, int kind) = 0;
    // The main content: scroll the conversation to its bottom.
    virtual void historyToDown(History *history) = 0;
    // The main content: the message left; drop it from the topic side panel.
    virtual void removePartMsgByID(const QString &uid) = 0;
    // The main content: repaint the item.
    virtual void msgUpdated(const QString &peer, const HistoryItem *item) = 0;
    // The window: drop the in-app notifications of the history.
    virtual void notifyClear(History *history) = 0;
};

class HistoryItemServices {
public:
    virtual ~HistoryItemServices();

    // The current voice clip's message uid and player state (AudioPlayerState as a number);
    // false when there is no player.
    virtual bool currentVoiceClip(QString *uid, int *state) = 0;
    // Stops the player's current clip of the kind (the voice clips' or the songs') and
    // announces it.
    virtual void stopPlayer(int overviewKind) = 0;
    // Cancels the cloud transfer of (message uid, attachment source key).
    virtual void cancelTransfer(const QString &uid, const QString &sourceKey) = 0;
};

// The registered host, or null. Not owned; the setter returns the one it replaces.
HistoryHost *historyHost();
HistoryHost *setHistoryHost(HistoryHost *host);

// The registered services, or the process's own (never null). Not owned; the setter returns
// the one it replaces (null when the process's own was in use).
HistoryItemServices *historyItemServices();
HistoryItemServices *setHistoryItemServices(HistoryItemServices *services);
