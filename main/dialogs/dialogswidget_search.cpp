// The searches behind the chat-list column's filter: stored messages on the column's task
// queue, people and groups, channels and bots on the server, their caches and paging.

#include "main/dialogs/dialogswidget.h"

#include "app/apputils.h"
#include "core/settings.h"
#include "files/DataTasks.h"
#include "main/dialogs/addresspage.h"
#include "main/dialogs/dialogshost.h"
#include "main/dialogs/dialogsinner.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "ui/inputs/flatinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

namespace {

// Whether the text is a number the user search skips: digits only, read as an unsigned 64-bit
// number at most 999; digits beyond that number's range read as 0.
bool skipsUserSearch(const QString &q) {
    // Leading zeros don't count: "0042" reads as 42 and is skipped, while "1000" is above 999 and
    // goes to the server.
    if (!App::isNumberOnly(q)) return false;
    bool ok = false;
    const qulonglong value = q.toULongLong(&ok);
    return (ok ? value : 0) <= 999;
}

// The result borrows its pointers, so the caller must keep the references alive for as long as it
// uses them.
QVector<Xmpp::Peer *> plain(const Xmpp::PeerRefs &refs) {
    QVector<Xmpp::Peer *> result;
    result.reserve(refs.size());
    for (const auto &ref : refs) result.append(ref.data());
    return result;
}

} // namespace

// Unforced changes are dropped while the column slides in; callers that must have the layout and
// caches follow the text at once pass force.
void DialogsWidget::onFilterUpdate(bool force) {
    if (_a_show.animating() && !force) return;
    const QString text = _filter->getLastText();
    // A Return waits for the search of the text it was pressed on, not of another.
    if (text.trimmed() != _chooseWhenFound) _chooseWhenFound.clear();
    // The gap is the small padding while the switch row is hidden and the row's height while it
    // shows, so it has to change together with setSwitcherShown.
    int gap = st::dlgFilterPadding;
    if (addressShown()) {
        if (_address) _address->updateFilter(text);
        if (text.isEmpty()) gap = st::dialogSwitcherHeight;
        setSwitcherShown(text.isEmpty());
    } else {
        _inner->onFilterUpdate(text, false);
        // The state is read after the list has taken the text, because that update decides whether
        // it still shows plain chats.
        const bool plainList = _inner->state() == DialogsInner::ChatsState;
        if (plainList) gap = st::dialogSwitcherHeight;
        setSwitcherShown(plainList);
    }
    placeScroll(gap);
    // Clearing _searchQuery matters beyond the cache: onSearchMessages skips a text equal to it,
    // so typing the same word again after emptying the filter would otherwise start no search.
    if (text.isEmpty()) {
        _messageCache.clear();
        _searchQueries.clear();
        _searchQuery.clear();
        _cancelSearch->hide();
    } else if (_cancelSearch->isHidden()) {
        _cancelSearch->show();
    }
    // With the limit of 4, cutting "anna" to "ann" drops the cached people and the ids that lead
    // to them. A people answer still awaited is then shown but no longer cached.
    if (text.size() < kPeopleCacheMin) {
        _peopleCache.clear();
        _peopleQueries.clear();
        _peopleQuery.clear();
    }
}

// The caches are tried at once; unless they answer both messages and people, the delay starts
// over, so the full search waits for a pause in typing.
void DialogsWidget::onNeedSearchMessages() {
    if (!onSearchMessages(true)) _searchTimer.start(kSearchDelayMs);
}

