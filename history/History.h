#pragma once

// The registry of conversation histories (one History per peer name, with the unread totals
// that feed the dock badge and the title bar) and the history of one conversation: its
// loaded items in blocks, oldest first, with the state that outlives the open chat screen
// (unread count, read mark, last message, chat-list key, draft, scroll, overview indexes).
// The list view pages it with slices of message uids and asks it for the unread bar.
//
// Histories implements the item registry's view of the history layer
// (app/HistoryRegistry.h); the program registers it with App::setHistoryRegistry.
//
// User-interface thread only; no locks.

#include "app/HistoryRegistry.h"
#include "history/HistoryItem.h"
#include "history/HistoryTypes.h"
#include "storage/messagecursor.h"
#include "ui/text/text.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <climits>

class DialogRow;
class Histories;

namespace Xmpp {
class Message;
class Peer;
} // namespace Xmpp

class History {
public:
    // Looks the peer up in the peer registry (may be none). With a peer, mute follows its
    // push state and the unread count is its stored unread number.
    History(Histories *histories, const QString &peerName);
    // clear(false).
    virtual ~History();
    History(const History &) = delete;
    History &operator=(const History &) = delete;

    QString peerName() const { return _peerName; }
    Xmpp::Peer *getPeer() const { return _peer; }
    void setPeer(Xmpp::Peer *peer) { _peer = peer; }

    // Reads, as every const accessor: a message announced while no screen showed the history
    // is not among the blocks until it is settled (settleUnseen).
    const QList<HistoryBlock *> &blockss() const { return _blocks; }
    bool isEmpty() const { return _blocks.isEmpty(); }
    int getWidth() const { return _width; }
    void setWidth(int width) { _width = width; }
    int getHeight() const { return _height; }

    int getUnreadCount() const { return _unreadCount; }
    // The count, the registry's totals (the muted one too while muted) and, with
    // `updateCounter`, the window's counter. A count of 1 shows from the last important item,
    // 0 from nothing; either moves the read mark up to the item read last. Nothing for a
    // history without a peer or an unchanged count.
    void setUnreadCount(int count, bool updateCounter);
    qint64 getBoxReadBefore() const { return _boxReadBefore; }
    void setBoxReadBefore(qint64 before) { _boxReadBefore = before; }

    bool loadedAtTop() const { return _oldLoaded; }
    void setOldLoaded(bool loaded) { _oldLoaded = loaded; }
    void refreshTopMsg() { _oldLoaded = false; }
    bool loadedAtBottom() const { return _newLoaded; }
    void setNewLoaded(bool loaded) { _newLoaded = loaded; }
    void setNotLoadedAtBottom() { _newLoaded = false; }

    QString getDraft() const { return _draft; }
    void setDraft(const QString &draft) { _draft = draft; }
    QString getDraftToUid() const { return _draftToUid; }
    void setDraftToUid(const QString &uid) { _draftToUid = uid; }
    // The composer's cursor of the draft; callers fill the reference.
    MessageCursor &getDraftCursor() { return _draftCursor; }
    bool getDraftPreviewCancelled() const { return _draftPreviewCancelled; }
    void setDraftPreviewCancelled(bool cancelled) { _draftPreviewCancelled = cancelled; }
    // Whether a draft is held in memory: a reply or a text.
    bool hasDraft() const { return !_draftToUid.isEmpty() || !_draft.isEmpty(); }
    // Without a draft in memory, takes the peer's stored draft whole: its reply, text, link
    // preview choice and cursor. Storage gives a chat's draft once per run, so whoever asks
    // first (the chat list painting its row, or the chat screen) must keep all of it.
    void takeStoredDraft();
    int getLastWidth() const { return _lastWidth; }
    void setLastWidth(int width) { _lastWidth = width; }
    int getLastScrollTop() const { return _lastScrollTop; }
    void setLastScrollTop(int top) { _lastScrollTop = top; }
    QString getLastShowAtMsgUid() const { return _lastShowAtMsgUid; }
    void setLastShowAtMsgUid(const QString &uid) { _lastShowAtMsgUid = uid; }

    bool getMute() const { return _mute; }
    // Moves the unread count in or out of the muted total (once per change).
    void setMute(bool mute);

