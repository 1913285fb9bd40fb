#pragma once

// The pages of one open chat: the first page from the peer's last message, older pages from
// the oldest loaded message, newer ones from the newest, each read from the local store on the
// loader's own background queue, and older messages from the server once the store has none.
//
// At most one load of each kind is in flight; its task id pairs the result with the request
// still wanted, so a result whose id is not the pending one is dropped, and so is every older
// or newer page that arrives while a first page loads (the list was reset meanwhile). The
// queue is a member: when the list that owns the loader goes, pending loads go with it and no
// result reaches it.
//
// User-interface thread only.

#include "core/taskqueue.h"
#include "protocol/XmppResultHandler.h"

#include <QObject>
#include <QVector>

class History;

// The list that shows the pages; the loader tells it of every page it accepts.
class HistoryPageListener {
public:
    virtual ~HistoryPageListener();
    virtual void firstPageLoaded(const QString &peer, const QVector<QString> &uids) = 0;
    virtual void olderPageLoaded(const QString &peer, const QVector<QString> &uids) = 0;
    virtual void newerPageLoaded(const QString &peer, const QVector<QString> &uids) = 0;
};

class HistoryPageLoader : public QObject, public Xmpp::XmppCallBack {
    Q_OBJECT

public:
    enum class Page { First, Older, Newer };
    // Store pages hold this many uids; older messages come from the server this many at once.
    static constexpr int kPageSize = 50;
    static constexpr int kServerPullSize = 20;
    // The queue's worker ends after this much idle time.
    static constexpr int kQueueIdleStopMs = 10000;

    struct Request {
        QString start;
        int offset = 0;
        int count = 0;
        bool operator==(const Request &o) const {
            return start == o.start && offset == o.offset && count == o.count;
        }
    };
    // Where the store page of a kind starts, for the history as it is now.
    static Request request(Page page, const History *history);

    HistoryPageLoader(History *history, HistoryPageListener *listener, QObject *parent = nullptr);
    ~HistoryPageLoader() override;

    // The gate of every kind: a history whose peer exists, no load of the kind pending, and
    // security mode on or the chat being the customer-service one.
    bool canLoad(Page page) const;
    // The history is emptied (its last message kept), its top no longer counts as reached,
    // and the first page is queued. False when the gate is shut.
    bool loadFirst();
    // An older store page, or the server pull once the store's top was reached (no task id
    // then). False when the gate is shut or the pull could not run.
    bool loadOlder();
    // A newer store page unless the bottom was reached.
    bool loadNewer();

    TaskId pending(Page page) const;
    // No first page is loading.
    bool isActive() const { return !_firstLoadTask; }

    // The page merged into the history, when the history is the peer's: older pages go in
    // front, newer ones after (a newer page of only loaded messages marks the bottom); false
    // when the page was not the history's.
    static bool mergeOlder(History *history, const QString &peer, const QVector<QString> &uids);
    static bool mergeNewer(History *history, const QString &peer, const QVector<QString> &uids);

    // The queue's results (public so that the result handlers can reach them).
    void firstLoadedMessages(QString peer, QVector<QString> uids, void *taskId);
    void preLoadedMessagesAtFont(QString peer, QVector<QString> uids, void *taskId);
    void preLoadedMessagesAtBack(QString peer, QVector<QString> uids, void *taskId);

private:
    // Whether a result with the id is the one pending (which it clears): never without a
    // history or with `dropAll` (then the pending id is cleared too); true only with a
    // listener to tell.
    bool accept(TaskId *pending, void *taskId, bool dropAll);
    TaskId queue(Page page, void (HistoryPageLoader::*handler)(QString, QVector<QString>, void *));

    History *_history;
    HistoryPageListener *_listener;
    TaskQueue _taskQueue;
    TaskId _firstLoadTask = nullptr;
    TaskId _olderLoadTask = nullptr;
    TaskId _newerLoadTask = nullptr;
    // Whether the log told that the whole history is loaded, down to its first message.
    bool _firstMessageTold = false;
};