// With searchCache set this only reads the caches and sends nothing; without it, searches start
// for a text that differs from the last one searched. True means that nothing is left to search
// for.
bool DialogsWidget::onSearchMessages(bool searchCache) {
    const QString q = _filter->getLastText().trimmed();
    if (q.isEmpty()) {
        // With no task or request id awaited, answers still on their way no longer match and are
        // not shown.
        _searchTaskId = nullptr;
        _usersRequest.clear();
        _groupsRequest.clear();
        return true;
    }
    const QString inPeer = _searchInPeer ? _searchInPeer->name() : QString();
    bool cacheAnswered = false;
    if (searchCache) {
        const auto cached = _messageCache.constFind(q);
        if (cached != _messageCache.cend()) {
            _searchQuery = q;
            _searchFull = false;
            // The cached page is delivered below with a null task, which searchReceived accepts
            // only while no task is awaited. This also drops the page of any search still running.
            _searchTaskId = nullptr;
            // The cached uids that the registry still holds; the total that page had.
            QVector<Xmpp::Message *> messages;
            if (Xmpp::Messages *registry = Xmpp::messageData())
                for (const QString &uid : cached->uids)
                    if (Xmpp::Message *m = registry->message(uid)) messages.append(m);
            searchReceived(true, cached->total, messages, nullptr);
        }
    } else if (_searchQuery != q) {
        _searchQuery = q;
        _searchFull = false;
        const TaskId id =
            _queue.addTask(new MessageSearchTask(_searchQuery, inPeer, QString(), kSearchPage,
                                                 resultCallback(&DialogsWidget::searchReceived)));
        // Replacing the awaited id makes an earlier search's page stale for the list. The map
        // entry still ties each first page to its own query, so an overtaken one can be cached
        // under the right text.
        _searchTaskId = id;
        _searchQueries.insert(id, q);
    }
    // Inside one peer's messages people, groups, channels and bots are not searched.
    if (!_searchInPeer) {
        if (searchCache) {
            const auto cached = _peopleCache.constFind(q);
            if (cached != _peopleCache.cend()) {
                _peopleQuery = q;
                // Answers still under way would otherwise be added to the cached people.
                _usersRequest.clear();
                _groupsRequest.clear();
                peersSearchedReceived(*cached, QString());
                _peopleAnswered = true;
                cacheAnswered = true;
            }
        } else if (_peopleQuery != q) {
            _peopleQuery = q;
            _peopleAnswered = false;
            _usersRequest.clear();
            // A skipped user search leaves _usersRequest empty, which peersSearchedReceived takes
            // as that half being done, so the groups answer alone completes the pair.
            if (!skipsUserSearch(q)) {
                _usersRequest = dialogsSearchRequests().users(_peopleQuery);
                if (!_usersRequest.isEmpty()) _peopleQueries.insert(_usersRequest, _peopleQuery);
            }
            _groupsRequest = dialogsSearchRequests().groups(_peopleQuery);
            if (!_groupsRequest.isEmpty()) _peopleQueries.insert(_groupsRequest, _peopleQuery);
            _channelQuery = q;
            _botQuery = q;
            // One character is too short for channels and bots: the old rows go, and the cleared
            // ids keep late answers from bringing them back.
            if (q.size() < 2) {
                _inner->clearChannelsSearchedResult();
                _inner->clearBotsSearchedResult();
                _channelRequest.clear();
                _botRequest.clear();
            } else {
                _channelRequest = dialogsSearchRequests().channels(_channelQuery, false);
                _botRequest = dialogsSearchRequests().bots(_botQuery, false);
            }
        }
    }
    // A people-cache hit answers the people at once; the stored messages still need their
    // search unless the message cache answered them too.
    return cacheAnswered && _messageCache.contains(q);
}

void DialogsWidget::searchReceived(bool fromStart, int total, QVector<Xmpp::Message *> messages,
                                   void *task) {
    const DialogsInner::State state = _inner->state();
    // Caching comes before the check for the awaited task, so a first page overtaken by further
    // typing is still kept for its own query. Later pages and cache hits, which pass a null task,
    // are not stored.
    if (fromStart && task &&
        (state == DialogsInner::FilterState || state == DialogsInner::FoundState)) {
        const auto query = _searchQueries.find(task);
        if (query != _searchQueries.end()) {
            CachedMessages &entry = _messageCache[query.value()];
            entry.uids.clear();
            for (Xmpp::Message *m : messages)
                if (m) entry.uids.append(m->uniqueId());
            entry.total = total;
            _searchQueries.erase(query);
        }
    }
    if (task != _searchTaskId) return;
    _inner->searchReceived(messages, fromStart, total);
    // An empty page marks the end of the results and stops onSearchMore until a new query resets
    // the flag.
    if (messages.isEmpty()) _searchFull = true;
    // This must come before onListScroll, since onSearchMore refuses to start while a task is
    // awaited.
    _searchTaskId = nullptr;
    onListScroll();
    if (!_chooseWhenFound.isEmpty()) {
        const bool same = _chooseWhenFound == _searchQuery;
        // The waiting Return is used up whether or not the query still matches, so it opens a row
        // at most once.
        _chooseWhenFound.clear();
        const DialogsInner::State now = _inner->state();
        if (same && (now == DialogsInner::FilterState || now == DialogsInner::FoundState)) {
            _inner->selectSkip(1);
            _inner->choosePeer();
        }
    }
}