    // The chat-list row reads it while it paints: a plain read, never a settle.
    HistoryItem *getLastMsg() const { return _lastMsg; }
    // Changes each time the last message does (another item, none, its item freed): what the
    // chat-list row laid out for it is good while this stays, whatever address a later item
    // gets.
    quint64 lastMsgVersion() const { return _lastMsgVersion; }
    // Null clears; otherwise the item replaces the current one when forced, when there is
    // none, or when it is strictly newer, and its date is offered to the chat-list key.
    void setLastMessage(HistoryItem *item, bool force);
    // When `old` is the last message, `now` becomes it.
    void itemReplaced(HistoryItem *old, HistoryItem *now);
    HistoryItem *getShowFrom() const { return _showFrom; }
    void setShowFrom(HistoryItem *item) { _showFrom = item; }
    HistoryUnreadBar *getUnreadBar() const { return _unreadBar; }
    void setUnreadBar(HistoryUnreadBar *bar) { _unreadBar = bar; }
    // The newest message or tips item of the blocks, or null.
    HistoryItem *lastImportantMessage() const;
    // After the last message went: the newest message or tips item when the history was at
    // the bottom, else none.
    void fixLastMessage(bool wasAtBottom);

    // Paging: slices of message uids, newest first, from the store or the server. Fewer than
    // kPageThreshold uids mean the end in that direction is reached.
    static constexpr int kPageThreshold = 25;
    // Older messages in front of the loaded ones, with their day separators and a rebuilt
    // first date block.
    void addOlderSlice(const QVector<QString> &uids);
    // Newer messages after the loaded ones; the overview indexes are rebuilt.
    void addNewerSlice(const QVector<QString> &uids);
    // Appends the item to `block` after `prev`, with a day separator after `prev` when the
    // day changes; returns the item.
    HistoryItem *addItemAfterPrevToBlock(HistoryItem *item, HistoryItem *prev, HistoryBlock *block);
    // An empty uid: the bottom is loaded; else the uid's item sits in a block of this history.
    bool isReadyFor(const QString &uid) const;
    // When not ready: the history lets go of its items (kept registered) to page again from
    // the uid, or from the bottom for an empty one.
    void getReadyFor(const QString &uid);

    // The first unread item when none is set: the oldest message newer than the read mark
    // (an outgoing one only as the newest candidate).
    void updateShowFrom();
    // The show-from item is being removed from `block` at `index`: the next message item.
    void getNextShowFrom(HistoryBlock *block, int index);
    // The unread bar above the show-from item, when there are unread messages.
    void addUnreadBar();
    // Registers the item and inserts it at (block, index), moving what follows; null (the
    // item deleted) when it cannot be placed.
    HistoryItem *addNewInTheMiddle(HistoryItem *item, int blockIndex, int itemIndex);
    // The conversation is read up to the uid (empty: its last message): the count becomes 0,
    // the read mark moves; returns the uid used (empty when no message was found).
    QString inboxRead(const QString &uid);
    QString inboxRead(HistoryItem *item) { return inboxRead(item ? item->uuid() : QString()); }
    // The uid the read mark follows: the last message's when it is a message item; with the
    // bottom loaded the newest message item's of the blocks.
    QString msgUidForRead() const;
    // A message of this chat is destroyed while no item of it stands in the blocks (an item
    // taken out counts itself): an incoming message counted unread (not read, not older than
    // the read mark) takes its count with it, as its item's removal would.
    void unreadMessageGone(const Xmpp::Message *message);

    // Paging queries. The lowest service number of the loaded messages and tips (0: none).
    int minMsgSeqNo() const;
    QString maxMsgUid() const;
    QString oldestMsgOrTipsUUId() const;
    QString newestMsgOrTipsUUId() const;
    qint64 oldestMsgTimestamp() const;

    // The block left the list (it is deleted); the blocks after it move up. A lone first date
    // block left behind goes too.
    void removeBlock(HistoryBlock *block);
    // The block shrank by dh: the blocks after it move up.
    void blockResized(HistoryBlock *block, int dh);

    // The names its texts show changed (a sender, a member named in a tip): the chat-list
    // row's preview and the tips are composed again; true when a tip changed, whose history
    // is then to be laid out again.
    bool namesChanged();

    // The chat list's preview text of the last message and the item it was built for.
    HistoryItem *getTextCachedFor() const { return _textCachedFor; }
    void setTextCachedFor(HistoryItem *item) const { _textCachedFor = item; }
    Text getLastItemTextCache() const { return _lastItemTextCache; }

    QMap<QChar, DialogRow *> &getDialogs() { return _dialogs; }
    QMap<QChar, DialogRow *> getDialogs() const { return _dialogs; }
    void setDialogs(const QMap<QChar, DialogRow *> &dialogs) { _dialogs = dialogs; }
    quint64 getPosInDialogs() const { return _posInDialogs; }
    // The chat-list date the key was last computed from, to the millisecond.
    const QDateTime &getPosInDialogsDate() const { return _lastMsgDate; }
    // The key is recomputed when forced, when there is no date yet, when the date is newer,
    // or when the history has no chat-list row; the main content is asked for the row always.
    void setPosInDialogsDate(const QDateTime &date, bool force);

