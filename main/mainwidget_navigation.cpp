// The main content's pages: the chat screen, a profile page or a shared-files overview beside
// (wide mode) or instead of (narrow mode) the chat list, the slides between them, the back
// stack, and the group poll and review windows beside the main window.

#include "main/mainwidget.h"

#include "app/window.h"
#include "chat/HistoryHider.h"
#include "core/settings.h"
#include "main/mainpages.h"
#include "session/login/sessionstate.h"
#include "session/peer/Peer.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

namespace {

// Peers are compared by name and not by pointer, so two objects for one chat count as the same; a
// null peer matches nothing.
bool samePeer(Xmpp::Peer *a, const QString &name) { return a && a->name() == name; }

// The one poll window and the one review window, each with the mutex held around its test and
// replacement.
QPointer<MainGroupWindow> &voteBox() {
    // The QPointer turns null by itself when its window is destroyed, so a window that is gone
    // reads as none open and the next request makes a new one.
    static QPointer<MainGroupWindow> box2;
    return box2;
}
QPointer<MainGroupWindow> &reviewBox() {
    static QPointer<MainGroupWindow> boxReview;
    return boxReview;
}

// Matches the open window by group name alone: the same group brings the existing window forward
// without calling make, another group replaces it. The mutex is a plain QMutex held until return,
// so make must not ask for a window of the same kind, or the thread would block on itself.
template <typename Make>
void showGroupWindow(QMutex &mutex, QPointer<MainGroupWindow> &box, const QString &group,
                     Make make) {
    QMutexLocker lock(&mutex);
    if (box && box->groupName() == group) {
        if (box->isMinimized()) box->setWindowState(Qt::WindowActive);
        if (!box->isVisible()) box->setVisible(true);
        box->raise();
        return;
    }
    // deleteLater puts the destruction off until control returns to the event loop, so the old
    // window outlives this call while box already points to its successor.
    if (box) {
        box->close();
        box->deleteLater();
    }
    // A null result from make is tolerated: box is then empty, and the next request for any group
    // tries again.
    box = make();
    if (box) box->show();
}

} // namespace

Xmpp::Peer *MainWidget::historyPeer() const { return _history->peer(); }

Xmpp::Peer *MainWidget::profilePeer() const { return _profile ? _profile->peer() : nullptr; }

Xmpp::Peer *MainWidget::overviewPeer() const { return _overview ? _overview->peer() : nullptr; }

// Without an overview the answer is -1.
int64 MainWidget::overviewCategory() const { return _overview ? _overview->category() : -1; }

Xmpp::Peer *MainWidget::peer() const { return _overview ? _overview->peer() : _history->peer(); }

// While a profile or overview is open the chat screen has been emptied, so the chat kept by
// pushHistoryEntry answers instead; activeMsgUid follows the same rule, which keeps the two a
// matching pair.
Xmpp::Peer *MainWidget::activePeer() const {
    return _history->peer() ? _history->peer() : _peerInStack;
}

QString MainWidget::activeMsgUid() const {
    return _history->peer() ? _history->msgUid() : _msgInStack;
}

// A null row stands for the chat in _peerInStack, so this refreshes that chat's row in the list
// and does nothing when no chat is kept.
void MainWidget::dlgUpdated() { dlgUpdated(static_cast<DialogRow *>(nullptr)); }

void MainWidget::hideSettings() {
    if (_window) _window->hideSettings(false);
}

// The page must not be null, and the caller has to reset or replace its own member afterwards: the
// object still exists until the event loop runs, but must not be used again.
void MainWidget::dropPage(MainPage *page) {
    page->hide();
    page->clear();
    page->deleteLater();
}

// The row update is asked for twice because dlgUpdated reads _peerInStack: first for the chat kept
// until now, then for the new one. It has to run before the chat screen is emptied, or there would
// be no peer and message left to save.
void MainWidget::pushHistoryEntry() {
    dlgUpdated();
    _peerInStack = _history->peer();
    _msgInStack = _history->msgUid();
    dlgUpdated();
    _stack.push_back(new StackItemHistory(_peerInStack, _msgInStack, _history->replyReturns()));
}

void MainWidget::showDialogs() { showPeerHistory(QString(), QString(), false); }