void DialogsWidget::onListScroll() {
    const int top = _scroll->scrollTop();
    _inner->loadPeerPhotos(top);
    if (_inner->state() != DialogsInner::FoundState) return;
    const int counted =
        _inner->searchList().size() + _inner->filteredList().size() + _inner->peopleList().size();
    // The next page is asked for within three view heights of the end. With 100 rows of 60 pixels
    // and a view of 500, that is beyond 6000 - 1500 = 4500. For a short list the limit is
    // negative, so pages follow one another until the view is well filled or the results end.
    if (top > counted * st::dlgHeight - 3 * _scroll->height()) onSearchMore(_inner->lastSearchId());
}

void DialogsWidget::onSearchMore(const QString &offsetUid) {
    // One page at a time: the offset is the last uid shown, so a second task started now would
    // read the same page again.
    if (_searchTaskId || _searchFull) return;
    const TaskId id = _queue.addTask(new MessageSearchTask(
        _searchQuery, _searchInPeer ? _searchInPeer->name() : QString(), offsetUid, kSearchPage,
        resultCallback(&DialogsWidget::searchReceived)));
    _searchTaskId = id;
    // An empty offset asks for the first page, and only first pages are cached by query.
    if (offsetUid.isEmpty()) _searchQueries.insert(id, _searchQuery);
}

void DialogsWidget::onPeersSearched(QString id, Xmpp::XmppResult result, Xmpp::PeerRefs peers) {
    if (result == Xmpp::XmppResultSuccess) {
        // A failed request only gives up its id, so the other answer of the pair then counts as
        // the last one.
        peersSearchedReceived(peers, id);
    } else if (id == _usersRequest) {
        _usersRequest.clear();
    } else if (id == _groupsRequest) {
        _groupsRequest.clear();
    }
}

void DialogsWidget::onGroupsSearched(QString id, Xmpp::XmppResult result,
                                     QVector<Xmpp::Peer *> groups) {
    // Found groups live in the peer registry: held here without ownership.
    Xmpp::PeerRefs refs;
    // The empty deleter lets groups share the list type of found users without the last reference
    // freeing an object the registry owns.
    for (Xmpp::Peer *group : groups)
        if (group) refs.append(Xmpp::PeerRefs::value_type(group, [](Xmpp::Peer *) {}));
    onPeersSearched(id, result, refs);
}

void DialogsWidget::showPeople(const Xmpp::PeerRefs &peers, bool clearFirst) {
    if (clearFirst) _shownPeople.clear();
    _shownPeople += peers;
    _inner->peersSearchedReceived(_peopleQuery, plain(peers), clearFirst);
}

void DialogsWidget::peersSearchedReceived(const Xmpp::PeerRefs &peers, const QString &id) {
    // An empty id marks a cache hit: it holds both halves already, so it replaces the list and
    // nothing more is awaited.
    if (id.isEmpty()) {
        showPeople(peers, true);
        _usersRequest.clear();
        _groupsRequest.clear();
        onListScroll();
        return;
    }
    bool otherDone = false;
    if (id == _usersRequest || id == _groupsRequest) {
        const bool users = id == _usersRequest;
        // If users answer first, groups are still awaited and the list is replaced; when groups
        // follow, _usersRequest is empty and _peopleAnswered is set, so they are appended.
        otherDone = (users ? _groupsRequest : _usersRequest).isEmpty();
        // The first answer for a query replaces what an earlier query showed, also when it is
        // the only one of the pair that went out; the second adds to the first.
        showPeople(peers, !otherDone || !_peopleAnswered);
        _peopleAnswered = true;
        (users ? _usersRequest : _groupsRequest).clear();
        onListScroll();
    }
    const DialogsInner::State state = _inner->state();
    if ((state == DialogsInner::FilterState || state == DialogsInner::FoundState) &&
        _peopleQueries.contains(id)) {
        // The text comes from the request's own entry, not from the filter, which may have changed
        // since.
        const QString query = _peopleQueries.value(id);
        if (otherDone) {
            _peopleCache[query] += peers;
            _peopleQueries.remove(id);
        } else {
            _peopleCache[query] = peers;
        }
    }
}

void DialogsWidget::onSearchChannelResult(QString id, QString key, QStringList resultIDs,
                                          int errorcode, QString) {
    // The test for an empty id is needed because _channelRequest is empty when nothing is awaited,
    // and the two would match.
    if (id.isEmpty() || id != _channelRequest || key != _channelQuery) return;
    _channelRequest.clear();
    if (errorcode != 0) return;
    _inner->channelsSearchedReceived(_channelQuery, resultIDs);
    onListScroll();
}