    // The media-overview indexes, oldest first.
    int getOverviewSize(int kind) const { return _overview[kind].size(); }
    int getOverviewCount(int kind) const { return _overviewCount[kind]; }
    void setOverviewCount(int kind, int count) { _overviewCount[kind] = count; }
    QString getOverviewMsgID(int kind, int index) const { return _overview[kind].at(index); }
    void addToOverview(HistoryItem *item, MediaOverviewType kind);
    bool addToOverviewFront(HistoryItem *item, MediaOverviewType kind);
    void eraseFromOverview(MediaOverviewType kind, const QString &uid);

    // Adds a stored message (see the .cpp for the steps); returns its item or null.
    HistoryItem *addNewMessage(Xmpp::Message *message, NewMessageType type);
    // A new message of a history no screen shows: what it changes of the chat-list row (the
    // last message, its date and place) and of the unread count, as addNewMessage followed by
    // unloadAllButLast would leave them, without building items nobody looks at. The newest
    // such message waits: its item is built on a queued call of the registry, in the next
    // turn of the event loop, before the row is painted (a burst of a chat's messages builds
    // one), or first by whatever changes the history; the others are read from the store when
    // the chat is opened. Where that could differ (a media message, an overview with a known
    // count, other messages' items loaded, the bottom not loaded) it is those two calls.
    // Returns whether the message went into the history (addNewMessage gave an item).
    bool addUnseenMessage(Xmpp::Message *message);
    // Builds the item of the newest message addUnseenMessage took, as the two calls would
    // have; nothing when there is none. When that message has left the message registry
    // meanwhile (destroyed, deleted), the chat's stored last message takes its place.
    void settleUnseen();
    // Whether a message waits to be settled.
    bool hasUnseen() const { return !_unseenLast.isEmpty(); }
    // The item of a message: the registered one reused (attached to `block` when given, its
    // media refreshed), else a new one registered. Null without a message or a peer.
    HistoryItem *createItem(HistoryBlock *block, Xmpp::Message *message);
    // A detached, registered item.
    HistoryItem *addToHistory(Xmpp::Message *message) { return createItem(nullptr, message); }
    HistoryItem *addNewItem(HistoryBlock *block, bool newBlock, HistoryItem *item, bool newMsg);
    void newItemAdded(HistoryItem *item);
    void createInitialDateBlock(const QDateTime &date);

    // Lays the blocks out at `width` (see the .cpp); returns the height.
    int geomResize(int width, int *ytransform = nullptr, HistoryItem *resizedItem = nullptr);
    // Empties the history; with `leaveItems` its items stay registered, detached, and the
    // unread count and last message stay.
    void clear(bool leaveItems);
    // For a history no screen shows: only its last message stays, alone in a block as after
    // a restart, with the unread count and read mark; every other item of its blocks is
    // freed (opening the chat pages them in from the store). Nothing when the last message
    // is not in a block of this history or is its only message.
    void unloadAllButLast();

private:
    friend class HistoryItem;
    friend class HistoryBlock;
    // Every change of the last message goes through here (see lastMsgVersion).
    void setLastMsgItem(HistoryItem *item) {
        if (_lastMsg == item) return;
        _lastMsg = item;
        ++_lastMsgVersion;
    }
    // The pending message left the registry: the chat's stored last message, built as the
    // chat list's last message.
    void takeStoredLastMessage();
    // Whether addUnseenMessage may leave the message's item unbuilt (see there).
    bool mayLeaveUnbuilt(const Xmpp::Message *message) const;
    // Where a new message goes: at the bottom; after `*prev` among the loaded items; first of
    // them (the top is loaded); or nowhere yet, above the loaded items, where an older page
    // brings it. A message the service numbered below a loaded message stands in the order
    // of time and number, every other one at the bottom.
    enum class Place { Bottom, After, Top, Above };
    Place placeOf(const Xmpp::Message *message, HistoryItem **prev) const;
    // Puts the detached item after `prev` (first of all when null), with the day separators
    // its day asks for.
    void insertInOrder(HistoryItem *item, HistoryItem *prev);
    // Inserts the item at (block, index), moving what follows down.
    void insertIntoBlock(int blockIndex, int itemIndex, HistoryItem *item);
    // The overview index of the kind takes the item at its place among the loaded ones.
    void addToOverviewInOrder(HistoryItem *item, MediaOverviewType kind);
    void notifyOverview(int kind);
    void dlgUpdatedIfShown();
    void destroyUnreadBar();
    // The overview kind of an item, OverviewCount for none.
    static MediaOverviewType overviewKindOf(const HistoryItem *item);
    // Items of the slice that sit in this history's blocks leave them first.
    void detachSliceItems(const QVector<QString> &uids);
    // A block of the slice's items, oldest first, appended after `prev`; null when none.
    HistoryBlock *sliceBlock(const QVector<QString> &uids, HistoryItem *prev, HistoryItem **last);
    // Appends a day separator for the date to the block, laid out when there is a width;
    // returns the height it added to the block (the caller settles the history's).
    int appendDaySeparator(HistoryBlock *block, const QDateTime &date);
    // A block holding a day separator for the date, laid out at the width (also at 0 when
    // `always`).
    HistoryBlock *dateBlock(const QDateTime &date, bool always);