// An empty peerId means no chat: narrow mode then shows the chat list, wide mode an empty chat
// area. Any open profile or overview is closed and the back stack emptied with it.
void MainWidget::showPeerHistory(const QString &peerId, const QString &msgUid, bool back) {
    hideSettings();
    if (!back) {
        // Only a stack of exactly one entry is considered. With chat A as the single entry,
        // opening A counts as going back; with a profile stacked above A it does not.
        const StackItem *only = _stack.size() == 1 ? _stack.top() : nullptr;
        // Reopening the chat the stack would return to counts as going back.
        if (peerId.isEmpty() || (only && only->type() == 0 && samePeer(only->peer, peerId))) {
            back = true;
        }
    }
    if (_window) _window->hideLayer(false);
    // The member is emptied before startHide runs, so code reached from there already finds no
    // hider.
    if (_hider) std::exchange(_hider, nullptr)->startHide();
    // A search in one chat ends when another chat opens (a message found in it keeps it).
    if (!peerId.isEmpty()) _dialogs->leaveSearchInPeer(peerId);

    const bool wide = cWideMode();
    QPixmap animCache, animTopBarCache;
    // Pictures for a slide are taken only when the visible column changes and no slide is running.
    // In wide mode, going from chat A to chat B with no page open takes none, so B appears at
    // once; leaving a profile takes them.
    if (!_a_show.animating() && ((_history->isHidden() && (_profile || _overview)) ||
                                 (!wide && (_history->isHidden() || peerId.isEmpty())))) {
        if (peerId.isEmpty()) {
            // Narrow mode: the chat list's rectangle, which is the whole width there.
            animCache =
                wide ? myGrab(this, QRect(_dialogsWidth, 0, width() - _dialogsWidth, height()))
                     : myGrab(this, QRect(0, 0, width(), height()));
        } else {
            animCache = grabInner();
        }
        if (!peerId.isEmpty() || wide) animTopBarCache = grabTopBar();
        _history->show();
    }
    const QString sideWith = _sideBar->sideBarWith();
    if (!sideWith.isEmpty() && sideWith != peerId) {
        _sideBar->clear();
        _sideBar->hide();
    }

    _history->showPeerHistory(peerId, msgUid);

    // The peer is read back from the chat screen, since a name that was asked for need not have
    // led to a chat with a name.
    const bool noPeer = !_history->peer() || _history->peer()->name().isEmpty();
    const bool onlyDialogs = noPeer && !wide;
    if (_profile || _overview) {
        if (_profile) dropPage(_profile);
        if (_overview) dropPage(_overview);
        _profile = nullptr;
        _overview = nullptr;
        // This has to come before _peerInStack is cleared, as dlgUpdated finds the row to refresh
        // through it.
        dlgUpdated();
        _peerInStack = nullptr;
        _msgInStack.clear();
        _stack.clear();
    }
    if (onlyDialogs) {
        _topBar->hide();
        _history->hide();
        _sideBar->hide();
        if (!_a_show.animating()) {
            _dialogs->show();
            if (!animCache.isNull()) _dialogs->animShow(animCache);
        }
    } else {
        if (noPeer) {
            _topBar->hide();
        } else {
            _topBar->show();
        }
        // Called directly to lay out the columns for the top bar just shown or hidden; resizeEvent
        // therefore has to cope with a null event.
        resizeEvent(nullptr);
        if (!wide && !_dialogs->isHidden()) _dialogs->hide();
        if (!_a_show.animating()) {
            if (_history->isHidden()) _history->show();
            if (!animCache.isNull()) {
                _history->animShow(animCache, animTopBarCache, back);
            } else if (_window) {
                // No slide is due, so focus is set from the event loop, after this call has
                // finished; with the window as context, the call is dropped if the window is
                // destroyed first.
                QTimer::singleShot(0, _window, &TWindow::setInnerFocus);
            }
        }
    }
    if (!_dialogs->isHidden()) {
        if (!back) _dialogs->scrollToPeer(peerId, msgUid);
        _dialogs->update();
    }
    updateMediaTypeOwner();
    updateBackButton();
}

void MainWidget::showPeerProfile(Xmpp::Peer *peer, bool back, int lastScrollTop, bool fromRequest) {
    hideSettings();
    if (!peer) return;
    // A profile already open for this peer stays as it is, and the given scroll position is not
    // applied.
    if (_profile && samePeer(_profile->peer(), peer->name())) return;
    if (peer->name() == Xmpp::selfName()) {
        if (_window) _window->showSettings();
        return;
    }
    // Both pictures show the old content, so they are taken before any page is dropped or created.
    const QPixmap animCache = grabInner(), animTopBarCache = grabTopBar();
    if (!back && !_overview && !_profile) pushHistoryEntry();
    if (_overview) {
        dropPage(_overview);
        _overview = nullptr;
    }
    if (_profile) dropPage(_profile);
    _profile = mainPages()->createProfile(this, peer, fromRequest);
    _topBar->show();
    resizeEvent(nullptr);
    _profile->animShow(animCache, animTopBarCache, back, lastScrollTop);

    _history->animStop();
    // Emptying the chat screen makes its peer null, from which point activePeer and activeMsgUid
    // answer from the kept chat.
    _history->showPeerHistory(QString(), QString());
    _history->hide();
    _sideBar->clear();
    _sideBar->hide();
    // The narrow layout has room for one column: the page takes the chat list's place, as an
    // overview does (opened from the list, the profile stayed under it, its top bar hidden).
    if (!cWideMode()) _dialogs->hide();
    orderWidgets();
    updateMediaTypeOwner();
    updateBackButton();
}