void DialogsWidget::onSearchBotResult(QString id, QString key, QStringList resultIDs, int errorcode,
                                      QString) {
    if (id.isEmpty() || id != _botRequest || key != _botQuery) return;
    _botRequest.clear();
    if (errorcode != 0) return;
    _inner->botsSearchedReceived(_botQuery, resultIDs);
    onListScroll();
}

void DialogsWidget::searchMessages(const QString &query, Xmpp::Peer *inPeer) {
    // No peer given means the current scope stays, so it counts as the same.
    const bool samePeer = !inPeer || (_searchInPeer && _searchInPeer->name() == inPeer->name());
    if (_filter->getLastText() == query && samePeer) return;
    if (inPeer) {
        _searchInPeer = inPeer;
        _inner->searchInPeer(inPeer);
        // A new peer is a new search, even for the same text: what was found and cached for
        // the text in every chat is not this peer's.
        _searchQuery.clear();
        _messageCache.clear();
        _searchQueries.clear();
    }
    _filter->setText(query);
    _filter->updatePlaceholder();
    onFilterUpdate(true);
    _searchTimer.stop();
    onSearchMessages(false);
}

void DialogsWidget::searchInPeer(Xmpp::Peer *peer) {
    onCancelSearch();
    switchToDialog();
    _searchInPeer = peer;
    // The same text has to be searched again within the new peer, which an unchanged _searchQuery
    // would prevent.
    _searchQuery.clear();
    _inner->searchInPeer(peer);
    _inner->onFilterUpdate(_filter->getLastText(), true);
    onFilterUpdate(true);
    _filter->setFocus();
}

void DialogsWidget::leaveSearchInPeer(const QString &keptPeer) {
    if (!_searchInPeer || (!keptPeer.isEmpty() && _searchInPeer->name() == keptPeer)) return;
    _searchTaskId = nullptr;
    _searchInPeer = nullptr;
    _inner->searchInPeer(nullptr);
    _inner->clearFilter();
    _filter->setText(QString());
    _filter->updatePlaceholder();
    onFilterUpdate(false);
}

// Cancelling goes in two steps: with text in the filter only the text goes and the peer stays; a
// second call, with the filter empty, leaves the peer. The result tells whether there was anything
// to cancel.
bool DialogsWidget::onCancelSearch() {
    bool cleared = !_filter->getLastText().isEmpty();
    if (!addressShown()) {
        _searchTaskId = nullptr;
        if (_searchInPeer && !cleared) {
            if (!cWideMode() && _host)
                _host->choosePeer(_searchInPeer->name(), _searchInPeer->firstUnreadMessage());
            _searchInPeer = nullptr;
            _inner->searchInPeer(nullptr);
            cleared = true;
        }
        _inner->clearFilter();
    }
    _filter->setText(QString());
    _filter->updatePlaceholder();
    onFilterUpdate(false);
    return cleared;
}

void DialogsWidget::onCancel() {
    // After clearing text inside a peer's search the column stays open. When the call left the
    // peer instead, _searchInPeer is null by now and cancelled is emitted, unless a target chat is
    // being chosen.
    if (onCancelSearch() && (_searchInPeer || (_host && _host->selectingPeer(false)))) return;
    emit cancelled();
}

// Unlike onCancelSearch, this leaves the peer in one step, even with text in the filter.
void DialogsWidget::onCancelSearchInPeer() {
    switchToDialog();
    _searchTaskId = nullptr;
    const bool selecting = _host && _host->selectingPeer(false);
    if (_searchInPeer) {
        if (!cWideMode() && !selecting && _host)
            _host->choosePeer(_searchInPeer->name(), _searchInPeer->firstUnreadMessage());
        _searchInPeer = nullptr;
        _inner->searchInPeer(nullptr);
    }
    _inner->clearFilter();
    _filter->setText(QString());
    _filter->updatePlaceholder();
    onFilterUpdate(false);
    if (cWideMode() && !selecting) emit cancelled();
}

void DialogsWidget::onDialogMoved(int movedFrom, int movedTo) {
    const int top = _scroll->scrollTop();
    // A row that jumps from below the view's top edge to above it pushes the visible rows down by
    // one, so the scroll follows. With top 300 and rows of 60, a move from 600 to 0 scrolls to
    // 360; moves wholly above or below the edge change nothing.
    if (movedTo < top && top < movedFrom) _scroll->scrollToY(top + st::dlgHeight);
}
