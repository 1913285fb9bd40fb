// What the chat list, the chat screen and the overview tell each other: they never call one
// another, so every change that concerns more than one of them comes here and goes on to each
// view it concerns.

#include "main/mainwidget.h"

#include "app/ItemRegistry.h"
#include "app/window.h"
#include "chat/HistoryHider.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "history/ItemAnimations.h"
#include "main/dialogs/dialogrow.h"
#include "main/mainpages.h"
#include "session/peer/Peer.h"

#include <QMimeData>

#include <utility>

namespace {

bool sameName(const Xmpp::Peer *peer, const QString &name) { return peer && peer->name() == name; }

// Gives an empty name for a null item or one without a history, so callers can compare without
// testing first.
QString itemPeerName(const HistoryItem *item) {
    const History *history = item ? item->history() : nullptr;
    return history ? history->peerName() : QString();
}

} // namespace

// The chat list is told of each removal, the chat screen and the overview only if they show the
// item's chat. With overviewToo false the overview is left out, even when it shows that chat.
void MainWidget::itemRemoved(HistoryItem *item, bool overviewToo) {
    _dialogs->itemRemoved(item);
    const QString peerName = itemPeerName(item);
    if (sameName(_history->peer(), peerName)) _history->itemRemoved(item);
    if (overviewToo && _overview && sameName(_overview->peer(), peerName)) {
        _overview->itemRemoved(item);
    }
    itemRemovedGif(item);
    // A message waiting to be forwarded is gone from the set, and from the bar's texts.
    if (item && _toForward.remove(item->uuid())) updateForwardingTexts();
}

void MainWidget::itemReplaced(HistoryItem *oldItem, HistoryItem *newItem) {
    _dialogs->itemReplaced(oldItem, newItem);
    if (sameName(_history->peer(), itemPeerName(newItem))) {
        _history->itemReplaced(oldItem, newItem);
    }
    itemReplacedGif(oldItem, newItem);
}

// The chat screen and an open overview get the peer's name along with the item and are told
// whichever chat they show, unlike in itemRemoved, where the names are compared here first.
void MainWidget::msgUpdated(const QString &peer, const HistoryItem *item) {
    if (!item) return;
    _history->msgUpdated(peer, item);
    const History *history = item->history();
    // Only the last message shows in a chat's row.
    if (history && !history->getDialogs().isEmpty() && history->getLastMsg() == item) {
        _dialogs->dlgUpdated(history->getDialogs().value(QChar(0)));
    }
    if (_overview) _overview->msgUpdated(peer, item);
}

void MainWidget::newUnreadMsg(History *history, HistoryItem *item) {
    _history->newUnreadMsg(history, item);
}

void MainWidget::historyCleared(History *history) { _history->historyCleared(history); }

void MainWidget::historyWasRead() { _history->historyWasRead(true); }

void MainWidget::windowShown() { _history->windowShown(); }

void MainWidget::updateReplyTo() { _history->updateReplyTo(true); }

void MainWidget::pushReplyReturn(HistoryItem *item) { _history->pushReplyReturn(item); }

uint64 MainWidget::animActiveTime(const QString &uid) const {
    return _history->animActiveTime(uid);
}

void MainWidget::stopAnimActive() { _history->stopAnimActive(); }

// An open overview takes the place of the chat screen, so only the one in use is told.
void MainWidget::updateAfterDrag() {
    if (_overview) {
        _overview->updateAfterDrag();
    } else {
        _history->updateAfterDrag();
    }
}

QRect MainWidget::historyRect() const {
    // The chat screen gives the rectangle in its own coordinates; adding its position turns it
    // into those of its parent.
    return _history->historyRect().translated(_history->pos());
}

void MainWidget::contactsReceived() { _history->contactsReceived(); }

// With no row given, the chat kept in _peerInStack is refreshed at its kept message. Code that
// changes the kept chat therefore calls this before the change for the old row and after it for
// the new one.
void MainWidget::dlgUpdated(DialogRow *row) {
    if (row) {
        _dialogs->dlgUpdated(row);
    } else if (_peerInStack) {
        dlgUpdatedByUid(App::history(_peerInStack->name()), _msgInStack);
    }
}

void MainWidget::dlgUpdatedByUid(History *history, const QString &uid) {
    if (history) _dialogs->dlgUpdatedByUid(history, uid);
}

// While a target is being chosen, a click on a chat offers it as that target and the open chat
// stays; otherwise the chat opens as a step forward.
void MainWidget::choosePeer(const QString &peerName, const QString &msgUid) {
    if (selectingPeer(false)) {
        offerPeer(peerName);
        return;
    }
    if (_window) _window->hideSettings(false);
    showPeerHistory(peerName, msgUid, false);
}

void MainWidget::peerBefore(const Xmpp::Peer *inPeer, const QString &inMsgUid, Xmpp::Peer *&outPeer,
                            QString &outMsgUid) const {
    // Keys step through chats only while no target is being chosen.
    if (selectingPeer(false)) {
        // Both results are cleared, so the caller does not go on with values left from an earlier
        // call.
        outPeer = nullptr;
        outMsgUid.clear();
        return;
    }
    _dialogs->peerBefore(inPeer, inMsgUid, outPeer, outMsgUid);
}

void MainWidget::peerAfter(const Xmpp::Peer *inPeer, const QString &inMsgUid, Xmpp::Peer *&outPeer,
                           QString &outMsgUid) const {
    if (selectingPeer(false)) {
        outPeer = nullptr;
        outMsgUid.clear();
        return;
    }
    _dialogs->peerAfter(inPeer, inMsgUid, outPeer, outMsgUid);
}

void MainWidget::searchMessages(const QString &query, Xmpp::Peer *inPeer) {
    if (_window) _window->hideMediaview();
    // The search is set up before the narrow layout switches to the list. showDialogs passes an
    // empty name, for which showPeerHistory skips leaveSearchInPeer, so a search inside one chat
    // survives the switch.
    _dialogs->searchMessages(query, inPeer);
    if (cWideMode()) {
        _dialogs->activate();
    } else {
        showDialogs();
    }
}

void MainWidget::dialogsCancelled() {
    // The pointer is copied first, so both calls get the same hider even if _hider changes during
    // startHide.
    if (HistoryHider *hider = _hider) {
        hider->startHide();
        noHider(hider);
    }
    _history->activate();
}

// False without an overview or while the mask is still zero.
bool MainWidget::mediaTypeSwitch() const {
    if (!_overview) return false;
    if (_mediaTypeMask == 0) return false;
    // Exactly one of the six types gives nothing to switch to.
    const int known = _mediaTypeMask & ((1 << 6) - 1);
    // Clearing the lowest set bit leaves zero only for a single type: 4 & 3 is 0, so no switch,
    // while 5 & 4 is 4, so there is one. A mask with bits only above the six, such as 64, gives
    // known 0 and counts as switchable.
    return known == 0 || (known & (known - 1)) != 0;
}

// Closes the overview alone: the back stack is not touched and the chat screen is not shown again
// here, unlike in showBackFromStack.
void MainWidget::hideMediaOverview() {
    if (!_overview) return;
    dropPage(_overview);
    // Emptied before updateMediaTypeOwner, so that nothing called from there reaches the dropped
    // page through the member.
    _overview = nullptr;
    updateMediaTypeOwner();
}