void MainWidget::showMediaOverview(Xmpp::Peer *peer, MediaOverviewType type, int64 category,
                                   bool back, int lastScrollTop) {
    hideSettings();
    if (!peer) return;
    if (_overview && samePeer(_overview->peer(), peer->name())) {
        if (_overview->type() != type) {
            _overview->switchType(type);
        } else if (type == OverviewSongs) {
            // Asking again for the open songs overview closes it.
            showBackFromStack();
        }
        return;
    }
    QPixmap animCache, animTopBarCache;
    // In wide mode with no page and no chat there is nothing to slide away from; the pictures stay
    // null and the overview is shown through fastShow below.
    if (!_a_show.animating() && (!cWideMode() || _profile || _overview || _history->peer())) {
        animCache = grabInner();
        animTopBarCache = grabTopBar();
    }
    // What is on screen is stacked only on the way forward. Stacking it while going back would
    // make the next step back return to the page just left.
    if (!back) {
        if (_overview) {
            _stack.push_back(new StackItemOverview(_overview->peer(), _overview->type(),
                                                   _overview->category(), _overview->lastWidth(),
                                                   _overview->lastScrollTop()));
        } else if (_profile) {
            _stack.push_back(new StackItemProfile(_profile->peer(), _profile->lastScrollTop()));
        } else if (_history->peer()) {
            pushHistoryEntry();
        }
    }
    if (_overview) dropPage(_overview);
    if (_profile) {
        dropPage(_profile);
        _profile = nullptr;
    }
    // Category -3 is kept for any peer; otherwise the user's own chat is forced to 1. So 5 becomes
    // 1 for oneself and stays 5 for others.
    const int64 shown = category == -3 ? -3 : (peer->isSelf() ? 1 : category);
    _overview = mainPages()->createOverview(this, peer, type, shown);
    // A zero mask makes mediaTypeSwitch answer false, so the previous overview's types do not
    // carry over to this one.
    _mediaTypeMask = 0;
    _topBar->show();
    resizeEvent(nullptr);
    if (!animCache.isNull()) {
        _overview->animShow(animCache, animTopBarCache, back, lastScrollTop);
    } else {
        _overview->fastShow(back, lastScrollTop);
    }

    _history->animStop();
    _history->showPeerHistory(QString(), QString());
    _history->hide();
    _sideBar->clear();
    _sideBar->hide();
    if (!cWideMode()) _dialogs->hide();
    orderWidgets();
    updateMediaTypeOwner();
    updateBackButton();
}

void MainWidget::showBackFromStack() {
    // While a target is being chosen, the stack is left untouched.
    if (selectingPeer(false)) return;
    if (_stack.isEmpty()) {
        showDialogs();
        if (_window) QTimer::singleShot(0, _window, &TWindow::setInnerFocus);
        return;
    }
    // The entry is ours until this call ends: reopening a chat clears the stack meanwhile.
    const std::unique_ptr<StackItem> item = _stack.takeLast();
    switch (item->type()) {
    case 0: {
        const auto *entry = static_cast<const StackItemHistory *>(item.get());
        // The chat reopens at the message kept for it, before the kept one moves down the stack.
        const QString msgUid = activeMsgUid();
        dlgUpdated();
        _peerInStack = nullptr;
        _msgInStack.clear();
        // Searches from the top down for the nearest chat still stacked, passing over profiles and
        // overviews; if there is none, the kept chat stays empty.
        for (int i = _stack.size(); i > 0;) {
            if (_stack.at(--i)->type() == 0) {
                const auto *below = static_cast<const StackItemHistory *>(_stack.at(i));
                _peerInStack = below->peer;
                _msgInStack = below->msgUid;
                dlgUpdated();
                break;
            }
        }
        if (entry->peer && !entry->peer->name().isEmpty()) {
            const QString name = entry->peer->name();
            showPeerHistory(name, msgUid, true);
            _history->setReplyReturns(name, entry->replyReturns);
        } else {
            showPeerHistory(QString(), QString(), false);
        }
        break;
    }
    case 1: {
        const auto *entry = static_cast<const StackItemProfile *>(item.get());
        // Passing true for back keeps the page being left off the stack.
        showPeerProfile(entry->peer, true, entry->lastScrollTop, false);
        break;
    }
    case 2: {
        const auto *entry = static_cast<const StackItemOverview *>(item.get());
        showMediaOverview(entry->peer, entry->mediaType, entry->category, true,
                          entry->lastScrollTop);
        break;
    }
    default: break;
    }
}

void MainWidget::showGroupVote(const QString &group, uint64 pollId) {
    // Polls and reviews each have their own mutex, so opening one kind does not wait for the
    // other.
    static QMutex mutex;
    showGroupWindow(mutex, voteBox(), group,
                    [&] { return mainPages()->createGroupVote(group, pollId); });
}

void MainWidget::showGroupReview(const QString &group, uint64 reviewId) {
    static QMutex mutexReview;
    showGroupWindow(mutexReview, reviewBox(), group,
                    [&] { return mainPages()->createGroupReview(group, reviewId); });
}

MainGroupWindow *MainWidget::groupVoteWindow() { return voteBox().data(); }

MainGroupWindow *MainWidget::groupReviewWindow() { return reviewBox().data(); }