    Histories *_histories = nullptr;
    QString _peerName;
    QList<HistoryBlock *> _blocks;
    int _width = 0;
    int _height = 0;
    int _unreadCount = 0;
    qint64 _boxReadBefore = 0;
    bool _oldLoaded = false;
    bool _newLoaded = true;
    QString _draft;
    QString _draftToUid;
    MessageCursor _draftCursor;
    bool _draftPreviewCancelled = false;
    int _lastWidth = 0;
    int _lastScrollTop = INT_MAX;
    QString _lastShowAtMsgUid;
    bool _mute = false;
    Xmpp::Peer *_peer = nullptr;
    HistoryItem *_lastMsg = nullptr;
    quint64 _lastMsgVersion = 0;
    // The newest message addUnseenMessage took, its item not built yet (then newer than
    // _lastMsg), its time and whether it is a message (not tips) for the read mark.
    QString _unseenLast;
    qint64 _unseenLastTime = 0;
    bool _unseenLastIsMessage = false;
    QDateTime _lastMsgDate;
    mutable HistoryItem *_textCachedFor = nullptr;
    Text _lastItemTextCache;
    HistoryItem *_showFrom = nullptr;
    HistoryUnreadBar *_unreadBar = nullptr;
    QMap<QChar, DialogRow *> _dialogs;
    quint64 _posInDialogs = 0;
    QStringList _overview[OverviewCount];
    QSet<QString> _overviewIds[OverviewCount];
    int _overviewCount[OverviewCount] = {-1, -1, -1, -1, -1, -1};
};

class Histories : public App::HistoryRegistry {
public:
    Histories() = default;
    // Clears, then resets both totals and the incoming-call mark.
    ~Histories() override;
    Histories(const Histories &) = delete;
    Histories &operator=(const Histories &) = delete;

    History *find(const QString &peer) override;
    History *findOrInsert(const QString &peer, int unreadCount) override;
    // Deletes the peer's history; nothing for a name without one.
    void remove(const QString &peer);
    // Detached items go, every history is deleted, then every item and media record; the
    // totals stay.
    void clear() override;
    void touchHistory(const QString &peer) override;
    void itemReplaced(History *history, HistoryItem *old, HistoryItem *now) override;
    HistoryItem *addNewMessage(Xmpp::Message *message, NewMessageType type);
    // History::addUnseenMessage in the message's history (made when missing); the history,
    // or null when the message did not go into it. A message left waiting is settled on a
    // queued call on this thread: posted events of normal priority come before the window's
    // repaint (posted at low priority), so the row is painted with it.
    History *addUnseenMessage(Xmpp::Message *message);
    // Settles every history's waiting message now (what the queued call does).
    void settleUnseen();
    // The history of the peer has a message waiting: settled by the queued call, posted
    // once for every history that waits meanwhile.
    void settleLater(const QString &peer);

    QString itemUuid(const HistoryItem *item) const override { return item->uuid(); }
    History *itemHistory(const HistoryItem *item) const override {
        return const_cast<HistoryItem *>(item)->history();
    }
    bool itemInBlock(const HistoryItem *item) const override { return item->block(); }
    int itemType(const HistoryItem *item) const override { return item->type(); }
    QString itemFromName(const HistoryItem *item) const override;
    void deleteItem(HistoryItem *item) override { delete item; }

    int unreadFull() const override { return unreadTotal; }
    int unreadMuted() const override { return unreadMutedTotal; }
    bool callRinging() const override { return incomingCall; }

    int unreadTotal = 0;
    int unreadMutedTotal = 0;
    bool incomingCall = false;

private:
    QHash<QString, History *> _map;
    // The histories with a message waiting, by peer name (a history removed meanwhile is
    // not found again), and the queued call's receiver: freed with the registry, it takes a
    // call still queued with it.
    QSet<QString> _unseen;
    QObject _settler;
    bool _settlePosted = false;
};

namespace App {
// The registered registry of histories when it is the history layer's own, else null.
Histories *histories();
} // namespace App
