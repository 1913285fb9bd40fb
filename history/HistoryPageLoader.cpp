#include "history/HistoryPageLoader.h"

#include "core/logs.h"
#include "core/settings.h"
#include "files/DataTasks.h"
#include "history/History.h"
#include "history/HistoryListTraffic.h"
#include "session/login/sessionstate.h"
#include "session/peer/Peer.h"

#include <algorithm>

HistoryPageListener::~HistoryPageListener() = default;

HistoryPageLoader::Request HistoryPageLoader::request(Page page, const History *history) {
    switch (page) {
    case Page::First: {
        const Xmpp::Peer *peer = history->getPeer();
        return {peer ? peer->lastMessage() : QString(), 0, kPageSize};
    }
    case Page::Older: return {history->oldestMsgOrTipsUUId(), 0, kPageSize};
    case Page::Newer: return {history->newestMsgOrTipsUUId(), -kPageSize, kPageSize};
    }
    return {};
}

HistoryPageLoader::HistoryPageLoader(History *history, HistoryPageListener *listener,
                                     QObject *parent)
    : QObject(parent), _history(history), _listener(listener), _taskQueue(this, kQueueIdleStopMs) {}

HistoryPageLoader::~HistoryPageLoader() {
    // A result finished while the members go must find no owner.
    revokeCallbacks();
}

bool HistoryPageLoader::canLoad(Page page) const {
    if (!_history || !_history->getPeer() || pending(page)) return false;
    return cSecurityMode() || _history->peerName() == Xmpp::customerServer();
}

TaskId HistoryPageLoader::queue(Page page,
                                void (HistoryPageLoader::*handler)(QString, QVector<QString>,
                                                                   void *)) {
    const Request r = request(page, _history);
    return _taskQueue.addTask(new MessageLoadTask(_history->peerName(), r.start, r.offset, r.count,
                                                  resultCallback(handler)));
}

bool HistoryPageLoader::loadFirst() {
    if (!canLoad(Page::First)) return false;
    _history->clear(true);
    _history->setOldLoaded(false);
    _firstMessageTold = false;
    _firstLoadTask = queue(Page::First, &HistoryPageLoader::firstLoadedMessages);
    return true;
}

bool HistoryPageLoader::loadOlder() {
    if (!canLoad(Page::Older)) return false;
    // A list that shows nothing has no oldest item to page back from: once the chat holds
    // a message (older history pulled into an empty chat), its first page is read again.
    if (!_history->loadedAtTop() && !pending(Page::First) &&
        _history->oldestMsgOrTipsUUId().isEmpty()) {
        const Xmpp::Peer *peer = _history->getPeer();
        if (peer && !peer->lastMessage().isEmpty()) return loadFirst();
    }
    if (_history->loadedAtTop()) {
        // What the service is asked for, and where the history has no more to ask (its first
        // message shown), in the log: where a person scrolled to.
        const int lowest = _history->minMsgSeqNo();
        const bool asked =
            historyListTraffic()->fetchOlder(_history->peerName(), lowest, kServerPullSize);
        if (asked) {
            LOG_I(QStringLiteral("older history of %1 asked below %2")
                      .arg(_history->peerName())
                      .arg(lowest));
        } else if (!_firstMessageTold && lowest > 0 &&
                   lowest <= std::max(1, _history->getPeer()->firstSeqNo())) {
            _firstMessageTold = true;
            LOG_I(QStringLiteral("history of %1 loaded to its first message")
                      .arg(_history->peerName()));
        }
        return asked;
    }
    _olderLoadTask = queue(Page::Older, &HistoryPageLoader::preLoadedMessagesAtFont);
    return true;
}

bool HistoryPageLoader::loadNewer() {
    if (!canLoad(Page::Newer) || _history->loadedAtBottom()) return false;
    _newerLoadTask = queue(Page::Newer, &HistoryPageLoader::preLoadedMessagesAtBack);
    return true;
}

TaskId HistoryPageLoader::pending(Page page) const {
    switch (page) {
    case Page::First: return _firstLoadTask;
    case Page::Older: return _olderLoadTask;
    case Page::Newer: return _newerLoadTask;
    }
    return nullptr;
}

bool HistoryPageLoader::mergeOlder(History *history, const QString &peer,
                                   const QVector<QString> &uids) {
    if (!history || peer != history->peerName()) return false;
    history->addOlderSlice(uids);
    return true;
}

bool HistoryPageLoader::mergeNewer(History *history, const QString &peer,
                                   const QVector<QString> &uids) {
    if (!history || peer != history->peerName()) return false;
    // A page holds the newest loaded message again: a page of nothing but loaded messages is
    // the bottom (else the list would ask for the same page on every scroll), and merging it
    // would only pull the loaded items out of their blocks to put them back.
    bool addsNothing = !uids.isEmpty();
    for (const QString &uid : uids) {
        if (!uid.isEmpty() && history->isReadyFor(uid)) continue;
        addsNothing = false;
        break;
    }
    if (addsNothing) {
        history->setNewLoaded(true);
    } else {
        history->addNewerSlice(uids);
    }
    return true;
}

bool HistoryPageLoader::accept(TaskId *pending, void *taskId, bool dropAll) {
    if (!_history || dropAll) {
        *pending = nullptr;
        return false;
    }
    if (*pending != taskId) return false;
    *pending = nullptr;
    return _listener;
}

void HistoryPageLoader::firstLoadedMessages(QString peer, QVector<QString> uids, void *taskId) {
    if (accept(&_firstLoadTask, taskId, false)) _listener->firstPageLoaded(peer, uids);
}

// Older and newer pages asked before a first page was restarted belong to the old list.
void HistoryPageLoader::preLoadedMessagesAtFont(QString peer, QVector<QString> uids, void *taskId) {
    if (accept(&_olderLoadTask, taskId, _firstLoadTask)) _listener->olderPageLoaded(peer, uids);
}

void HistoryPageLoader::preLoadedMessagesAtBack(QString peer, QVector<QString> uids, void *taskId) {
    if (accept(&_newerLoadTask, taskId, _firstLoadTask)) _listener->newerPageLoaded(peer, uids);
}
